// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/shortcuts.h"

// Ties the Binding values to the four Shortcut members and to the table of titles that conflicts()
// walks. binding() and setBinding() are the two sides of one mapping, so a new Binding value needs
// a case in both and a row in actions().
const QList<Shortcuts::Action> &Shortcuts::actions()
{
    static const QList<Action> list{
        {QStringLiteral("Show Stowly"), QStringLiteral("Works anywhere on your desktop"),
         Binding::toggle},
        {QStringLiteral("Open"), QStringLiteral("Open the selected resource"), Binding::open},
        {QStringLiteral("Copy"), QStringLiteral("Copy the selected link or file"), Binding::copy},
        {QStringLiteral("Show in File Manager"), QStringLiteral("Reveal the selected file"),
         Binding::reveal},
    };
    return list;
}

Shortcut Shortcuts::binding(Binding which) const
{
    switch (which) {
    case Binding::toggle:
        return toggle;
    case Binding::open:
        return open;
    case Binding::copy:
        return copy;
    case Binding::reveal:
        return reveal;
    }
    // Reached only by a value outside the enumeration, such as one cast from an int; the result
    // has key code 0.
    return {};
}

void Shortcuts::setBinding(Binding which, const Shortcut &shortcut)
{
    switch (which) {
    case Binding::toggle:
        toggle = shortcut;
        break;
    case Binding::open:
        open = shortcut;
        break;
    case Binding::copy:
        copy = shortcut;
        break;
    case Binding::reveal:
        reveal = shortcut;
        break;
    }
}

QStringList Shortcuts::conflicts(const Shortcut &shortcut, Binding excluding) const
{
    QStringList titles;
    for (const Action &action : actions()) {
        // By default open and copy share key code 36 but differ in modifiers (0 and 0x100000), so
        // neither is listed against the other.
        if (action.binding != excluding && binding(action.binding) == shortcut)
            titles << action.title;
    }
    return titles;
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prefs/shortcut.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The four configurable bindings.
struct Shortcuts {
    Q_GADGET
    Q_PROPERTY(Shortcut toggle MEMBER toggle)
    Q_PROPERTY(Shortcut open MEMBER open)
    Q_PROPERTY(Shortcut copy MEMBER copy)
    Q_PROPERTY(Shortcut reveal MEMBER reveal)

public:
    enum class Binding { toggle, open, copy, reveal };
    Q_ENUM(Binding)

    // One row of the bindable actions: what the settings show and the binding it edits.
    struct Action {
        QString title;
        QString description;
        Binding binding;
    };

    // Show or hide the panel from anywhere: Alt+Space.
    Shortcut toggle{49, ModifierFlag::option, QStringLiteral("Space")};
    // Open the selected resource: Return.
    Shortcut open{36, 0, QStringLiteral("↩")};
    // Copy the selected link or file: Ctrl+Return.
    Shortcut copy{36, ModifierFlag::command, QStringLiteral("↩")};
    // Show the selected file in the file manager: Ctrl+Shift+R.
    Shortcut reveal{15, ModifierFlag::command | ModifierFlag::shift, QStringLiteral("R")};

    bool operator==(const Shortcuts &) const = default;

    // The bindings as a fresh install has them.
    static Shortcuts defaults() { return {}; }
    // Show Stowly, Open, Copy, Show in File Manager: in this order.
    static const QList<Action> &actions();

    Q_INVOKABLE Shortcut binding(Shortcuts::Binding which) const;
    void setBinding(Binding which, const Shortcut &shortcut);

    // Titles of the actions other than `excluding` that are bound to exactly `shortcut` (key
    // code, modifiers and label), in the order of actions().
    Q_INVOKABLE QStringList conflicts(const Shortcut &shortcut, Shortcuts::Binding excluding) const;
};

Q_DECLARE_METATYPE(Shortcuts)

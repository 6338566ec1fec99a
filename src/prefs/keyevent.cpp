// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/keyevent.h"

#include "prefs/keycodes.h"

#include <QKeyEvent>

namespace KeyEvent {

std::optional<quint16> keyCode(const QKeyEvent &event)
{
    return KeyCodes::fromXkb(event.nativeScanCode());
}

quint64 modifiers(const QKeyEvent &event)
{
    return Shortcut::modifiersFromQt(event.modifiers());
}

QString charactersIgnoringModifiers(const QKeyEvent &event)
{
    // Without Ctrl, Alt or Super the event's text is exactly what the key types with Shift (and
    // the lock keys). With them held the text is unusable (XKB turns Ctrl+A into U+0001), so the
    // character comes from key(): Qt derives it from the keysym of the full keyboard state, where
    // Ctrl, Alt and Super select no shift level. key() is upper-cased, so it is lowered again
    // unless Shift is held.
    constexpr Qt::KeyboardModifiers others =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!(event.modifiers() & others))
        return event.text();
    const int key = event.key();
    if (key <= 0 || key >= Qt::Key_Escape)
        return {};
    const char32_t character = char32_t(key);
    const QString text = QString::fromUcs4(&character, 1);
    return event.modifiers() & Qt::ShiftModifier ? text : text.toLower();
}

std::optional<QString> label(const QKeyEvent &event)
{
    const auto code = keyCode(event);
    if (!code)
        return std::nullopt;
    return Shortcut::label(*code, charactersIgnoringModifiers(event));
}

std::optional<Shortcut> shortcut(const QKeyEvent &event)
{
    const auto code = keyCode(event);
    const auto keyLabel = label(event);
    if (!code || !keyLabel)
        return std::nullopt;
    return Shortcut{*code, modifiers(event) & ModifierFlag::mask, *keyLabel};
}

} // namespace KeyEvent

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prefs/shortcut.h"

#include <QString>

#include <optional>

class QKeyEvent;

// What a Qt key press means in terms of stored bindings. Linked into the desktop side only (it
// needs QtGui); the rules themselves live in Shortcut.
namespace KeyEvent {

// The stored key code of the physical key, from its XKB key code; nothing for keys without one.
std::optional<quint16> keyCode(const QKeyEvent &event);
// The four modifier flags held.
quint64 modifiers(const QKeyEvent &event);
// The characters the key types when Shift is the only modifier that counts.
QString charactersIgnoringModifiers(const QKeyEvent &event);
// The label of the pressed key; nothing for keys that cannot be shown or stored.
std::optional<QString> label(const QKeyEvent &event);
// The binding the press makes, when it has a key code and a label.
std::optional<Shortcut> shortcut(const QKeyEvent &event);

} // namespace KeyEvent

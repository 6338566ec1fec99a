// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <optional>
#include <span>

// One physical key: the key code kept in the preferences record (the classic desktop virtual key
// code, a key position independent of the layout) and the XKB key code of the same key (Linux
// evdev code + 8, what X11 key events and QKeyEvent::nativeScanCode() carry on X11 and Wayland).
struct KeyPosition {
    quint16 keyCode;
    quint16 xkbKeyCode;
    // The key's name in XKB's evdev keycodes, without the angle brackets ("AC01" is A).
    const char *xkbName;
};

namespace KeyCodes {
// Every key of a 105-key PC keyboard with a stored counterpart, plus the F13 … F20, media and
// Japanese keys that have one. Each stored key code and each XKB key code appears once.
std::span<const KeyPosition> table();
std::optional<quint16> fromXkb(quint32 xkbKeyCode);
std::optional<quint32> toXkb(quint16 keyCode);
} // namespace KeyCodes

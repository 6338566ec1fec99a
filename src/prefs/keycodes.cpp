// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/keycodes.h"

#include <algorithm>
#include <iterator>

namespace {

// Modifier keys follow the modifier bits rather than the keycap pictures: the Ctrl keys carry
// command, Alt and AltGr option, the Super keys control. The ISO key between left Shift and Z is
// the section key; the key left of 1 is grave. Insert sits where the Help key is. Print Screen,
// Scroll Lock and Pause have no counterpart (F13 … F15 map to the real F13 … F15).
constexpr KeyPosition positions[] = {
    // letters
    {0x00, 38, "AC01"}, // A
    {0x0B, 56, "AB05"}, // B
    {0x08, 54, "AB03"}, // C
    {0x02, 40, "AC03"}, // D
    {0x0E, 26, "AD03"}, // E
    {0x03, 41, "AC04"}, // F
    {0x05, 42, "AC05"}, // G
    {0x04, 43, "AC06"}, // H
    {0x22, 31, "AD08"}, // I
    {0x26, 44, "AC07"}, // J
    {0x28, 45, "AC08"}, // K
    {0x25, 46, "AC09"}, // L
    {0x2E, 58, "AB07"}, // M
    {0x2D, 57, "AB06"}, // N
    {0x1F, 32, "AD09"}, // O
    {0x23, 33, "AD10"}, // P
    {0x0C, 24, "AD01"}, // Q
    {0x0F, 27, "AD04"}, // R
    {0x01, 39, "AC02"}, // S
    {0x11, 28, "AD05"}, // T
    {0x20, 30, "AD07"}, // U
    {0x09, 55, "AB04"}, // V
    {0x0D, 25, "AD02"}, // W
    {0x07, 53, "AB02"}, // X
    {0x10, 29, "AD06"}, // Y
    {0x06, 52, "AB01"}, // Z
    // digit row
    {0x12, 10, "AE01"}, // 1
    {0x13, 11, "AE02"}, // 2
    {0x14, 12, "AE03"}, // 3
    {0x15, 13, "AE04"}, // 4
    {0x17, 14, "AE05"}, // 5
    {0x16, 15, "AE06"}, // 6
    {0x1A, 16, "AE07"}, // 7
    {0x1C, 17, "AE08"}, // 8
    {0x19, 18, "AE09"}, // 9
    {0x1D, 19, "AE10"}, // 0
    // punctuation
    {0x1B, 20, "AE11"}, // minus
    {0x18, 21, "AE12"}, // equal
    {0x21, 34, "AD11"}, // left bracket
    {0x1E, 35, "AD12"}, // right bracket
    {0x29, 47, "AC10"}, // semicolon
    {0x27, 48, "AC11"}, // apostrophe
    {0x32, 49, "TLDE"}, // grave, left of 1
    {0x2A, 51, "BKSL"}, // backslash (ISO: the key left of Return)
    {0x2B, 59, "AB08"}, // comma
    {0x2F, 60, "AB09"}, // period
    {0x2C, 61, "AB10"}, // slash
    {0x0A, 94, "LSGT"}, // ISO key between left Shift and Z
    // editing and navigation
    {0x24, 36, "RTRN"},  // Return
    {0x30, 23, "TAB"},   // Tab
    {0x31, 65, "SPCE"},  // space bar
    {0x33, 22, "BKSP"},  // Backspace
    {0x35, 9, "ESC"},    // Escape
    {0x72, 118, "INS"},  // Insert (Help)
    {0x75, 119, "DELE"}, // Delete (forward)
    {0x73, 110, "HOME"}, // Home
    {0x77, 115, "END"},  // End
    {0x74, 112, "PGUP"}, // Page Up
    {0x79, 117, "PGDN"}, // Page Down
    {0x7B, 113, "LEFT"}, // left arrow
    {0x7C, 114, "RGHT"}, // right arrow
    {0x7D, 116, "DOWN"}, // down arrow
    {0x7E, 111, "UP"},   // up arrow
    {0x6E, 135, "COMP"}, // Menu
    // function keys
    {0x7A, 67, "FK01"},
    {0x78, 68, "FK02"},
    {0x63, 69, "FK03"},
    {0x76, 70, "FK04"},
    {0x60, 71, "FK05"},
    {0x61, 72, "FK06"},
    {0x62, 73, "FK07"},
    {0x64, 74, "FK08"},
    {0x65, 75, "FK09"},
    {0x6D, 76, "FK10"},
    {0x67, 95, "FK11"},
    {0x6F, 96, "FK12"},
    {0x69, 191, "FK13"},
    {0x6B, 192, "FK14"},
    {0x71, 193, "FK15"},
    {0x6A, 194, "FK16"},
    {0x40, 195, "FK17"},
    {0x4F, 196, "FK18"},
    {0x50, 197, "FK19"},
    {0x5A, 198, "FK20"},
    // keypad
    {0x52, 90, "KP0"},
    {0x53, 87, "KP1"},
    {0x54, 88, "KP2"},
    {0x55, 89, "KP3"},
    {0x56, 83, "KP4"},
    {0x57, 84, "KP5"},
    {0x58, 85, "KP6"},
    {0x59, 79, "KP7"},
    {0x5B, 80, "KP8"},
    {0x5C, 81, "KP9"},
    {0x41, 91, "KPDL"},  // decimal point
    {0x45, 86, "KPAD"},  // plus
    {0x4E, 82, "KPSU"},  // minus
    {0x43, 63, "KPMU"},  // multiply
    {0x4B, 106, "KPDV"}, // divide
    {0x4C, 104, "KPEN"}, // Enter
    {0x51, 125, "KPEQ"}, // equals
    {0x47, 77, "NMLK"},  // Num Lock, where Clear is
    // modifier keys
    {0x37, 37, "LCTL"},  // command
    {0x36, 105, "RCTL"}, // right command
    {0x3A, 64, "LALT"},  // option
    {0x3D, 108, "RALT"}, // right option
    {0x38, 50, "LFSH"},  // shift
    {0x3C, 62, "RTSH"},  // right shift
    {0x3B, 133, "LWIN"}, // control
    {0x3E, 134, "RWIN"}, // right control
    {0x39, 66, "CAPS"},  // Caps Lock
    // media
    {0x48, 123, "VOL+"},
    {0x49, 122, "VOL-"},
    {0x4A, 121, "MUTE"},
    // Japanese keyboards
    {0x5D, 132, "AE13"}, // Yen
    {0x5E, 97, "AB11"},  // backslash / underscore
    {0x5F, 103, "JPCM"}, // keypad comma
};

} // namespace

namespace KeyCodes {

std::span<const KeyPosition> table()
{
    return positions;
}

std::optional<quint16> fromXkb(quint32 xkbKeyCode)
{
    const auto it = std::ranges::find(positions, xkbKeyCode, &KeyPosition::xkbKeyCode);
    if (it == std::end(positions))
        return std::nullopt;
    return it->keyCode;
}

std::optional<quint32> toXkb(quint16 keyCode)
{
    const auto it = std::ranges::find(positions, keyCode, &KeyPosition::keyCode);
    if (it == std::end(positions))
        return std::nullopt;
    return it->xkbKeyCode;
}

} // namespace KeyCodes

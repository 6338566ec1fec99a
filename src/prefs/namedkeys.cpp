// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/namedkeys.h"

// Builds the table on the first call and returns a reference to that one table from then on, so a
// caller can keep the reference without copying.
const QHash<quint16, QString> &namedKeys()
{
    // Codes are decimal here but hexadecimal in keycodes.cpp: 36 is 0x24, Return, and 76 is 0x4C,
    // keypad Enter, which gets its own symbol. F13 (0x69, 105) has no entry.
    static const QHash<quint16, QString> keys{
        {49, QStringLiteral("Space")}, {36, QStringLiteral("↩")},    {76, QStringLiteral("⌤")},
        {48, QStringLiteral("⇥")},     {51, QStringLiteral("⌫")},    {117, QStringLiteral("⌦")},
        {53, QStringLiteral("⎋")},     {123, QStringLiteral("←")},   {124, QStringLiteral("→")},
        {126, QStringLiteral("↑")},    {125, QStringLiteral("↓")},   {115, QStringLiteral("↖")},
        {119, QStringLiteral("↘")},    {116, QStringLiteral("⇞")},   {121, QStringLiteral("⇟")},
        {122, QStringLiteral("F1")},   {120, QStringLiteral("F2")},  {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},   {96, QStringLiteral("F5")},   {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")},    {100, QStringLiteral("F8")},  {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")},  {103, QStringLiteral("F11")}, {111, QStringLiteral("F12")},
    };
    return keys;
}

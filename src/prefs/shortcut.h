// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QString>
#include <Qt>

#include <optional>

// Modifier bits of a stored binding. The stored values are fixed by the preferences record; on
// Linux command is Ctrl, option is Alt and control is Super.
namespace ModifierFlag {
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 command = 0x100000;
// All four; every recorded binding keeps only these bits.
inline constexpr quint64 mask = control | option | shift | command;
} // namespace ModifierFlag

// The symbols of the set flags in the order ⌃ ⌥ ⇧ ⌘; other bits are ignored.
QString symbols(quint64 modifiers);
// What users see for the set flags: "Ctrl+", "Alt+", "Shift+", "Super+" in that order.
QString modifierWords(quint64 modifiers);

// Whether `c` is a letter, a number, punctuation or a symbol: a character a key can be shown as
// and typed into a search (not a control, format, private-use or separator character).
bool isGraphicCharacter(char32_t c);

// One key binding: a physical key, the modifiers held with it, and how the key is shown.
struct Shortcut {
    Q_GADGET
    Q_PROPERTY(int keyCode READ keyCodeValue)
    Q_PROPERTY(double modifiers READ modifiersValue)
    Q_PROPERTY(QString keyLabel MEMBER keyLabel)
    Q_PROPERTY(QString displayText READ displayText)

public:
    quint16 keyCode = 0;
    quint64 modifiers = 0;
    QString keyLabel;

    bool operator==(const Shortcut &) const = default;

    // "Alt+Space", "↩", "Ctrl+↩", "Ctrl+Shift+R".
    QString displayText() const;
    // The symbol form of the same binding ("⌥Space", "⇧⌘R").
    QString symbolText() const;
    // The hot-key modifier mask: command 256, shift 512, option 2048, control 4096.
    quint32 carbonModifiers() const;
    Qt::KeyboardModifiers qtModifiers() const;
    // The four flags of Qt's modifiers; keypad and group-switch state are dropped.
    static quint64 modifiersFromQt(Qt::KeyboardModifiers modifiers);

    // The label for a key press: the named-key label of `keyCode`, otherwise the upper-cased
    // first character of `characters` (what the key types with Shift as the only modifier), or
    // nothing when that is blank or not a letter, number, punctuation or symbol.
    static std::optional<QString> label(quint16 keyCode, const QString &characters);

private:
    int keyCodeValue() const { return keyCode; }
    double modifiersValue() const { return double(modifiers); }
};

Q_DECLARE_METATYPE(Shortcut)

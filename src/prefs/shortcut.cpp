// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/shortcut.h"

#include "prefs/namedkeys.h"

#include <QTextBoundaryFinder>

// Converts one stored binding into display texts and modifier masks, and turns Qt's modifiers and
// a pressed key back into the stored form. Each conversion tests the four ModifierFlag bits one by
// one, so other bits drop out instead of leaking into a result. displayText() and symbolText() put
// their own style of modifiers before the stored keyLabel, which label() works out when a key is
// recorded.
QString symbols(quint64 modifiers)
{
    QString text;
    if (modifiers & ModifierFlag::control)
        text += QStringLiteral("⌃");
    if (modifiers & ModifierFlag::option)
        text += QStringLiteral("⌥");
    if (modifiers & ModifierFlag::shift)
        text += QStringLiteral("⇧");
    if (modifiers & ModifierFlag::command)
        text += QStringLiteral("⌘");
    return text;
}

QString modifierWords(quint64 modifiers)
{
    // Command comes first here although symbols() puts it last: command and shift with R read
    // "Ctrl+Shift+R" in words and "⇧⌘R" in symbols.
    QString text;
    if (modifiers & ModifierFlag::command)
        text += QStringLiteral("Ctrl+");
    if (modifiers & ModifierFlag::option)
        text += QStringLiteral("Alt+");
    if (modifiers & ModifierFlag::shift)
        text += QStringLiteral("Shift+");
    if (modifiers & ModifierFlag::control)
        text += QStringLiteral("Super+");
    return text;
}

bool isGraphicCharacter(char32_t c)
{
    // Marks, separators, control, format, private-use and unassigned characters fall to the
    // default, so a plain space is refused too.
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

QString Shortcut::displayText() const
{
    return modifierWords(modifiers) + keyLabel;
}

QString Shortcut::symbolText() const
{
    return symbols(modifiers) + keyLabel;
}

quint32 Shortcut::carbonModifiers() const
{
    // Ctrl+Shift+R, for example, gives 256 | 512 = 768.
    quint32 mask = 0;
    if (modifiers & ModifierFlag::command)
        mask |= 256;
    if (modifiers & ModifierFlag::shift)
        mask |= 512;
    if (modifiers & ModifierFlag::option)
        mask |= 2048;
    if (modifiers & ModifierFlag::control)
        mask |= 4096;
    return mask;
}

Qt::KeyboardModifiers Shortcut::qtModifiers() const
{
    // The inverse of modifiersFromQt(): change both together, or a recorded binding no longer
    // comes back as the modifiers that were pressed.
    Qt::KeyboardModifiers qt;
    if (modifiers & ModifierFlag::command)
        qt |= Qt::ControlModifier;
    if (modifiers & ModifierFlag::option)
        qt |= Qt::AltModifier;
    if (modifiers & ModifierFlag::shift)
        qt |= Qt::ShiftModifier;
    if (modifiers & ModifierFlag::control)
        qt |= Qt::MetaModifier;
    return qt;
}

quint64 Shortcut::modifiersFromQt(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= ModifierFlag::command;
    if (modifiers & Qt::AltModifier)
        flags |= ModifierFlag::option;
    if (modifiers & Qt::ShiftModifier)
        flags |= ModifierFlag::shift;
    if (modifiers & Qt::MetaModifier)
        flags |= ModifierFlag::control;
    return flags;
}

std::optional<QString> Shortcut::label(quint16 keyCode, const QString &characters)
{
    // The table is asked first, so a named key gets its label even when it types nothing or only a
    // blank.
    const auto named = namedKeys().constFind(keyCode);
    if (named != namedKeys().constEnd())
        return *named;
    if (characters.isEmpty())
        return std::nullopt;

    // One visible character can span several UTF-16 units, such as a letter with a combining
    // accent, and cutting at the grapheme boundary keeps it whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, characters);
    const qsizetype end = graphemes.toNextBoundary();
    const QString first = characters.left(end > 0 ? end : characters.size());

    // The grapheme is judged by its base character, as a combining mark on top changes nothing.
    const char32_t base = first.toUcs4().value(0);
    if (QChar::isSpace(base) || !isGraphicCharacter(base))
        return std::nullopt;
    // Upper-casing can lengthen the label: "ß" becomes "SS".
    return first.toUpper();
}

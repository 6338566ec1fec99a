// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/keycodes.h"
#include "prefs/namedkeys.h"
#include "prefs/shortcuts.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using Binding = Shortcuts::Binding;

// Checks the shortcut code from the key table up to finding clashes between bindings. The key
// table is first compared with the system's own XKB definitions, then tested for unique entries
// and lookups in both directions. Later tests cover the label given to a key press, the text and
// flag values of modifiers, the default bindings and the conflict search. Nothing is shared
// between tests apart from the two file-level helpers, so they can run alone or in any order.
class TestShortcuts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyTableMatchesXkb();
    void keyTableMapsBothWays();
    void keyTableCoversIsoKeyboard();
    // Qt Test pairs the two slots by name: keyPositions_data() fills a table, then keyPositions()
    // runs once per row. Rename both halves together, or the test loses its rows.
    void keyPositions_data();
    void keyPositions();
    void label_data();
    void label();
    void modifierTexts_data();
    void modifierTexts();
    void defaultDisplayTexts();
    void qtModifiers();
    void conflicts_data();
    void conflicts();
};

// XKB's own key names and codes, read from the evdev keycodes the X server and Wayland use.
static QHash<QString, int> evdevKeycodes()
{
    QFile file(QStringLiteral("/usr/share/X11/xkb/keycodes/evdev"));
    // Without this file there is nothing to compare against, so the whole run aborts here and no
    // test is skipped quietly.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
    QHash<QString, int> codes;
    // Multiline mode lets ^ match at the start of every line, not just of the file. A line such as
    // "<AE01> = 10;" yields the name AE01 and the code 10. Alias lines do not match, since they
    // start with a word and have a name on the right instead of digits.
    static const QRegularExpression definition(QStringLiteral(R"(^\s*<([^>]+)>\s*=\s*(\d+)\s*;)"),
                                               QRegularExpression::MultilineOption);
    auto it = definition.globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext()) {
        const auto match = it.next();
        codes.insert(match.captured(1), match.captured(2).toInt());
    }
    return codes;
}

// Scans the table for the first entry with this key code. An unknown code gives a null string,
// which shows up in keyPositions() as a mismatch with the expected name.
static QString xkbNameOf(quint16 keyCode)
{
    for (const KeyPosition &position : KeyCodes::table()) {
        if (position.keyCode == keyCode)
            return QString::fromLatin1(position.xkbName);
    }
    return {};
}

void TestShortcuts::keyTableMatchesXkb()
{
    const auto evdev = evdevKeycodes();
    // Guards the parser itself: if the pattern stopped matching, this reports it directly instead
    // of blaming the first key in the table.
    QVERIFY(evdev.size() > 100);
    for (const KeyPosition &position : KeyCodes::table()) {
        const QString name = QString::fromLatin1(position.xkbName);
        // Checked before the comparison because value() returns 0 for a missing name, which would
        // look like a wrong code rather than an unknown key.
        QVERIFY2(evdev.contains(name), qPrintable(name));
        QCOMPARE(position.xkbKeyCode, evdev.value(name));
    }
}

void TestShortcuts::keyTableMapsBothWays()
{
    const auto table = KeyCodes::table();
    QCOMPARE(table.size(), 117u);
    QSet<quint16> keyCodes;
    QSet<quint16> xkbCodes;
    for (const KeyPosition &position : table) {
        // Both codes must be unique, or a lookup could land on a different entry from the one it
        // started with. The check has to come before the inserts below, otherwise each entry would
        // collide with itself.
        QVERIFY2(!keyCodes.contains(position.keyCode), qPrintable(position.xkbName));
        QVERIFY2(!xkbCodes.contains(position.xkbKeyCode), qPrintable(position.xkbName));
        keyCodes.insert(position.keyCode);
        xkbCodes.insert(position.xkbKeyCode);
        QCOMPARE(KeyCodes::fromXkb(position.xkbKeyCode), position.keyCode);
        QCOMPARE(KeyCodes::toXkb(position.keyCode), quint32(position.xkbKeyCode));
    }
    // Print Screen, the Fn key, and codes nothing uses.
    QCOMPARE(KeyCodes::fromXkb(107), std::nullopt);
    // Key code 0 is a real key, A, so a failed lookup has to be an empty optional and cannot be
    // signalled by 0.
    QCOMPARE(KeyCodes::fromXkb(0), std::nullopt);
    QCOMPARE(KeyCodes::toXkb(0x3F), std::nullopt);
    QCOMPARE(KeyCodes::toXkb(0xFFFF), std::nullopt);
}

void TestShortcuts::keyTableCoversIsoKeyboard()
{
    QStringList keys{
        QStringLiteral("TLDE"), QStringLiteral("BKSL"), QStringLiteral("LSGT"),
        QStringLiteral("ESC"),  QStringLiteral("BKSP"), QStringLiteral("TAB"),
        QStringLiteral("RTRN"), QStringLiteral("SPCE"), QStringLiteral("CAPS"),
        QStringLiteral("LFSH"), QStringLiteral("RTSH"), QStringLiteral("LCTL"),
        QStringLiteral("RCTL"), QStringLiteral("LALT"), QStringLiteral("RALT"),
        QStringLiteral("LWIN"), QStringLiteral("RWIN"), QStringLiteral("COMP"),
        QStringLiteral("INS"),  QStringLiteral("DELE"), QStringLiteral("HOME"),
        QStringLiteral("END"),  QStringLiteral("PGUP"), QStringLiteral("PGDN"),
        QStringLiteral("UP"),   QStringLiteral("DOWN"), QStringLiteral("LEFT"),
        QStringLiteral("RGHT"), QStringLiteral("NMLK"), QStringLiteral("KPDV"),
        QStringLiteral("KPMU"), QStringLiteral("KPSU"), QStringLiteral("KPAD"),
        QStringLiteral("KPEN"), QStringLiteral("KPDL"),
    };
    // Appends numbered names padded to two digits, so row("AE", 12) adds AE01 to AE12. The keypad
    // digits have one digit only, KP0 to KP9, and therefore get their own loop below.
    const auto row = [&](const char *prefix, int count) {
        for (int i = 1; i <= count; ++i)
            keys << QStringLiteral("%1%2")
                        .arg(QLatin1String(prefix))
                        .arg(i, 2, 10, QLatin1Char('0'));
    };
    row("AE", 12);
    row("AD", 12);
    row("AC", 11);
    row("AB", 10);
    row("FK", 12);
    for (int i = 0; i <= 9; ++i)
        keys << QStringLiteral("KP%1").arg(i);
    // 105 keys less Print Screen, Scroll Lock and Pause, which have no stored counterpart.
    QCOMPARE(keys.size(), 102);

    QSet<QString> covered;
    for (const KeyPosition &position : KeyCodes::table())
        covered.insert(QString::fromLatin1(position.xkbName));
    // The check runs one way: each listed key must be in the table, but the table may hold further
    // keys. It has 117 entries against the 102 listed here.
    for (const QString &key : keys)
        QVERIFY2(covered.contains(key), qPrintable(key));
}

void TestShortcuts::keyPositions_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<QString>("xkbName");

    // Every named key sits where its name says.
    const std::pair<int, const char *> named[] = {
        {49, "SPCE"},  {36, "RTRN"},  {76, "KPEN"},  {48, "TAB"},   {51, "BKSP"},  {117, "DELE"},
        {53, "ESC"},   {123, "LEFT"}, {124, "RGHT"}, {126, "UP"},   {125, "DOWN"}, {115, "HOME"},
        {119, "END"},  {116, "PGUP"}, {121, "PGDN"}, {122, "FK01"}, {120, "FK02"}, {99, "FK03"},
        {118, "FK04"}, {96, "FK05"},  {97, "FK06"},  {98, "FK07"},  {100, "FK08"}, {101, "FK09"},
        {109, "FK10"}, {103, "FK11"}, {111, "FK12"},
    };
    // The size check together with contains() below proves that both sets are the same: 27
    // distinct codes are listed, so a named key added without a position here fails.
    QCOMPARE(namedKeys().size(), 27);
    for (const auto &[code, name] : named) {
        QVERIFY(namedKeys().contains(code));
        // addRow() formats the name into its own storage, so the temporary string behind
        // qPrintable() need not outlive the statement.
        QTest::addRow("%s", qPrintable(namedKeys().value(code)))
            << code << QString::fromLatin1(name);
    }
    // These keys are absent from the named keys. The last two rows both type "1" but sit at
    // different positions, 18 on the main row and 83 on the keypad.
    QTest::newRow("A") << 0 << QStringLiteral("AC01");
    QTest::newRow("R") << 15 << QStringLiteral("AD04");
    QTest::newRow("5") << 23 << QStringLiteral("AE05");
    QTest::newRow("1") << 18 << QStringLiteral("AE01");
    QTest::newRow("keypad 1") << 83 << QStringLiteral("KP1");
}

void TestShortcuts::keyPositions()
{
    QFETCH(int, keyCode);
    QFETCH(QString, xkbName);
    QCOMPARE(xkbNameOf(quint16(keyCode)), xkbName);
}

void TestShortcuts::label_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<bool>("labelled");
    QTest::addColumn<QString>("label");

    // Named keys win whatever the key types.
    QTest::newRow("space bar") << 49 << QStringLiteral(" ") << true << QStringLiteral("Space");
    // A named key needs no characters at all. Keypad Enter below likewise keeps its label although
    // it types a control character.
    QTest::newRow("F5") << 96 << QString() << true << QStringLiteral("F5");
    QTest::newRow("Return") << 36 << QStringLiteral("\r") << true << QStringLiteral("↩");
    QTest::newRow("keypad Enter") << 76 << QStringLiteral("\u0003") << true << QStringLiteral("⌤");
    QTest::newRow("A") << 0 << QStringLiteral("a") << true << QStringLiteral("A");
    QTest::newRow("Shift+A") << 0 << QStringLiteral("A") << true << QStringLiteral("A");
    QTest::newRow("Shift+5") << 23 << QStringLiteral("%") << true << QStringLiteral("%");
    QTest::newRow("keypad 1") << 83 << QStringLiteral("1") << true << QStringLiteral("1");
    QTest::newRow("first of several") << 0 << QStringLiteral("ab") << true << QStringLiteral("A");
    // The letter and its combining accent count as one character: both are kept and upper-cased,
    // and the x after them is dropped.
    QTest::newRow("whole grapheme")
        << 14 << QStringLiteral("e\u0301x") << true << QStringLiteral("E\u0301");
    // Upper-casing may lengthen the text, here from one character to two, so it has to work on
    // strings and not on single QChars.
    QTest::newRow("full upper-casing") << 27 << QStringLiteral("ß") << true << QStringLiteral("SS");
    QTest::newRow("Cyrillic") << 41 << QStringLiteral("ж") << true << QStringLiteral("Ж");
    QTest::newRow("currency symbol") << 21 << QStringLiteral("€") << true << QStringLiteral("€");
    // This symbol takes two UTF-16 units. Keeping only the first QChar would leave half a
    // surrogate pair.
    QTest::newRow("astral symbol") << 0 << QStringLiteral("😀") << true << QStringLiteral("😀");

    // From here on no label is expected, because the key has no name and its characters show
    // nothing usable.
    QTest::newRow("no characters") << 0 << QString() << false << QString();
    QTest::newRow("control character") << 0 << QStringLiteral("\u0001") << false << QString();
    // A string of length one holding NUL, so unlike the "no characters" row it is not caught by a
    // test for emptiness.
    QTest::newRow("NUL") << 50 << QString(QChar(0)) << false << QString();
    QTest::newRow("private use (F13)") << 105 << QStringLiteral("\uF710") << false << QString();
    // Tab gets a label from its key code, 48, and not from its character, so the same character on
    // key 0 is refused.
    QTest::newRow("tab on another key") << 0 << QStringLiteral("\t") << false << QString();
    QTest::newRow("no-break space") << 10 << QStringLiteral("\u00A0") << false << QString();
    QTest::newRow("line separator") << 10 << QStringLiteral("\u2028") << false << QString();
    QTest::newRow("zero-width space") << 10 << QStringLiteral("\u200B") << false << QString();
    QTest::newRow("lone combining mark") << 10 << QStringLiteral("\u0301") << false << QString();
}

void TestShortcuts::label()
{
    QFETCH(int, keyCode);
    QFETCH(QString, characters);
    QFETCH(bool, labelled);
    QFETCH(QString, label);
    const auto result = Shortcut::label(quint16(keyCode), characters);
    // QCOMPARE leaves the function on failure, so the dereference below is reached only when a
    // label exists.
    QCOMPARE(result.has_value(), labelled);
    if (labelled)
        QCOMPARE(*result, label);
}

void TestShortcuts::modifierTexts_data()
{
    // The values streamed into a row must have exactly the column types, hence quint64(0) and the
    // u suffixes below.
    QTest::addColumn<quint64>("modifiers");
    QTest::addColumn<QString>("symbols");
    QTest::addColumn<QString>("words");
    QTest::addColumn<quint32>("carbon");

    using namespace ModifierFlag;
    QTest::newRow("none") << quint64(0) << QString() << QString() << 0u;
    QTest::newRow("option") << option << QStringLiteral("⌥") << QStringLiteral("Alt+") << 2048u;
    QTest::newRow("control") << control << QStringLiteral("⌃") << QStringLiteral("Super+") << 4096u;
    // The two texts use different orders: symbols put command last, words put its "Ctrl+" first.
    // The Carbon value is a sum, 256 for command plus 512 for shift, giving 768.
    QTest::newRow("command+shift")
        << (command | shift) << QStringLiteral("⇧⌘") << QStringLiteral("Ctrl+Shift+") << 768u;
    // 256 + 512 + 2048 + 4096 = 6912. Command reads as Ctrl and control as Super, so the two must
    // not be swapped when the words are edited.
    QTest::newRow("all four") << mask << QStringLiteral("⌃⌥⇧⌘")
                              << QStringLiteral("Ctrl+Alt+Shift+Super+") << 6912u;
    // Caps lock, keypad and function bits are not modifiers of a binding.
    QTest::newRow("other bits") << (command | 0x10000 | 0x200000 | 0x800000 | (1ull << 40))
                                << QStringLiteral("⌘") << QStringLiteral("Ctrl+") << 256u;
}

void TestShortcuts::modifierTexts()
{
    QFETCH(quint64, modifiers);
    QFETCH(QString, symbols);
    QFETCH(QString, words);
    QFETCH(quint32, carbon);
    // The leading :: is needed because the local variable of the same name hides the function.
    QCOMPARE(::symbols(modifiers), symbols);
    QCOMPARE(modifierWords(modifiers), words);
    // The modifiers go in unmasked, so the "other bits" row also proves that the shortcut's own
    // methods ignore the stray bits.
    const Shortcut shortcut{15, modifiers, QStringLiteral("R")};
    QCOMPARE(shortcut.carbonModifiers(), carbon);
    QCOMPARE(shortcut.displayText(), words + QStringLiteral("R"));
    QCOMPARE(shortcut.symbolText(), symbols + QStringLiteral("R"));
}

void TestShortcuts::defaultDisplayTexts()
{
    const Shortcuts defaults = Shortcuts::defaults();
    // Words join the key's label unchanged, which is why Return appears as a symbol even after
    // "Ctrl+".
    QCOMPARE(defaults.toggle.displayText(), QStringLiteral("Alt+Space"));
    QCOMPARE(defaults.open.displayText(), QStringLiteral("↩"));
    QCOMPARE(defaults.copy.displayText(), QStringLiteral("Ctrl+↩"));
    QCOMPARE(defaults.reveal.displayText(), QStringLiteral("Ctrl+Shift+R"));
    QCOMPARE(defaults.toggle.symbolText(), QStringLiteral("⌥Space"));
    QCOMPARE(defaults.copy.symbolText(), QStringLiteral("⌘↩"));
    QCOMPARE(defaults.reveal.symbolText(), QStringLiteral("⇧⌘R"));
}

void TestShortcuts::qtModifiers()
{
    using namespace ModifierFlag;
    // Qt's Control stands for the command flag and Qt's Meta for control. Both directions are
    // checked, since a swap in just one of them would alter a shortcut on its way through.
    const std::pair<Qt::KeyboardModifier, quint64> pairs[] = {
        {Qt::ControlModifier, command},
        {Qt::AltModifier, option},
        {Qt::ShiftModifier, shift},
        {Qt::MetaModifier, control},
    };
    for (const auto &[qt, flag] : pairs) {
        QCOMPARE(Shortcut::modifiersFromQt(qt), flag);
        // The extra parentheses keep the commas inside the braces from being read as separators
        // between macro arguments.
        QCOMPARE((Shortcut{0, flag, {}}.qtModifiers()), Qt::KeyboardModifiers(qt));
    }
    // Qt flags without a counterpart are dropped, alone as here or mixed with real modifiers as
    // below.
    QCOMPARE(Shortcut::modifiersFromQt(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0u);
    QCOMPARE(Shortcut::modifiersFromQt(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier |
                                       Qt::MetaModifier | Qt::KeypadModifier),
             mask);
}

void TestShortcuts::conflicts_data()
{
    QTest::addColumn<Shortcuts>("bindings");
    QTest::addColumn<Shortcut>("shortcut");
    QTest::addColumn<Binding>("excluding");
    QTest::addColumn<QStringList>("titles");

    // The rows rely on a default-constructed Shortcuts already holding bindings, with Return on
    // open and Ctrl+Return on copy.
    const Shortcuts defaults;
    const Shortcut returnKey{36, 0, QStringLiteral("↩")};
    const Shortcut ctrlReturn{36, ModifierFlag::command, QStringLiteral("↩")};
    QTest::newRow("Return, excluding copy")
        << defaults << returnKey << Binding::copy << QStringList{QStringLiteral("Open")};
    // Copy is the only holder of Ctrl+Return, so excluding it leaves no titles. The next row
    // excludes open instead, and Copy is reported.
    QTest::newRow("Ctrl+Return, excluding copy")
        << defaults << ctrlReturn << Binding::copy << QStringList();
    QTest::newRow("Ctrl+Return, excluding open")
        << defaults << ctrlReturn << Binding::open << QStringList{QStringLiteral("Copy")};
    // Excluding an action must hide its own binding. These rows also fail if two actions ever get
    // the same default shortcut.
    for (const auto &action : Shortcuts::actions()) {
        QTest::addRow("%s is not its own conflict", qPrintable(action.title))
            << defaults << defaults.binding(action.binding) << action.binding << QStringList();
    }

    Shortcuts keypad = defaults;
    keypad.open = {83, 0, QStringLiteral("1")};
    // Equal labels are not enough for a conflict: both shortcuts read "1", but their key codes are
    // 18 and 83.
    QTest::newRow("keypad 1 against main-row 1")
        << keypad << Shortcut{18, 0, QStringLiteral("1")} << Binding::toggle << QStringList();
    QTest::newRow("keypad 1 against keypad 1")
        << keypad << keypad.open << Binding::toggle << QStringList{QStringLiteral("Open")};
    // The label takes part in the comparison, so key 36 without modifiers does not match the
    // default for open when it is labelled differently.
    QTest::newRow("same key and modifiers, other label")
        << defaults << Shortcut{36, 0, QStringLiteral("Return")} << Binding::toggle
        << QStringList();

    Shortcuts shared = defaults;
    // Copy and reveal now hold the same shortcut, so one search has to return both titles.
    // Excluding toggle hides neither.
    shared.reveal = shared.copy;
    QTest::newRow("several, in action order")
        << shared << ctrlReturn << Binding::toggle
        << QStringList{QStringLiteral("Copy"), QStringLiteral("Show in File Manager")};
}

void TestShortcuts::conflicts()
{
    QFETCH(Shortcuts, bindings);
    QFETCH(Shortcut, shortcut);
    QFETCH(Binding, excluding);
    QFETCH(QStringList, titles);
    // List comparison is sensitive to order, so the titles must come back in action order, not
    // merely be the right ones.
    QCOMPARE(bindings.conflicts(shortcut, excluding), titles);
}

// Starts the tests with a core application and no GUI, so they run without a display. The moc
// include has to follow because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"

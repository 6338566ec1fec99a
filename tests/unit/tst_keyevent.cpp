// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/keyevent.h"

#include <QKeyEvent>
#include <QTest>

// Feeds a table of hand-built key presses to the KeyEvent functions and compares what they return
// with the expected values. keyEvent_data() fills the table, and Qt Test pairs it with keyEvent()
// by the _data suffix and runs keyEvent() once for each row. A row holds the input of a QKeyEvent
// first and the expected results after it, so nothing carries over from one row to the next.
class TestKeyEvent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyEvent_data();
    void keyEvent();
};

void TestKeyEvent::keyEvent_data()
{
    // The values in each row below follow the order of these columns, and keyEvent() fetches them
    // by the same names and types.
    QTest::addColumn<int>("key");
    // Qt Test checks the exact type of a value, so a single modifier is wrapped in
    // Qt::KeyboardModifiers below; ctrl | shiftKey already has that type.
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keyCode"); // -1: the key has no stored key code
    QTest::addColumn<quint64>("modifiers");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("label"); // empty: no label

    using namespace ModifierFlag;
    const Qt::KeyboardModifiers none;
    const auto ctrl = Qt::ControlModifier;
    // Not called shift, which would hide the ModifierFlag constant used in the expected values.
    const auto shiftKey = Qt::ShiftModifier;
    // key(), modifiers, XKB key code and text as Qt reports them for a US layout on X11.
    QTest::newRow("A") << 0x41 << none << 38u << QStringLiteral("a") << 0 << quint64(0)
                       << QStringLiteral("a") << QStringLiteral("A");
    QTest::newRow("Shift+A") << 0x41 << Qt::KeyboardModifiers(shiftKey) << 38u
                             << QStringLiteral("A") << 0 << shift << QStringLiteral("A")
                             << QStringLiteral("A");
    // With Ctrl the text is a control character, so the expected "a" can't be taken from it as it
    // stands.
    QTest::newRow("Ctrl+A") << 0x41 << Qt::KeyboardModifiers(ctrl) << 38u
                            << QStringLiteral("\u0001") << 0 << command << QStringLiteral("a")
                            << QStringLiteral("A");
    // The text is the same as for Ctrl+A; only the held Shift makes the expected character a
    // capital.
    QTest::newRow("Ctrl+Shift+A") << 0x41 << (ctrl | shiftKey) << 38u << QStringLiteral("\u0001")
                                  << 0 << (command | shift) << QStringLiteral("A")
                                  << QStringLiteral("A");
    QTest::newRow("Alt+Space") << 0x20 << Qt::KeyboardModifiers(Qt::AltModifier) << 65u
                               << QStringLiteral(" ") << 49 << option << QStringLiteral(" ")
                               << QStringLiteral("Space");
    // Qt's key is already the shifted sign, 0x25 for "%", while key code 23 belongs to the
    // physical key, scan code 14.
    QTest::newRow("Shift+5") << 0x25 << Qt::KeyboardModifiers(shiftKey) << 14u
                             << QStringLiteral("%") << 23 << shift << QStringLiteral("%")
                             << QStringLiteral("%");
    QTest::newRow("Ctrl+Shift+5") << 0x25 << (ctrl | shiftKey) << 14u << QStringLiteral("%") << 23
                                  << (command | shift) << QStringLiteral("%")
                                  << QStringLiteral("%");
    QTest::newRow("Super+K") << 0x4B << Qt::KeyboardModifiers(Qt::MetaModifier) << 45u
                             << QStringLiteral("k") << 40 << control << QStringLiteral("k")
                             << QStringLiteral("K");
    // Same key() as the 1 in the top row, but scan code 87 gives 83 where 10 gives 18. The keypad
    // modifier adds no flag.
    QTest::newRow("keypad 1") << 0x31 << Qt::KeyboardModifiers(Qt::KeypadModifier) << 87u
                              << QStringLiteral("1") << 83 << quint64(0) << QStringLiteral("1")
                              << QStringLiteral("1");
    QTest::newRow("Ctrl+1") << 0x31 << Qt::KeyboardModifiers(ctrl) << 10u << QStringLiteral("1")
                            << 18 << command << QStringLiteral("1") << QStringLiteral("1");
    QTest::newRow("Ctrl+W") << 0x57 << Qt::KeyboardModifiers(ctrl) << 25u
                            << QStringLiteral("\u0017") << 13 << command << QStringLiteral("w")
                            << QStringLiteral("W");
    // The text is one NUL character, not an empty string.
    QTest::newRow("Ctrl+grave") << 0x60 << Qt::KeyboardModifiers(ctrl) << 49u << QString(QChar(0))
                                << 50 << command << QStringLiteral("`") << QStringLiteral("`");
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(ctrl) << 36u
                                 << QStringLiteral("\r") << 36 << command << QString()
                                 << QStringLiteral("↩");
    // A key code alone is not enough: without a label there is no shortcut.
    QTest::newRow("F13") << int(Qt::Key_F13) << none << 191u << QString() << 105 << quint64(0)
                         << QString() << QString();
    QTest::newRow("Print Screen") << int(Qt::Key_Print) << none << 107u << QString() << -1
                                  << quint64(0) << QString() << QString();
    QTest::newRow("no scan code") << 0x41 << none << 0u << QStringLiteral("a") << -1 << quint64(0)
                                  << QStringLiteral("a") << QString();
}

void TestKeyEvent::keyEvent()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(quint32, scanCode);
    QFETCH(QString, text);
    QFETCH(int, keyCode);
    QFETCH(quint64, modifiers);
    QFETCH(QString, characters);
    QFETCH(QString, label);

    // The two zeros are the native virtual key and native modifiers, so no expected result rests
    // on them.
    const QKeyEvent event(QEvent::KeyPress, key, held, scanCode, 0, 0, text);
    // 0 is a real key code (the A key), so a missing one has to be std::nullopt.
    QCOMPARE(KeyEvent::keyCode(event),
             keyCode < 0 ? std::nullopt : std::optional<quint16>(quint16(keyCode)));
    QCOMPARE(KeyEvent::modifiers(event), modifiers);
    QCOMPARE(KeyEvent::charactersIgnoringModifiers(event), characters);
    QCOMPARE(KeyEvent::label(event).value_or(QString()), label);

    const auto shortcut = KeyEvent::shortcut(event);
    // A shortcut exists exactly when there is a label. Rows with key code -1 have none, so -1 is
    // never cast to quint16 below.
    QCOMPARE(shortcut.has_value(), !label.isEmpty());
    if (shortcut)
        QCOMPARE(*shortcut, (Shortcut{quint16(keyCode), modifiers, label}));
}

QTEST_MAIN(TestKeyEvent)
#include "tst_keyevent.moc"

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/prefs.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

// Checks how Prefs reads, keeps and writes its JSON record under the "prefs" key of a QSettings
// store. The environment is first pointed at a temporary home, and the record is removed before
// each test and data row, so a test begins with nothing stored. Tests either plant raw bytes and
// construct a Prefs to see what it reads, or assign through the setters and inspect the stored
// bytes, the signals and the callback. Constructing a second Prefs stands in for a restart, since
// it has to read the record back.
class TestPrefs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void load_data();
    void load();
    void firstStartWritesNothing();
    void recordFormat();
    void assignShortcuts();
    void assignOneBinding();
    void assignOpacity();
    void unencodableOpacityIsNotWritten();
    void actionsForViews();

private:
    // Builds a new object on each call. QSettings objects on the same location in one process see
    // each other's changes at once, so a write made by Prefs is visible here without a sync.
    static QSettings settings()
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Stowly"),
                         QStringLiteral("Stowly"));
    }
    // Yields an invalid QVariant while the key is absent, which lets a test tell "never written"
    // from "written".
    static QVariant stored() { return settings().value(QStringLiteral("prefs")); }
    static void store(const QByteArray &json)
    {
        auto s = settings();
        s.setValue(QStringLiteral("prefs"), json);
    }

    // Has to outlive every test, because the directory and the settings file in it are deleted
    // with this object.
    QTemporaryDir m_home;
};

void TestPrefs::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Both variables are set before the first settings() call, since QSettings derives its user
    // path from them.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    // Guards the real user's settings: if the path lay elsewhere, this failure would stop the run
    // before init() removes a "prefs" key there.
    QVERIFY(settings().fileName().startsWith(m_home.path()));
}

void TestPrefs::init()
{
    // Qt Test calls this before each data row too, so one row of load() cannot see the record of
    // the row before it.
    auto s = settings();
    s.remove(QStringLiteral("prefs"));
}

void TestPrefs::load_data()
{
    // The column types and names must match the QFETCH lines in load().
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Shortcuts>("shortcuts");
    QTest::addColumn<double>("opacity");

    const Shortcuts defaults;
    Shortcuts custom;
    custom.toggle = {49, ModifierFlag::command | ModifierFlag::control, QStringLiteral("Space")};
    custom.open = {76, 0, QStringLiteral("⌤")};
    custom.copy = {8, ModifierFlag::command | ModifierFlag::shift, QStringLiteral("C")};
    custom.reveal = {65535, 0, QString()};
    // Same bindings as above in stored form. The numbers must equal the flag sets: 1310720 is
    // command with control, 1179648 is command with shift. Key code 65535 is the highest one
    // accepted; 65536 is refused further down.
    const QByteArray customJson =
        R"("toggle": {"keyCode": 49, "modifiers": 1310720, "keyLabel": "Space"},
           "open": {"keyCode": 76, "modifiers": 0, "keyLabel": "⌤"},
           "copy": {"keyCode": 8, "modifiers": 1179648, "keyLabel": "C"},
           "reveal": {"keyCode": 65535, "modifiers": 0, "keyLabel": ""})";
    // Expected result where the record gives just this binding: the other three keep their
    // defaults.
    Shortcuts openOnly = defaults;
    openOnly.open = {83, 0, QStringLiteral("1")};

    QTest::newRow("whole record") << R"({"shortcuts": {)" + customJson +
                                         R"(}, "windowOpacity": 0.8})"
                                  << custom << 0.8;
    // Extra keys are tolerated at each level: beside "shortcuts", among the bindings and inside a
    // binding.
    QTest::newRow("unknown keys ignored")
        << QByteArray(R"({"v": 2, "shortcuts": {"extra": 1, "open": {"keyCode": 83, "modifiers": 0,
              "keyLabel": "1", "note": [1]}}, "windowOpacity": 0.7})")
        << openOnly << 0.7;
    QTest::newRow("empty object") << QByteArray("{}") << defaults << 1.0;
    // A null binding or opacity counts as missing and takes its default, whereas a null inside a
    // binding makes the record unreadable, as "null keyLabel" shows.
    QTest::newRow("nulls are absent")
        << QByteArray(R"({"shortcuts": {"toggle": null}, "windowOpacity": null})") << defaults
        << 1.0;
    QTest::newRow("only open") << QByteArray(
                                      R"({"shortcuts": {"open": {"keyCode": 83, "modifiers": 0,
                                                   "keyLabel": "1"}}})")
                               << openOnly << 1.0;
    // Out-of-range numbers are clamped to 0.45 through 1.0 instead of being refused: 0.2 becomes
    // 0.45, and 3 in the next row becomes 1.0.
    QTest::newRow("opacity only, low")
        << QByteArray(R"({"windowOpacity": 0.2})") << defaults << 0.45;
    QTest::newRow("opacity only, high") << QByteArray(R"({"windowOpacity": 3})") << defaults << 1.0;
    QTest::newRow("opacity negative") << QByteArray(R"({"windowOpacity": -1})") << defaults << 0.45;
    // A number counts as whole by its value, not its spelling, so 83.0 passes while 8.5 below does
    // not.
    QTest::newRow("whole-number key code") << QByteArray(R"({"shortcuts": {"open":
                                                  {"keyCode": 83.0, "modifiers": 0,
                                                   "keyLabel": "1"}}})")
                                           << openOnly << 1.0;

    // Anything unreadable: every binding and the opacity fall back, however valid the rest.
    const auto unreadable = [&](const char *name, const QByteArray &binding) {
        // Puts the faulty binding beside a valid "open" and a valid opacity of 0.7. A reader that
        // kept the good parts would return key code 83 or 0.7 and fail the row.
        QTest::newRow(name) << R"({"windowOpacity": 0.7, "shortcuts": {"open": {"keyCode": 83,
                                  "modifiers": 0, "keyLabel": "1"}, "copy": )" +
                                   binding + "}}"
                            << defaults << 1.0;
    };
    // A binding that is present needs its three fields; a missing one is not filled from the
    // defaults.
    unreadable("binding without keyLabel", R"({"keyCode": 8, "modifiers": 0})");
    unreadable("binding without keyCode", R"({"modifiers": 0, "keyLabel": "C"})");
    unreadable("binding without modifiers", R"({"keyCode": 8, "keyLabel": "C"})");
    unreadable("null keyLabel", R"({"keyCode": 8, "modifiers": 0, "keyLabel": null})");
    unreadable("key code above 65535", R"({"keyCode": 65536, "modifiers": 0, "keyLabel": "C"})");
    unreadable("negative key code", R"({"keyCode": -1, "modifiers": 0, "keyLabel": "C"})");
    unreadable("fractional key code", R"({"keyCode": 8.5, "modifiers": 0, "keyLabel": "C"})");
    unreadable("key code as text", R"({"keyCode": "8", "modifiers": 0, "keyLabel": "C"})");
    unreadable("negative modifiers", R"({"keyCode": 8, "modifiers": -1, "keyLabel": "C"})");
    // 1e20 is above the largest unsigned 64-bit value, about 1.8e19, so it has to be refused, not
    // wrapped or cut.
    unreadable("modifiers beyond 64 bits", R"({"keyCode": 8, "modifiers": 1e20, "keyLabel": "C"})");
    unreadable("keyLabel as number", R"({"keyCode": 8, "modifiers": 0, "keyLabel": 7})");
    unreadable("binding as array", "[8, 0, \"C\"]");
    QTest::newRow("shortcuts as text")
        << QByteArray(R"({"shortcuts": "none", "windowOpacity": 0.7})") << defaults << 1.0;
    QTest::newRow("opacity as text")
        << QByteArray(R"({"windowOpacity": "0.7"})") << defaults << 1.0;
    QTest::newRow("not JSON") << QByteArray("{\"windowOpacity\": 0.7") << defaults << 1.0;
    QTest::newRow("JSON array") << QByteArray("[{\"windowOpacity\": 0.7}]") << defaults << 1.0;
    QTest::newRow("empty data") << QByteArray("") << defaults << 1.0;
}

void TestPrefs::load()
{
    QFETCH(QByteArray, json);
    QFETCH(Shortcuts, shortcuts);
    QFETCH(double, opacity);

    // Must come before the Prefs is constructed, because the constructor does the reading.
    store(json);
    const Prefs prefs;
    QCOMPARE(prefs.shortcuts(), shortcuts);
    QCOMPARE(prefs.windowOpacity(), opacity);
    // Loading never rewrites the record, whether it was clamped or unreadable.
    QCOMPARE(stored().toByteArray(), json);
}

void TestPrefs::firstStartWritesNothing()
{
    const Prefs prefs;
    QCOMPARE(prefs.shortcuts(), Shortcuts::defaults());
    QCOMPARE(prefs.windowOpacity(), 1.0);
    // Checks for a missing key, so even an empty record written at start would fail.
    QVERIFY(!stored().isValid());
}

void TestPrefs::recordFormat()
{
    Prefs prefs;
    // Assigning the opacity alone writes the whole record, default shortcuts included.
    prefs.setWindowOpacity(0.5);
    // Both sides are compared as parsed objects, so key order and spacing in the stored text do
    // not matter.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "shortcuts": {
            "toggle": {"keyCode": 49, "modifiers": 524288, "keyLabel": "Space"},
            "open": {"keyCode": 36, "modifiers": 0, "keyLabel": "↩"},
            "copy": {"keyCode": 36, "modifiers": 1048576, "keyLabel": "↩"},
            "reveal": {"keyCode": 15, "modifiers": 1179648, "keyLabel": "R"}
        },
        "windowOpacity": 0.5})")
                                     .object();
    // A typing error in the literal would parse to an empty object; this stops such an object from
    // matching an empty record.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(QJsonDocument::fromJson(stored().toByteArray()).object(), expected);

    // Large modifier values survive the round trip.
    Shortcuts odd;
    // This value needs 63 bits, more than a double holds exactly, so it survives only if it is
    // written and read as an integer.
    odd.copy.modifiers = quint64(std::numeric_limits<qint64>::max());
    prefs.setShortcuts(odd);
    QCOMPARE(Prefs().shortcuts(), odd);
}

void TestPrefs::assignShortcuts()
{
    Prefs prefs;
    QSignalSpy shortcutsChanged(&prefs, &Prefs::shortcutsChanged);
    QSignalSpy opacityChanged(&prefs, &Prefs::windowOpacityChanged);
    QList<QByteArray> storedAtCallback;
    // Copies the stored bytes while the callback runs, which makes the order of write and callback
    // testable afterwards.
    prefs.setOnShortcutsChange([&] { storedAtCallback << stored().toByteArray(); });

    // An equal value is still written and reported to the callback, but observers hear nothing.
    prefs.setShortcuts(Shortcuts::defaults());
    QCOMPARE(shortcutsChanged.size(), 0);
    QCOMPARE(storedAtCallback.size(), 1);
    QVERIFY(!storedAtCallback.first().isEmpty());

    Shortcuts changed;
    changed.toggle = {40, ModifierFlag::command | ModifierFlag::option, QStringLiteral("K")};
    prefs.setShortcuts(changed);
    QCOMPARE(shortcutsChanged.size(), 1);
    QCOMPARE(storedAtCallback.size(), 2);
    // The callback runs after the record holds the new value.
    QCOMPARE(Prefs::decode(storedAtCallback.last())->shortcuts, changed);

    prefs.setShortcuts(changed);
    QCOMPARE(shortcutsChanged.size(), 1);
    QCOMPARE(storedAtCallback.size(), 3);
    QCOMPARE(opacityChanged.size(), 0);
    QCOMPARE(Prefs().shortcuts(), changed);
}

void TestPrefs::assignOneBinding()
{
    Prefs prefs;
    QSignalSpy shortcutsChanged(&prefs, &Prefs::shortcutsChanged);
    int calls = 0;
    prefs.setOnShortcutsChange([&] { ++calls; });

    const Shortcut copy{8, ModifierFlag::command | ModifierFlag::shift, QStringLiteral("C")};
    // Replacing one binding behaves like one full assignment: one callback, one signal, one write,
    // and the other bindings stay.
    prefs.setShortcut(Shortcuts::Binding::copy, copy);
    QCOMPARE(calls, 1);
    QCOMPARE(shortcutsChanged.size(), 1);
    QCOMPARE(prefs.shortcuts().copy, copy);
    QCOMPARE(prefs.shortcuts().open, Shortcuts::defaults().open);
    QCOMPARE(Prefs().shortcuts().copy, copy);
}

void TestPrefs::assignOpacity()
{
    Prefs prefs;
    QSignalSpy opacityChanged(&prefs, &Prefs::windowOpacityChanged);
    QSignalSpy shortcutsChanged(&prefs, &Prefs::shortcutsChanged);
    int calls = 0;
    prefs.setOnShortcutsChange([&] { ++calls; });

    // 1.0 is already the current value, so no signal is sent, yet a record appears where init()
    // had left none.
    prefs.setWindowOpacity(1.0);
    QCOMPARE(opacityChanged.size(), 0);
    QVERIFY(stored().isValid());

    // Not clamped on assignment; the next load clamps it.
    prefs.setWindowOpacity(0.2);
    QCOMPARE(opacityChanged.size(), 1);
    QCOMPARE(prefs.windowOpacity(), 0.2);
    // decode() returns the raw 0.2, while a newly constructed Prefs reports 0.45. Clamping
    // therefore belongs to loading, not to decoding.
    QCOMPARE(Prefs::decode(stored().toByteArray())->windowOpacity, 0.2);
    QCOMPARE(Prefs().windowOpacity(), 0.45);

    prefs.setWindowOpacity(0.2);
    QCOMPARE(opacityChanged.size(), 1);
    QCOMPARE(calls, 0);
    QCOMPARE(shortcutsChanged.size(), 0);
}

void TestPrefs::unencodableOpacityIsNotWritten()
{
    Prefs prefs;
    int calls = 0;
    prefs.setOnShortcutsChange([&] { ++calls; });
    prefs.setWindowOpacity(0.6);
    const QByteArray before = stored().toByteArray();

    // JSON has no infinity, so the record cannot be encoded. The earlier one stays, while the
    // object in memory takes the new value.
    prefs.setWindowOpacity(std::numeric_limits<double>::infinity());
    QCOMPARE(stored().toByteArray(), before);
    QVERIFY(std::isinf(prefs.windowOpacity()));

    // The callback still runs when the write is skipped.
    prefs.setShortcuts(Shortcuts::defaults());
    QCOMPARE(calls, 1);
    // The record holds opacity and shortcuts together, so an infinite opacity in memory also holds
    // back a write caused by the shortcuts.
    QCOMPARE(stored().toByteArray(), before);
}

void TestPrefs::actionsForViews()
{
    // Read by property name, as a view would. A missing property gives an empty list and fails the
    // comparison below.
    const QVariantList actions = Prefs().property("actions").toList();
    QStringList rows;
    for (const QVariant &action : actions) {
        const QVariantMap map = action.toMap();
        rows << QStringLiteral("%1|%2|%3")
                    .arg(map.value(QStringLiteral("title")).toString(),
                         map.value(QStringLiteral("description")).toString(),
                         map.value(QStringLiteral("binding")).toString());
    }
    QCOMPARE(rows,
             (QStringList{QStringLiteral("Show Stowly|Works anywhere on your desktop|0"),
                          QStringLiteral("Open|Open the selected resource|1"),
                          QStringLiteral("Copy|Copy the selected link or file|2"),
                          QStringLiteral("Show in File Manager|Reveal the selected file|3")}));
}

// Runs with a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPrefs)
#include "tst_prefs.moc"

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gnomeshortcut.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Stowly's entry in GNOME's keyboard settings, written through the real `gsettings` command
// against GNOME's installed schemas, kept in a key file of the test's own.
class TestGnomeShortcut : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this once before every test and init() before each test row. When a check fails
    // here, none of the tests run.
    void initTestCase();
    void init();
    void accelerator_data();
    void accelerator();
    void sameKeys_data();
    void sameKeys();
    void strings();
    void clashes_data();
    void clashes();
    void setUpAppendsAndRemoveKeepsTheUsers();
    void freeTakesOnlyThatKey();

private:
    // Both helpers run `gsettings` themselves rather than ask GnomeShortcut, so the tests compare
    // against what was really stored.
    static QString get(const QString &schema, const QString &key);
    static void set(const QString &schema, const QString &key, const QString &value);

    // Lives as long as the test object, so all tests share one key file; init() deletes that file
    // between them.
    QTemporaryDir m_config;
};

namespace {

const QString mediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
// GSettings wants a path to start and end with a slash, so each name appended to this one ends in
// a slash too.
const QString base =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
// The space in the directory name is deliberate: the stored command only works if the path is
// quoted inside it.
const QString program = QStringLiteral("/opt/Stowly Apps/bin/stowly");

// The media-keys child schema is relocatable, so `gsettings` needs the path as well, in the form
// `schema:path`. For custom0 the result ends in `.custom-keybinding:/org/gnome/…/custom0/`.
QString entry(const QString &path)
{
    return mediaKeys + QStringLiteral(".custom-keybinding:") + path;
}

// The key stays the same and only the modifiers differ between rows.
Shortcut space(quint64 modifiers)
{
    return {49, modifiers, QStringLiteral("Space")};
}

} // namespace

void TestGnomeShortcut::initTestCase()
{
    // Checked first, because the directory's path becomes the configuration home below.
    QVERIFY(m_config.isValid());
    // A key file in place of dconf: no bus needed, and the user's own settings stay untouched.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    // Child processes inherit the environment, so each `gsettings` run started from here on reads
    // and writes the same file under this directory.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    // Without the schema no test could tell anything, so the whole run fails here instead of
    // passing with nothing checked.
    if (!GnomeShortcut::available())
        QFAIL("GNOME's media-keys schema is missing (scripts/install-deps installs "
              "gnome-settings-daemon)");
}

void TestGnomeShortcut::init()
{
    // With the file gone, each key falls back to its schema default. That undoes what the previous
    // row wrote, including the changed window menu binding. Before the first row there is no file
    // and the failed removal doesn't matter.
    QFile::remove(m_config.filePath(QStringLiteral("glib-2.0/settings/keyfile")));
    // The user's own shortcut, and a path another tool left settings under without listing it.
    set(entry(base + QStringLiteral("custom0/")), QStringLiteral("name"),
        QStringLiteral("'Terminal'"));
    set(entry(base + QStringLiteral("custom0/")), QStringLiteral("command"),
        QStringLiteral("'true'"));
    set(entry(base + QStringLiteral("custom0/")), QStringLiteral("binding"),
        QStringLiteral("'<Super>t'"));
    set(entry(base + QStringLiteral("custom1/")), QStringLiteral("command"),
        QStringLiteral("'xterm'"));
    set(mediaKeys, QStringLiteral("custom-keybindings"),
        QStringLiteral("['") + base + QStringLiteral("custom0/']"));
}

// Returns the value as GVariant text, so a string comes back with its quotes, as in `'<Super>t'`.
// Only standard output is read: a failed command gives an empty string, which then fails the
// caller's comparison.
QString TestGnomeShortcut::get(const QString &schema, const QString &key)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The value must be GVariant text too, which is why callers put quotes inside their strings.
// Arguments go to the process as a list, with no shell in between to strip those quotes.
void TestGnomeShortcut::set(const QString &schema, const QString &key, const QString &value)
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value});
    process.waitForFinished();
    // A failure marks the test as failed but returns from this helper only; the caller goes on
    // with its next line.
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}

void TestGnomeShortcut::accelerator_data()
{
    QTest::addColumn<Shortcut>("shortcut");
    QTest::addColumn<QString>("expected");
    // Here `command` becomes Control, `option` becomes Alt and `control` becomes Super. The
    // modifiers come out in a fixed order, whatever order the flags are written in.
    QTest::newRow("Alt+Space") << space(ModifierFlag::option) << "<Alt>space";
    QTest::newRow("Ctrl+Alt+Space")
        << space(ModifierFlag::command | ModifierFlag::option) << "<Control><Alt>space";
    // A letter is written in lower case, so that Shift shows only as a modifier: `S` gives
    // `<Shift><Super>s`.
    QTest::newRow("Super+Shift+S")
        << Shortcut{1, ModifierFlag::control | ModifierFlag::shift, QStringLiteral("S")}
        << "<Shift><Super>s";
    // Function keys keep their capital, unlike letters and Space.
    QTest::newRow("F5") << Shortcut{96, 0, QStringLiteral("F5")} << "F5";
    // A key that has no accelerator name gives an empty string, not a half-finished one such as
    // `<Alt>`.
    QTest::newRow("no name") << Shortcut{50, ModifierFlag::option, QStringLiteral("`")} << "";
}

void TestGnomeShortcut::accelerator()
{
    QFETCH(Shortcut, shortcut);
    QFETCH(QString, expected);
    QCOMPARE(GnomeShortcut::accelerator(shortcut), expected);
}

void TestGnomeShortcut::sameKeys_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // Ctrl and Primary are two names for Control, and the case of the key doesn't count.
    QTest::newRow("order and aliases") << "<Ctrl><Alt>T"
                                       << "<Alt><Primary>t" << true;
    QTest::newRow("Mod4 is Super") << "<Mod4>space"
                                   << "<Super>space" << true;
    QTest::newRow("another modifier") << "<Alt>space"
                                      << "<Control>space" << false;
    // The modifiers have to match as a whole set; sharing one of them isn't enough.
    QTest::newRow("fewer modifiers") << "<Alt>space"
                                     << "<Alt><Shift>space" << false;
    // Two empty accelerators don't match, otherwise an unbound action would clash with a shortcut
    // that has no accelerator.
    QTest::newRow("empty") << ""
                           << "" << false;
}

void TestGnomeShortcut::sameKeys()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(GnomeShortcut::sameKeys(a, b), same);
}

void TestGnomeShortcut::strings()
{
    // An empty list is printed with its type, since there is no element to tell it from.
    QCOMPARE(GnomeShortcut::strings(QStringLiteral("@as []")), QStringList());
    QCOMPARE(GnomeShortcut::strings(QStringLiteral("['/a/', '/b/']")),
             QStringList({QStringLiteral("/a/"), QStringLiteral("/b/")}));
    QCOMPARE(GnomeShortcut::strings(QStringLiteral(R"('it\'s')")),
             QStringList({QStringLiteral("it's")}));
    // GVariant text switches to double quotes when the string holds single ones. Only the outer
    // pair is taken off; the inner pair belongs to the command.
    QCOMPARE(GnomeShortcut::strings(QStringLiteral(R"re("'/opt/My Apps/stowly' toggle")re")),
             QStringList({QStringLiteral("'/opt/My Apps/stowly' toggle")}));
    // Empty elements keep their place in the list.
    QCOMPARE(GnomeShortcut::strings(QStringLiteral("['', 'x']")),
             QStringList({QString(), QStringLiteral("x")}));
    // The lowest free number is used, so the gap between 0 and 2 is filled before 3 is tried.
    QCOMPARE(GnomeShortcut::freePath(
                 {base + QStringLiteral("custom0/"), base + QStringLiteral("custom2/")}),
             base + QStringLiteral("custom1/"));
}

void TestGnomeShortcut::clashes_data()
{
    QTest::addColumn<Shortcut>("shortcut");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("custom");
    // Relies on GNOME's default binding for the window menu, which holds because init() has just
    // removed the key file.
    QTest::newRow("the window menu")
        << space(ModifierFlag::option) << "Activate the window menu" << false;
    // `control` and T give `<Super>t`, the binding init() stored for Terminal.
    QTest::newRow("the user's shortcut")
        << Shortcut{17, ModifierFlag::control, QStringLiteral("T")} << "Terminal" << true;
    QTest::newRow("free") << space(ModifierFlag::command | ModifierFlag::option) << "" << false;
}

void TestGnomeShortcut::clashes()
{
    QFETCH(Shortcut, shortcut);
    QFETCH(QString, action);
    QFETCH(bool, custom);
    GnomeShortcut gnome(program);
    const std::optional<GnomeShortcut::Clash> clash = gnome.clash(shortcut);
    // An empty action in the row means that no clash is expected.
    QCOMPARE(clash.has_value(), !action.isEmpty());
    if (clash) {
        QCOMPARE(clash->action, action);
        QCOMPARE(clash->custom, custom);
    }
}

// Follows one entry through its life: created, found by a second object, rebound and removed, with
// the neighbouring entries checked at the end.
void TestGnomeShortcut::setUpAppendsAndRemoveKeepsTheUsers()
{
    GnomeShortcut gnome(program);
    gnome.refresh();
    QVERIFY(!gnome.isSetUp());
    QVERIFY2(gnome.setUp(space(ModifierFlag::command | ModifierFlag::option)),
             qPrintable(gnome.error()));
    // custom1 holds another tool's leftovers: the entry goes to the next free path.
    const QString ours = base + QStringLiteral("custom2/");
    QCOMPARE(get(mediaKeys, QStringLiteral("custom-keybindings")),
             QStringLiteral("['") + base + QStringLiteral("custom0/', '") + ours +
                 QStringLiteral("']"));
    // The path is in single quotes because of its space, and `gsettings` prints the whole string
    // in double quotes because of those.
    QCOMPARE(get(entry(ours), QStringLiteral("command")),
             QStringLiteral(R"("'/opt/Stowly Apps/bin/stowly' toggle")"));
    QCOMPARE(get(entry(ours), QStringLiteral("binding")), QStringLiteral("'<Control><Alt>space'"));

    // Found again by a fresh reader, and updated in place by a new binding.
    GnomeShortcut again(program);
    again.refresh();
    QCOMPARE(again.path(), ours);
    QVERIFY(again.setUp(space(ModifierFlag::option | ModifierFlag::shift)));
    QCOMPARE(get(entry(ours), QStringLiteral("binding")), QStringLiteral("'<Alt><Shift>space'"));
    // The list hasn't grown: a new binding reuses the entry instead of adding a second one.
    QCOMPARE(get(mediaKeys, QStringLiteral("custom-keybindings")),
             QStringLiteral("['") + base + QStringLiteral("custom0/', '") + ours +
                 QStringLiteral("']"));

    QVERIFY(again.remove());
    QCOMPARE(get(mediaKeys, QStringLiteral("custom-keybindings")),
             QStringLiteral("['") + base + QStringLiteral("custom0/']"));
    QCOMPARE(get(entry(base + QStringLiteral("custom0/")), QStringLiteral("binding")),
             QStringLiteral("'<Super>t'"));
    // custom1 was never in the list, yet its settings must survive the removal as well.
    QCOMPARE(get(entry(base + QStringLiteral("custom1/")), QStringLiteral("command")),
             QStringLiteral("'xterm'"));
    // Taking the path off the list isn't enough: the entry's own keys go back to their defaults,
    // or they would stay behind as leftovers like those in custom1.
    QCOMPARE(get(entry(ours), QStringLiteral("command")), QStringLiteral("''"));
}

// The action has two bindings and only the clashing one may go, so the user can still open the
// window menu with Super+M.
void TestGnomeShortcut::freeTakesOnlyThatKey()
{
    const QString wm = QStringLiteral("org.gnome.desktop.wm.keybindings");
    set(wm, QStringLiteral("activate-window-menu"), QStringLiteral("['<Alt>space', '<Super>m']"));
    GnomeShortcut gnome(program);
    const std::optional<GnomeShortcut::Clash> clash = gnome.clash(space(ModifierFlag::option));
    QVERIFY(clash);
    QVERIFY(gnome.free(*clash));
    QCOMPARE(get(wm, QStringLiteral("activate-window-menu")), QStringLiteral("['<Super>m']"));
    // The same object is asked again, so its answer has to reflect the change it just made.
    QVERIFY(!gnome.clash(space(ModifierFlag::option)));
}

// No window is opened, so the test runs without a display.
QTEST_GUILESS_MAIN(TestGnomeShortcut)
#include "tst_gnomeshortcut.moc"

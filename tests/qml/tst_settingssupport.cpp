// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's rules that need no view: the autostart entry, the portal's colour-scheme
// values, the texts of the rows, and the shortcut recorder fed real key events.
#include "platform/autostart.h"
#include "prefs/shortcuts.h"
#include "settings/colorscheme.h"
#include "settings/keyrecorder.h"
#include "settings/settingsbridge.h"
#include "settings/settingswindowcontroller.h"

#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// Checks, one rule at a time, the autostart entry, the colour-scheme values, the texts shown in
// the settings, the shortcut recorder and the placing of the settings window. Qt Test runs the
// private slots in the order declared here and calls a slot once for each row of the `_data` slot
// that shares its name. A `_data` slot has to declare its columns before its rows, and the test
// fetches them by the same names and types. The class has no fields: a test builds its own
// objects, and those that touch files work in a temporary folder that is removed when it goes out
// of scope. The environment is the one thing shared between tests, and only the repair test
// changes it.
class TestSettingsSupport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void autostartOnAndOff();
    void autostartReadsHiddenAndDisabled_data();
    void autostartReadsHiddenAndDisabled();
    void autostartRepair_data();
    void autostartRepair();
    void execArguments_data();
    void execArguments();
    void autostartUnwritableFolder();
    void autostartNeverWritesThroughALink_data();
    void autostartNeverWritesThroughALink();
    void execArgument_data();
    void execArgument();
    void colorSchemeValues_data();
    void colorSchemeValues();
    void percentText_data();
    void percentText();
    void tildePath_data();
    void tildePath();
    void registrationProblem();
    void recorderWithKeyEvents_data();
    void recorderWithKeyEvents();
    void recorderSwallowsKeys();
    void recorderReportsRecordingToTheBridge();
    void windowPlacement_data();
    void windowPlacement();
};

namespace {
// An executable file standing for Stowly's program, in `folder`/bin.
QString fakeProgram(const QString &folder, const QString &name = QStringLiteral("stowly"))
{
    QDir().mkpath(folder + "/bin");
    const QString path = folder + "/bin/" + name;
    QFile file(path);
    // An empty path is the only sign of failure; callers pass the result on without looking at it.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n");
    file.close();
    // A newly created file has no execute bits, so they are set here for the file to pass as a
    // program that can be started.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                        QFile::ExeOther);
    return path;
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened gives the same empty array as an empty file, so a test that
    // cares about the difference has to check that the file exists.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeEntry(const Autostart &autostart, const QByteArray &text)
{
    // The autostart folder does not exist yet in a new temporary folder, and opening a file for
    // writing does not create its parents.
    QDir().mkpath(QFileInfo(autostart.entryPath()).absolutePath());
    QFile file(autostart.entryPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when it goes out of scope here, so the caller's next read
    // sees the whole text.
    file.write(text);
}
} // namespace

// Goes once round the switch on a single folder: off, on, off and off again. The last part reuses
// that folder, so it relies on the entry having been removed before.
void TestSettingsSupport::autostartOnAndOff()
{
    QTemporaryDir config;
    const QString program = fakeProgram(config.path());
    Autostart autostart(config.path(), program);
    QVERIFY(!autostart.isEnabled());
    QVERIFY(autostart.setEnabled(true));
    QVERIFY(autostart.isEnabled());
    const QByteArray text = readAll(autostart.entryPath());
    // The group header must be the very first line. The keys below are searched with a line break
    // on either side, so that "Exec=" cannot be matched by the tail of "TryExec=" and nothing may
    // follow the value.
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.contains("\nType=Application\n"));
    // The quiet start, and TryExec so that a desktop skips the entry once the program is gone.
    QVERIFY2(text.contains("\nExec=" + program.toUtf8() + " --autostart\n"), text);
    QVERIFY2(text.contains("\nTryExec=" + program.toUtf8() + "\n"), text);
    QCOMPARE(autostart.entryPath(), config.path() + "/autostart/io.stowly.Stowly.desktop");
    // The desktop's own validator accepts it, when installed.
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The validator is optional: without it this block is skipped and the test rests on the text
    // checks alone.
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {autostart.entryPath()});
        QVERIFY(validate.waitForFinished());
        // Both the silence and the exit code count, so a mere remark on standard output fails the
        // test as well.
        QCOMPARE(validate.readAll(), QByteArray());
        QCOMPARE(validate.exitCode(), 0);
    }
    QVERIFY(autostart.setEnabled(false));
    QVERIFY(!QFile::exists(autostart.entryPath()));
    QVERIFY(!autostart.isEnabled());
    // Off when already off succeeds.
    QVERIFY(autostart.setEnabled(false));

    // No entry for a program that is not there: it would read as off at once.
    Autostart gone(config.path(), config.path() + "/bin/gone");
    // The refusal has to come before anything is written: the entry was removed above, so any file
    // found now would come from this call.
    QVERIFY(!gone.setEnabled(true));
    QVERIFY(!QFile::exists(gone.entryPath()));
}

void TestSettingsSupport::autostartReadsHiddenAndDisabled_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("enabled");
    // @P@ stands for an existing program.
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Stowly\n";
    // Rows that append to this text stay inside the [Desktop Entry] group, unless they open
    // another group first, as "in another group" does to show that its Hidden key does not count.
    const QByteArray exec = head + "Exec=@P@ --autostart\n";
    QTest::newRow("plain") << exec << true;
    QTest::newRow("hidden") << exec + "Hidden=true\n" << false;
    QTest::newRow("hidden false") << exec + "Hidden=false\n" << true;
    QTest::newRow("gnome disabled") << exec + "X-GNOME-Autostart-enabled=false\n" << false;
    QTest::newRow("in another group") << exec + "[Desktop Action x]\nHidden=true\n" << true;
    // On only while the entry would start something.
    QTest::newRow("program gone") << head + "Exec=/nonexistent/stowly --autostart\n" << false;
    // Exec names a program that exists here, so the missing TryExec program alone turns the entry
    // off.
    QTest::newRow("try-exec gone") << exec + "TryExec=/nonexistent/stowly\n" << false;
    QTest::newRow("try-exec there") << exec + "TryExec=@P@\n" << true;
    // A bare name is looked up in PATH, and `sh` is used because it is there on the systems this
    // runs on. It also shows that an entry counts as on even when it starts something other than
    // Stowly.
    QTest::newRow("on the path") << head + "Exec=sh -c true\n" << true;
    QTest::newRow("not on the path") << head + "Exec=stowly-nonexistent\n" << false;
    QTest::newRow("relative path") << head + "Exec=bin/stowly\n" << false;
    // The program exists; only the quote that is never closed makes the entry read as off. It
    // matches the "unclosed quote" row of execArguments, which yields no arguments and so no
    // program.
    QTest::newRow("broken quoting") << head + "Exec=\"@P@\n" << false;
    QTest::newRow("no exec") << head << false;
    // The path exists, but a folder cannot be started, so existence alone is not enough.
    QTest::newRow("a folder") << head + "Exec=/tmp\n" << false;
}

void TestSettingsSupport::autostartReadsHiddenAndDisabled()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, enabled);
    QTemporaryDir config;
    const QString program = fakeProgram(config.path());
    Autostart autostart(config.path(), program);
    // The placeholder is filled in only here because the program's path depends on the temporary
    // folder, which the row cannot know. `replace` edits in place, hence the copy.
    writeEntry(autostart, QByteArray(entry).replace("@P@", program.toUtf8()));
    QCOMPARE(autostart.isEnabled(), enabled);
}

void TestSettingsSupport::autostartRepair_data()
{
    QTest::addColumn<QByteArray>("entry"); // empty: none; @P@ is the running program
    // The enum travels as an int, which Qt Test can store and print without the type being
    // registered.
    QTest::addColumn<int>("repair");
    QTest::addColumn<bool>("rewritten"); // to the current entry for the running program
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Stowly\n";
    using R = Autostart::Repair;
    QTest::newRow("no entry") << QByteArray() << int(R::none) << false;
    // The whole text is a placeholder: the current form contains the program's path, which is
    // known only once the test has its folder.
    QTest::newRow("current") << QByteArray("@CURRENT@") << int(R::none) << false;
    // `updated` is expected when the entry already starts the running program but its text differs
    // from the current form; here --autostart and TryExec are absent.
    QTest::newRow("older form") << head + "Exec=@P@\n" << int(R::updated) << true;
    QTest::newRow("menu entry copied") << head + "Exec=stowly\nActions=toggle;\n"
                                       << int(R::updated) << true;
    // `repointed` is expected when the entry is not hidden but starts nothing: its program is gone
    // or, as in the next row, it names none.
    QTest::newRow("program gone") << head + "TryExec=/gone/stowly\nExec=/gone/stowly --autostart\n"
                                  << int(R::repointed) << true;
    QTest::newRow("no exec") << head << int(R::repointed) << true;
    // Hidden means the user has it off, so even a broken entry is left alone and not brought back
    // to life.
    QTest::newRow("gone but hidden") << head + "Exec=/gone/stowly\nHidden=true\n"
                                     << int(R::none) << false;
    // An entry that starts some other existing program is taken as intended and must not be
    // overwritten.
    QTest::newRow("another program") << head + "Exec=sh -c true\n" << int(R::none) << false;
}

// Run at start-up: a broken or outdated entry that is on is put right for the running program;
// everything else stays as it is.
void TestSettingsSupport::autostartRepair()
{
    QFETCH(QByteArray, entry);
    QFETCH(int, repair);
    QFETCH(bool, rewritten);
    QTemporaryDir config;
    const QString program = fakeProgram(config.path());
    const QByteArray path = qgetenv("PATH");
    // The fake program's folder goes first, so that the bare "Exec=stowly" of a copied menu entry
    // resolves to the running program and not to an installed one. The old PATH stays behind it so
    // that `sh` is still found.
    qputenv("PATH", QFile::encodeName(config.path() + "/bin:") + path);
    Autostart autostart(config.path(), program);
    const QByteArray current = Autostart::entryText(program);
    const QByteArray before =
        entry == "@CURRENT@" ? current : QByteArray(entry).replace("@P@", program.toUtf8());
    // With no text the file is not created at all, which is a different case from an empty entry;
    // the check below then makes sure that repair did not create one.
    if (!entry.isEmpty())
        writeEntry(autostart, before);

    QCOMPARE(int(autostart.repair()), repair);
    // PATH belongs to the whole process, so it is put back before the later checks. The isEnabled
    // check at the end thus holds without the fake folder in PATH, because the current entry names
    // the program by its full path.
    qputenv("PATH", path);
    if (entry.isEmpty())
        QVERIFY(!QFile::exists(autostart.entryPath()));
    else
        QCOMPARE(readAll(autostart.entryPath()), rewritten ? current : before);
    // A rewritten entry must also read as on, or the next start would find it broken again.
    if (rewritten)
        QVERIFY(autostart.isEnabled());
}

void TestSettingsSupport::execArguments_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << "/usr/bin/stowly --autostart"
                           << QStringList{"/usr/bin/stowly", "--autostart"};
    // A field code such as %U is a slot for files or links that the launcher fills in; with
    // nothing to pass it vanishes and leaves no empty argument behind.
    QTest::newRow("field codes") << "stowly %U" << QStringList{"stowly"};
    // A doubled percent sign is the escape for a single one, so it must not be taken for a field
    // code.
    QTest::newRow("percent") << "a%%b" << QStringList{"a%b"};
    QTest::newRow("quoted blank") << "\"/opt/my apps/stowly\" x"
                                  << QStringList{"/opt/my apps/stowly", "x"};
    // Quotes with nothing between them still make an argument, unlike a run of blanks.
    QTest::newRow("empty quoted") << "a \"\"" << QStringList{"a", ""};
    // A string escape's blank still separates arguments: only quotes group them.
    QTest::newRow("escaped blank")
        << "/opt/my\\sapps/stowly" << QStringList{"/opt/my", "apps/stowly"};
    // The whole value is rejected, not just its last argument, so a caller sees an empty list and
    // no half-read program path.
    QTest::newRow("unclosed quote") << "\"/opt/stowly" << QStringList{};
    QTest::newRow("blanks around") << "  a   b  " << QStringList{"a", "b"};
}

void TestSettingsSupport::execArguments()
{
    QFETCH(QString, value);
    QFETCH(QStringList, arguments);
    QCOMPARE(Autostart::execArguments(value), arguments);
}

void TestSettingsSupport::autostartUnwritableFolder()
{
    // A file where the folder should be: the entry cannot be written, even by root.
    QTemporaryDir config;
    QFile blocker(config.path() + "/autostart");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The program is real, so the blocked folder is the only thing that can make turning on fail.
    Autostart autostart(config.path(), fakeProgram(config.path()));
    QVERIFY(!autostart.setEnabled(true));
    QVERIFY(!autostart.isEnabled());
    // The file in the way must survive: a failed attempt may not remove or replace it to make room
    // for the folder.
    QVERIFY(QFileInfo(config.path() + "/autostart").isFile());
}

void TestSettingsSupport::autostartNeverWritesThroughALink_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to another file") << true;
    QTest::newRow("link to nothing") << false;
}

// A link planted at the entry's name would make turning the switch on overwrite (or create) the
// file it points at. The link itself is replaced; its target is left alone.
void TestSettingsSupport::autostartNeverWritesThroughALink()
{
    QFETCH(bool, targetExists);
    QTemporaryDir config;
    const QString victim = config.path() + "/victim";
    if (targetExists) {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious\n");
    }
    Autostart autostart(config.path(), fakeProgram(config.path()));
    QVERIFY(QDir().mkpath(config.path() + "/autostart"));
    // The first argument is the target and the second the link's own name. The target need not
    // exist, which gives the dangling link of the second row.
    QVERIFY(QFile::link(victim, autostart.entryPath()));

    QVERIFY(autostart.setEnabled(true));
    const QFileInfo entry(autostart.entryPath());
    // isFile follows links and would also accept a link to a regular file, so the link check has
    // to be made separately.
    QVERIFY(!entry.isSymLink());
    QVERIFY(entry.isFile());
    // The mask picks three bits and only one may be set: others can read the entry, while neither
    // the group nor others can write to it. The owner's bits and the group's read bit are not
    // tested.
    QCOMPARE(entry.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup),
             QFile::ReadOther);
    QVERIFY(autostart.isEnabled());
    if (targetExists) {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("precious\n"));
    } else {
        // The target was missing before, so its existence now would mean that the write went
        // through the link.
        QVERIFY(!QFileInfo::exists(victim));
    }
    // Nothing but the entry may remain, so a temporary file left over from replacing the link
    // fails here. Hidden files are listed too, since such a file may start with a dot.
    QCOMPARE(QDir(config.path() + "/autostart")
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"io.stowly.Stowly.desktop"});
}

void TestSettingsSupport::execArgument_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/stowly"
                           << "/usr/bin/stowly";
    QTest::newRow("blank") << "/opt/my apps/stowly"
                           << "\"/opt/my apps/stowly\"";
    // Two layers of escaping add up. Quoting turns $ into \$ and the quote into \", then the
    // string escape doubles each backslash, so the entry holds "/a\\$b\\"c". The C++ literal
    // doubles every backslash once more.
    QTest::newRow("dollar and quote") << "/a$b\"c"
                                      << "\"/a\\\\$b\\\\\"c\"";
    // The percent sign is doubled so that %y is not read as a field code, and the argument is
    // quoted although it holds no blank.
    QTest::newRow("percent") << "/x%y"
                             << "\"/x%%y\"";
}

void TestSettingsSupport::execArgument()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(Autostart::execArgument(program), exec);
    // Read back as the one argument it is.
    QCOMPARE(Autostart::execArguments(exec), QStringList{program});
}

void TestSettingsSupport::colorSchemeValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("dark"); // -1 none, 0 light, 1 dark
    QTest::newRow("dark") << QVariant(uint(1)) << 1;
    QTest::newRow("light") << QVariant(uint(2)) << 0;
    QTest::newRow("no preference") << QVariant(uint(0)) << -1;
    // A number without a known meaning counts as no preference instead of falling to light or
    // dark.
    QTest::newRow("unknown") << QVariant(uint(7)) << -1;
    QTest::newRow("wrapped") << QVariant::fromValue(QDBusVariant(QVariant(uint(1)))) << 1;
    QTest::newRow("twice wrapped")
        << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(2))))) << 0;
    // Only the number counts; a string is not interpreted, even when it spells a scheme.
    QTest::newRow("a string") << QVariant(QStringLiteral("dark")) << -1;
}

void TestSettingsSupport::colorSchemeValues()
{
    QFETCH(QVariant, value);
    QFETCH(int, dark);
    // The optional keeps "no preference" apart from "light", which a plain bool would merge. The
    // test maps the empty case to -1 so that all three fit one int column.
    const std::optional<bool> read = ColorScheme::darkFromValue(value);
    QCOMPARE(read ? int(*read) : -1, dark);
}

void TestSettingsSupport::percentText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.45") << 0.45 << "45%";
    // Halves round up: 0.725 is 72.5 percent and shows as 73%, where cutting off the decimals
    // would give 72%.
    QTest::newRow("0.725") << 0.725 << "73%";
    QTest::newRow("0.555") << 0.555 << "56%";
    QTest::newRow("0.85") << 0.85 << "85%";
    QTest::newRow("1") << 1.0 << "100%";
    QTest::newRow("0") << 0.0 << "0%";
}

void TestSettingsSupport::percentText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(SettingsBridge::percentText(value), text);
}

void TestSettingsSupport::tildePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("shown");
    QTest::newRow("under home") << "/home/ann/.local/share/Stowly/stowly.json"
                                << "/home/ann"
                                << "~/.local/share/Stowly/stowly.json";
    QTest::newRow("home with slash") << "/home/ann/x"
                                     << "/home/ann/"
                                     << "~/x";
    // The home folder has to match as a whole path component: "/home/ann" is a prefix of
    // "/home/anna/x" as text, but not a parent folder of it.
    QTest::newRow("a neighbour") << "/home/anna/x"
                                 << "/home/ann"
                                 << "/home/anna/x";
    QTest::newRow("elsewhere") << "/data/stowly.json"
                               << "/home/ann"
                               << "/data/stowly.json";
    // With "/" as home every absolute path lies below it, so shortening would say nothing; the
    // path stays as it is.
    QTest::newRow("root home") << "/x/y"
                               << "/"
                               << "/x/y";
}

void TestSettingsSupport::tildePath()
{
    QFETCH(QString, path);
    QFETCH(QString, home);
    QFETCH(QString, shown);
    QCOMPARE(SettingsBridge::tildePath(path, home), shown);
}

void TestSettingsSupport::registrationProblem()
{
    // The texts below name Alt+Space, so this test also fails when the default toggle shortcut
    // changes.
    const Shortcut altSpace = Shortcuts::defaults().toggle;
    // Code 0 is the success case, and an empty text means that there is nothing to show.
    QCOMPARE(SettingsBridge::registrationProblem(altSpace, 0), QString());
    QCOMPARE(SettingsBridge::registrationProblem(altSpace, 10),
             QStringLiteral("Alt+Space is taken by another program. Choose another shortcut, or "
                            "bind “stowly toggle” in your desktop's keyboard settings."));
    // For the other codes only the essential part is pinned: the command the user can bind
    // instead, or the start that names the shortcut.
    QVERIFY(SettingsBridge::registrationProblem(altSpace, -1).contains("stowly toggle"));
    QVERIFY(SettingsBridge::registrationProblem(altSpace, 2).startsWith("Alt+Space could not"));
}

namespace {
// These go into the scan code argument of the key events, next to the Qt key. They are quint32
// because the column is, and a fetch must use the type the column was declared with.
constexpr quint32 xkbK = 45;
constexpr quint32 xkbR = 27;
constexpr quint32 xkbEscape = 9;
constexpr quint32 xkbKeypad1 = 87;
} // namespace

void TestSettingsSupport::recorderWithKeyEvents_data()
{
    QTest::addColumn<bool>("requiresModifier");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<int>("qtModifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("recorded"); // empty: nothing recorded
    QTest::addColumn<bool>("stillRecording");
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("K alone, modifier required") << true << int(Qt::Key_K) << xkbK << 0 << "k"
                                                << "" << true;
    // With Ctrl held the event's text is a control character, \x0b for K as the 11th letter, so
    // the recorded name cannot come from the text.
    QTest::newRow("Ctrl+K") << true << int(Qt::Key_K) << xkbK << ctrl << "\x0b"
                            << "Ctrl+K" << false;
    QTest::newRow("K alone allowed") << false << int(Qt::Key_K) << xkbK << 0 << "k"
                                     << "K" << false;
    QTest::newRow("Escape cancels") << false << int(Qt::Key_Escape) << xkbEscape << 0 << "\x1b"
                                    << "" << false;
    // The keypad flag never reaches the binding: it is keypad 1 by its key code alone.
    QTest::newRow("keypad 1") << false << int(Qt::Key_1) << xkbKeypad1 << int(Qt::KeypadModifier)
                              << "1"
                              << "1" << false;
    QTest::newRow("Ctrl+Shift+R") << true << int(Qt::Key_R) << xkbR
                                  << int(Qt::ControlModifier | Qt::ShiftModifier) << "\x12"
                                  << "Ctrl+Shift+R" << false;
}

void TestSettingsSupport::recorderWithKeyEvents()
{
    QFETCH(bool, requiresModifier);
    QFETCH(int, qtKey);
    QFETCH(quint32, scanCode);
    QFETCH(int, qtModifiers);
    QFETCH(QString, text);
    QFETCH(QString, recorded);
    QFETCH(bool, stillRecording);

    // The recorder is never told about this window. It has to pick up the press on its way through
    // the application, which is why the event is sent to the window and not to the recorder.
    QWindow window;
    window.show();
    KeyRecorder recorder;
    recorder.setProperty("requiresModifier", requiresModifier);
    QSignalSpy spy(&recorder, &KeyRecorder::recorded);
    recorder.start();
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(qtModifiers), scanCode, 0, 0,
                    text);
    // sendEvent returns only after delivery, so the recorder's state can be checked at once
    // without running the event loop.
    QGuiApplication::sendEvent(&window, &press);
    QCOMPARE(recorder.recording(), stillRecording);
    QCOMPARE(spy.count(), recorded.isEmpty() ? 0 : 1);
    if (!recorded.isEmpty()) {
        QCOMPARE(recorder.lastRecorded(), recorded);
        // No bit outside the mask may be set. This is what catches the keypad flag in the "keypad
        // 1" row, where the name "1" alone would look right.
        QCOMPARE(recorder.lastShortcut().modifiers & ~ModifierFlag::mask, quint64(0));
    }
    // In these rows recording goes on only when a key was refused, so the two flags agree. Escape
    // ends the recording without a refusal. A lone Caps Lock would break this pairing and is
    // tested separately below.
    QCOMPARE(recorder.rejected(), stillRecording);
}

void TestSettingsSupport::recorderSwallowsKeys()
{
    // While recording nothing else sees a key press or a shortcut.
    struct Counter : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++presses;
            // Returning false lets the event through, so the counter watches without changing what
            // the window gets.
            return false;
        }
    } counter;
    QWindow window;
    // A filter on the window runs after those on the application, so the counter stays at zero
    // only if the recorder stops the event before it reaches the window.
    window.installEventFilter(&counter);
    window.show();
    KeyRecorder recorder;
    recorder.start();
    QKeyEvent caps(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, 66, 0, 0);
    QGuiApplication::sendEvent(&window, &caps);
    // Caps Lock alone is neither recorded nor refused.
    QVERIFY(recorder.recording());
    QVERIFY(!recorder.rejected());
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0, QStringLiteral("a"));
    QGuiApplication::sendEvent(&window, &a);
    QVERIFY(!recorder.recording());
    QCOMPARE(recorder.lastRecorded(), QStringLiteral("A"));
    // Covers both presses, the ignored Caps Lock and the recorded A: a key is swallowed even when
    // the recorder makes nothing of it.
    QCOMPARE(counter.presses, 0);
    // Afterwards keys go through again.
    QGuiApplication::sendEvent(&window, &a);
    // Exactly one, the press just sent. Recording ended by itself with the A, with no call to stop
    // it.
    QCOMPARE(counter.presses, 1);
}

void TestSettingsSupport::recorderReportsRecordingToTheBridge()
{
    // The bridge is declared outside the block so that it outlives the recorder, whose destruction
    // is part of the test.
    SettingsBridge bridge;
    QSignalSpy spy(&bridge, &SettingsBridge::recordingChanged);
    {
        KeyRecorder recorder;
        // The bridge has to be set before recording starts here, since the next check expects it
        // to know of the recording at once.
        recorder.setBridge(&bridge);
        recorder.start();
        QVERIFY(bridge.recording());
        // The window closing ends every recording.
        bridge.stopRecording();
        QVERIFY(!recorder.recording());
        QVERIFY(!bridge.recording());
        recorder.start();
        QVERIFY(bridge.recording());
    }
    // A recorder that goes away while recording lets go.
    QVERIFY(!bridge.recording());
    // Two starts and two ends, one by stopRecording and one by the recorder's destruction, give
    // one signal each; a repeated signal without a change would raise the count.
    QCOMPARE(spy.count(), 4);
}

void TestSettingsSupport::windowPlacement_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("expected");
    // Left 1, top 21, right 1, bottom 1. The expected rectangles leave out the frame, so their
    // corner lies 1 to the right of and 21 below the frame's corner.
    const QMargins frame(1, 21, 1, 1);
    // On 1280 x 800 the framed window is 682 x 582. Across, (1280 - 682) / 2 + 1 gives 300. Down,
    // 21 more are kept free for the title bar shift: (800 - 582 - 21) / 2 is 98, and 98 + 21 gives
    // 119. On 960 x 540 the height left is 540 - 22 - 21 = 497, less than 560, so the window
    // shrinks to it.
    const QSize size(680, 560);
    // Room enough: centred, frame and all.
    QTest::newRow("1280x800") << QRect(0, 0, 1280, 800) << size << frame
                              << QRect(QPoint(300, 119), size);
    // 1920 x 1080 at scale 2 is 960 x 540: shorter than the window, so it is made shorter (with
    // room for a window manager that moves it down by its title bar) and its title bar starts at
    // the top of the screen.
    QTest::newRow("scale 2") << QRect(0, 0, 960, 540) << size << frame
                             << QRect(140, 21, 680, 540 - 22 - 21);
    // A panel along the top: the available area starts below it.
    QTest::newRow("top panel") << QRect(0, 32, 960, 508) << size << frame
                               << QRect(140, 32 + 21, 680, 508 - 22 - 21);
    // Too small even for the minimum: the minimum, from the top-left corner of the area.
    QTest::newRow("tiny") << QRect(0, 0, 600, 400) << size << frame << QRect(1, 21, 620, 420);
    // Not framed yet.
    QTest::newRow("unframed") << QRect(0, 0, 960, 540) << size << QMargins()
                              << QRect(140, 0, 680, 540);
    // On a second screen to the right.
    QTest::newRow("second screen")
        << QRect(1920, 0, 960, 540) << QSize(620, 420) << frame << QRect(1920 + 170, 59, 620, 420);
}

void TestSettingsSupport::windowPlacement()
{
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(QMargins, frame);
    QFETCH(QRect, expected);
    // The test passes the minimum in, so it need not create a window or a controller. The "tiny"
    // row pins it at 620 x 420, the numbers written out in the condition below; all of these have
    // to change together.
    const QRect placed = SettingsWindowController::placement(
        area, size, frame,
        QSize(SettingsWindowController::minimumWidth, SettingsWindowController::minimumHeight));
    QCOMPARE(placed, expected);
    // The frame around it lies in the area wherever the area can hold the minimum.
    const QRect outer = placed.marginsAdded(frame);
    // With this frame the area must be at least 622 x 442. The "tiny" area of 600 x 400 is not,
    // and there the window is allowed to stick out, so the check is skipped.
    if (area.width() >= 620 + frame.left() + frame.right() &&
        area.height() >= 420 + frame.top() + frame.bottom())
        QVERIFY2(area.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                      .arg(outer.x())
                                                      .arg(outer.y())
                                                      .arg(outer.width())
                                                      .arg(outer.height())));
}

// Supplies main with an application object, which the QWindow and the sent key events need, and
// runs the slots of the class.
QTEST_MAIN(TestSettingsSupport)
#include "tst_settingssupport.moc"

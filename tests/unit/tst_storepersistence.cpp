// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/snapshotcodec.h"
#include "prefs/userdefaults.h"
#include "store/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file, so callers that care
// which it was check in another way.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folder if needed and replaces the content. The file is closed on return, so its
// bytes are out before a Store reads it. A failed check leaves this helper alone and not the
// calling test, though the test still counts as failed.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Tells whether a save took place: replacing a file by renaming another over it gives a new inode,
// while a file left alone keeps its own. Gives 0 if there is no file.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Drops the file type and keeps the permission bits, so that the result can be compared with plain
// modes such as 0600. Gives 0 on failure, which none of the expected modes is.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// How other programs save: an editor rewriting the file in place (in two writes), a sync tool
// writing a copy and renaming it over the file.
void otherProgramWrites(const QString &path, const QByteArray &bytes, bool renameOver)
{
    // The copy lies in the same folder because rename() works only within one file system. It
    // swaps the file in one step and gives the path a new inode.
    if (renameOver) {
        const QString copy = QFileInfo(path).absolutePath() + QStringLiteral("/.sync-copy");
        writeAll(copy, bytes);
        QCOMPARE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()),
                 0);
        return;
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const qsizetype half = bytes.size() / 2;
    QCOMPARE(f.write(bytes.left(half)), half);
    // Without this the two halves could sit in the buffer and go out as one write.
    QVERIFY(f.flush());
    QCOMPARE(f.write(bytes.mid(half)), bytes.size() - half);
}

// Leaves the id as Space sets it. Tests that rename or delete by `first.spaces[0].id` or match
// records in a merge count on it being there and being different in each Space.
Space namedSpace(const QString &name, SpaceColor color = SpaceColor::blue)
{
    Space s;
    s.name = name;
    s.finderTag = name;
    s.color = color;
    return s;
}

QStringList namesOf(const QList<Space> &spaces)
{
    QStringList names;
    for (const Space &s : spaces)
        names.append(s.name);
    return names;
}

// Lists names, not paths, of the versions kept next to the file: for "conflict" the pattern is
// "stowly.json.conflict-*".
QStringList keptBeside(const QString &file, const QString &kind)
{
    const QFileInfo info(file);
    return QDir(info.absolutePath())
        .entryList({info.fileName() + u'.' + kind + QStringLiteral("-*")}, QDir::Files);
}

// Has no ids and is not laid out as encode() would do it, so a store that loads it has something
// to write. The same index gives the same bytes, so the result can also be compared with the file
// later.
QByteArray threeSpaces(qint64 activeIndex)
{
    return R"({"activeIndex": )" + QByteArray::number(activeIndex) +
           R"(, "spaces": [{"name": "A", "color": "red"}, {"name": "B", "color": "red"},
                          {"name": "C", "color": "red"}]})";
}

} // namespace

// Drives a real Store against files in a temporary home. Most tests write a file, build a Store on
// it, act as another program or as the user, then look at the bytes, inode, mode and neighbours of
// the file. Expected log lines are announced before the call that causes them, and Qt Test fails a
// test whose announced line never comes.
class TestStorePersistence : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // The path Store has to work out from the environment that init() sets;
    // filePathFollowsXdgDataHome() checks that the two agree.
    QString m_file;

private Q_SLOTS:
    // Qt Test runs this before each test and each row, so they all start without files from the
    // one before.
    void init()
    {
        QVERIFY(m_home.isValid());
        // Empties the home by removing and making it again under the same path.
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
        // Must be set before a Store or the preferences are used, because they find their files
        // through it. Otherwise a test would work on the files of whoever runs it.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
        m_file = m_home.path() + QStringLiteral("/data/Stowly/stowly.json");
    }

    void filePathFollowsXdgDataHome() { QCOMPARE(Store::defaultFilePath(), m_file); }

    void missingFileGivesTheSeedAndWritesNothing()
    {
        Store store(nullptr);
        QCOMPARE(store.spaces().size(), 1);
        const Space &seed = store.spaces().first();
        QCOMPARE(seed.name, QStringLiteral("Default"));
        QCOMPARE(seed.finderTag, QStringLiteral("Default"));
        QCOMPARE(seed.color, SpaceColor::blue);
        QCOMPARE(seed.appearanceOpacity, 0.55);
        QVERIFY(seed.resources.isEmpty());
        QCOMPARE(store.activeIndex(), 0);
        // Starting up alone leaves no file behind; the seed exists in memory until a save.
        QVERIFY(!QFileInfo::exists(m_file));
    }

    void activeIndexIsClamped_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("loaded");
        // With three Spaces the last index is 2, so 7 becomes 2 and -1 becomes 0. The one in range
        // shows that a valid index is not touched.
        QTest::newRow("past the end") << qint64(7) << 2;
        QTest::newRow("negative") << qint64(-1) << 0;
        QTest::newRow("in range") << qint64(1) << 1;
    }

    void activeIndexIsClamped()
    {
        QFETCH(qint64, stored);
        QFETCH(int, loaded);
        writeAll(m_file, threeSpaces(stored));
        Store store(nullptr);
        QCOMPARE(store.spaces().size(), 3);
        QCOMPARE(store.spaces().at(1).name, QStringLiteral("B"));
        QCOMPARE(store.activeIndex(), loaded);
    }

    void undecodableFilesStartFromTheSeed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{ this is not json");
        QTest::newRow("space without name")
            << QByteArray(R"({"activeIndex": 0, "spaces": [{"color": "red"}]})");
        // An empty file is not the same as a missing one: it is there, cannot be decoded, and so
        // is set aside like the others.
        QTest::newRow("empty file") << QByteArray();
    }

    // Nothing the user wrote is destroyed: the unreadable file is kept under another name
    // before the first save replaces it.
    void undecodableFilesStartFromTheSeed()
    {
        QFETCH(QByteArray, content);
        writeAll(m_file, content);
        Store store(nullptr);
        QCOMPARE(store.spaces().size(), 1);
        QCOMPARE(store.spaces().first().name, QStringLiteral("Default"));
        // Loading by itself leaves the file as it was; it is moved at the first save.
        QCOMPARE(readAll(m_file), content);

        // The name ends in a UTC time such as 20260101T000000Z.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral(
                                 "^Stowly: the spaces file could not be read; it was kept as .*"
                                 "stowly\\.json\\.unreadable-\\d{8}T\\d{6}Z$")));
        QVERIFY(store.saveNow());
        const QStringList kept = QDir(QFileInfo(m_file).absolutePath())
                                     .entryList({QStringLiteral("stowly.json.unreadable-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readAll(QFileInfo(m_file).absolutePath() + u'/' + kept.first()), content);
        QVERIFY(SnapshotCodec::decode(readAll(m_file)).has_value());

        // Only once: the next save simply replaces the file it wrote.
        QVERIFY(store.saveNow());
        // One file set aside is still one after the second save, so the store no longer takes the
        // file it wrote for an unreadable one.
        QCOMPARE(QDir(QFileInfo(m_file).absolutePath())
                     .entryList({QStringLiteral("stowly.json.unreadable-*")})
                     .size(),
                 1);
    }

    void specialFilesAreSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder") << "folder";
        QTest::newRow("oversized") << "oversized";
    }

    // Only a regular file of a sane size is read. A FIFO would hold the start in open(), and
    // /dev/zero would be read until memory ran out; each starts from the seed instead, and the
    // thing at the path is kept as it is under another name at the first save.
    void specialFilesAreSetAside()
    {
        QFETCH(QString, kind);
        // The POSIX calls below need the path as bytes in the file system's encoding.
        const QByteArray path = QFile::encodeName(m_file);
        QVERIFY(QDir().mkpath(QFileInfo(m_file).absolutePath()));
        if (kind == QLatin1String("fifo")) {
            // Opening a FIFO for reading waits until someone opens it for writing, and nobody does
            // so here.
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(m_file));
        } else {
            // Sparse: takes no room on disk.
            QFile big(m_file);
            QVERIFY(big.open(QIODevice::WriteOnly));
            // One MiB over the 64 MiB that neverWritesAFileItWouldRefuse() gives as the limit.
            QVERIFY(big.resize(qint64(65) * 1024 * 1024));
        }
        struct stat before {};
        // lstat() looks at the link itself. With stat() the row for /dev/zero would compare the
        // device with itself and show nothing about the link.
        QCOMPARE(::lstat(path.constData(), &before), 0);

        Store store(nullptr);
        QCOMPARE(store.spaces().size(), 1);
        QCOMPARE(store.spaces().first().name, QStringLiteral("Default"));

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^Stowly: the spaces file could not be read; it was "
                                            "kept as .*stowly\\.json\\.unreadable-.*$")));
        QVERIFY(store.saveNow());
        const QString folder = QFileInfo(m_file).absolutePath();
        // A plain listing leaves out FIFOs and links to devices; QDir::System adds them, and
        // AllEntries also covers the folder.
        const QStringList kept =
            QDir(folder).entryList({QStringLiteral("stowly.json.unreadable-*")},
                                   QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(kept.size(), 1);
        struct stat after {};
        QCOMPARE(::lstat(QFile::encodeName(folder + u'/' + kept.first()).constData(), &after), 0);
        // The same inode and mode mean that the thing was renamed, not copied or read.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QVERIFY(SnapshotCodec::decode(readAll(m_file)).has_value());
    }

    // A kill during a save leaves QSaveFile's temporary copy beside the file. The next start
    // removes it, keeps the file it would have replaced, and touches nothing else there.
    void saveLeftoversAreRemovedAtStart()
    {
        writeAll(m_file, threeSpaces(1));
        const QString folder = QFileInfo(m_file).absolutePath();
        Snapshot newer;
        // Differs from what the file holds, so a store that took in a leftover in place of the
        // file would show one Space called "Newer" and not the three.
        newer.spaces = {Space()};
        newer.spaces.first().name = QStringLiteral("Newer");
        const QByteArray copy = SnapshotCodec::encode(newer);
        // The names are the file's name plus six letters in mixed case, and the contents are a
        // complete save, one cut off after 5 bytes and one that got no bytes at all.
        const QStringList leftovers = {QStringLiteral("stowly.json.QxZkTa"),
                                       QStringLiteral("stowly.json.bAckup"),
                                       QStringLiteral("stowly.json.uvWXyz")};
        writeAll(folder + u'/' + leftovers[0], copy);
        writeAll(folder + u'/' + leftovers[1], copy.left(5));
        writeAll(folder + u'/' + leftovers[2], QByteArray());
        // Not Stowly's: names a person gives, another naming, other content.
        const QStringList others = {QStringLiteral("stowly.json.backup"),
                                    QStringLiteral("stowly.json.BACKUP"),
                                    QStringLiteral("stowly.json.Before"),
                                    QStringLiteral("stowly.json.aB3dEf"),
                                    QStringLiteral("stowly.json.QxZkTab"),
                                    QStringLiteral("stowly.json.PlNotE"),
                                    QStringLiteral("stowly.json.unreadable-20260101T000000Z")};
        // Index 5 is "PlNotE", the one that gets foreign content; reordering the list means
        // changing this index.
        for (const QString &name : others)
            writeAll(folder + u'/' + name, name == others[5] ? QByteArray("notes") : copy);

        for (const QString &name : leftovers)
            QTest::ignoreMessage(
                QtInfoMsg, qPrintable(QStringLiteral("Stowly: removed ") + folder + u'/' + name +
                                      QStringLiteral(", left over from an interrupted save")));
        Store store(nullptr);
        QCOMPARE(store.spaces().size(), 3);
        QCOMPARE(store.spaces().first().name, QStringLiteral("A"));
        QCOMPARE(readAll(m_file), threeSpaces(1));
        QStringList expected = others;
        expected.append(QStringLiteral("stowly.json"));
        expected.sort();
        // Compares the whole folder, so both a leftover that stayed and a file wrongly removed
        // would show. The expected names are sorted because the listing comes sorted by name.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    }

    void emptySpaceListIsTheSeedAndNeedsNoSettingAside()
    {
        // This decodes without error but gives no Space to show, so the seed is used. As nothing
        // in it is unreadable, the save may replace it without keeping a copy.
        writeAll(m_file, R"({"activeIndex": 0, "spaces": []})");
        Store store(nullptr);
        QCOMPARE(store.spaces().first().name, QStringLiteral("Default"));
        QVERIFY(store.saveNow());
        QVERIFY(QDir(QFileInfo(m_file).absolutePath())
                    .entryList({QStringLiteral("stowly.json.unreadable-*")})
                    .isEmpty());
    }

    void saveCreatesTheFolderAndLoadsBackEqual()
    {
        // Makes sure that the folder is created by the save and was not there before.
        QVERIFY(!QFileInfo::exists(QFileInfo(m_file).absolutePath()));
        Store store(nullptr);
        QVERIFY(store.saveNow());
        const auto snapshot = SnapshotCodec::decode(readAll(m_file));
        QVERIFY(snapshot.has_value());
        QCOMPARE(snapshot->spaces, store.spaces());

        Store reloaded(nullptr);
        // Compares whole Spaces, ids included, so an id given at the first start has to reach the
        // file and come back.
        QCOMPARE(reloaded.spaces(), store.spaces());
        QCOMPARE(reloaded.activeIndex(), store.activeIndex());
    }

    // A plain file where the folder must be: the save fails, says why, and keeps the state.
    void failedSaveLogsAndKeepsState()
    {
        const QString data = m_home.path() + QStringLiteral("/data");
        // Takes the place of the folder above Stowly's own, so that folder cannot be made.
        writeAll(data, "in the way");
        Store store(nullptr);
        const QList<Space> before = store.spaces();

        // Two texts are allowed because the system's message depends on which step fails first.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^Stowly: failed to save — .*(File exists|Not a "
                                            "directory)$")));
        QVERIFY(!store.saveNow());
        QCOMPARE(store.spaces(), before);

        // With the obstacle gone the same store can save, so the failed attempt did not mark its
        // Spaces as written.
        QVERIFY(QFile::remove(data));
        QVERIFY(store.saveNow());
        QCOMPARE(SnapshotCodec::decode(readAll(m_file))->spaces, before);
    }

    // Three requests 0.1 s apart give one write, 0.3 s after the last.
    void scheduledSavesAreDebounced()
    {
        Store store(nullptr);
        QElapsedTimer sinceLast;
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                QTest::qWait(100);
            store.scheduleSave();
            // Restarted at each request, so that it measures from the last one.
            sinceLast.start();
        }
        QVERIFY(!QFileInfo::exists(m_file));

        QSet<ino_t> versions;
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_file), 5000);
        // A timer that ran from the first request would fire after 300 ms, which is just 100 ms
        // after the third, and fail here. The wait above is long so that a slow machine does not
        // fail the test.
        QVERIFY2(sinceLast.elapsed() >= 300, "saved before the debounce delay");
        versions.insert(inodeOf(m_file));
        // Every save replaces the file, so a second write would show as a new inode.
        QTest::qWait(500);
        versions.insert(inodeOf(m_file));
        QCOMPARE(versions.size(), 1);
        QVERIFY(!store.isSavePending());
    }

    void saveNowCancelsThePendingSave()
    {
        Store store(nullptr);
        store.scheduleSave();
        QVERIFY(store.saveNow());
        // If the request stayed pending, the timer would later save a second time.
        QVERIFY(!store.isSavePending());
    }

    // --- writing only what changed ---------------------------------------------------------

    void closeThatChangedNothingWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("written");
        const Snapshot two{{namedSpace(QStringLiteral("A")), namedSpace(QStringLiteral("B"))}, 0};
        // The second value says whether a save right after loading has to write the file.
        QTest::newRow("as Stowly writes it") << SnapshotCodec::encode(two) << false;
        QTest::newRow("another layout, every id there")
            << SnapshotCodec::encode(two, SnapshotCodec::Layout::compact) << false;
        // The ids Stowly gave the records must reach the file, or a merge could not match them.
        QTest::newRow("without ids") << threeSpaces(0) << true;
        Snapshot repeated = two;
        // Two Spaces now share an id. The store has to tell them apart, and the new id counts as
        // an unsaved change.
        repeated.spaces.append(repeated.spaces.first());
        QTest::newRow("an id repeated") << SnapshotCodec::encode(repeated) << true;
    }

    void closeThatChangedNothingWritesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, written);
        writeAll(m_file, content);
        // Taken before the store exists, so that a write at any point from loading on would show
        // as a new inode.
        const ino_t first = inodeOf(m_file);
        Store store(nullptr);
        QCOMPARE(store.hasUnsavedChanges(), written);
        QVERIFY(store.saveNow());
        // Checked in both directions: the rows that expect a write must get a new inode, and the
        // others must keep both inode and bytes.
        QCOMPARE(inodeOf(m_file) != first, written);
        QCOMPARE(readAll(m_file) == content, !written);

        // Now the file holds the Spaces, ids and all: saving again writes nothing.
        const ino_t second = inodeOf(m_file);
        QVERIFY(!store.hasUnsavedChanges());
        QVERIFY(store.saveNow());
        QCOMPARE(inodeOf(m_file), second);

        // A real change is written.
        store.switchTo(1);
        QVERIFY(store.hasUnsavedChanges());
        QVERIFY(store.saveNow());
        QVERIFY(inodeOf(m_file) != second);
        Store reloaded(nullptr);
        QCOMPARE(reloaded.spaces(), store.spaces());
        QCOMPARE(reloaded.activeIndex(), 1);
    }

    // The spaces file and the preferences list the user's files and sites: new ones are the
    // user's alone; a mode the user gave an existing one stays.
    void filesOnDiskAreTheUsersAlone()
    {
        // With this mask a new file would usually get mode 0644, so finding 0600 shows that the
        // mode was set on purpose. The mask belongs to the whole process, and the guard below puts
        // it back even when a check returns early.
        const mode_t previousMask = ::umask(022);
        const auto restore = qScopeGuard([previousMask] { ::umask(previousMask); });
        const QString prefs = QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                        QStringLiteral("Stowly"), QStringLiteral("Stowly"))
                                  .fileName();
        // Stops before anything is written if the preferences would land outside the temporary
        // home.
        QVERIFY(prefs.startsWith(m_home.path()));

        Store store(nullptr);
        QVERIFY(store.saveNow());
        QCOMPARE(modeOf(m_file), mode_t(0600));
        // The mode is read straight afterwards, so setValue() has to have the file on disk by the
        // time it returns.
        UserDefaults::setValue(QStringLiteral("probe"), 1);
        QCOMPARE(modeOf(prefs), mode_t(0600));

        // Adds read access for the group, turning 0600 into 0640, the mode expected after the next
        // writes.
        QVERIFY(
            QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(
            QFile::setPermissions(prefs, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // A save without a change writes nothing, and then the mode would prove nothing. The new
        // Space forces a write.
        store.addSpace(QStringLiteral("Two"));
        QVERIFY(store.saveNow());
        UserDefaults::setValue(QStringLiteral("probe"), 2);
        // Shows that both files really were written again before their modes are looked at.
        QCOMPARE(SnapshotCodec::decode(readAll(m_file))->spaces.size(), 2);
        QCOMPARE(UserDefaults::value(QStringLiteral("probe")).toInt(), 2);
        QCOMPARE(modeOf(m_file), mode_t(0640));
        QCOMPARE(modeOf(prefs), mode_t(0640));
    }

    // Stowly reads files up to 64 MiB. A compact file just under that, which would be larger
    // pretty-printed, is written compact; Spaces that would be larger even so are not written at
    // all: the file stays as it was and the user is told.
    void neverWritesAFileItWouldRefuse()
    {
        // 67108864 bytes, the number that the message further down has to name.
        constexpr qint64 limit = 64 * 1024 * 1024;
        Resource link;
        link.kind = ResourceKind::link;
        link.name = QStringLiteral("x");
        // 1620 characters per value, so that the file gets near the limit with fewer than 42,000
        // resources.
        link.value = QStringLiteral("https://example.com/") + QString(1600, u'a');
        Space big = namedSpace(QStringLiteral("Big"));
        const qsizetype empty =
            SnapshotCodec::encode(Snapshot{{big}, 0}, SnapshotCodec::Layout::compact).size();
        big.resources = {link};
        // The size one resource adds, found as the difference between a Space with one and a Space
        // with none. The 1 stands for the comma between two resources.
        const qsizetype each =
            SnapshotCodec::encode(Snapshot{{big}, 0}, SnapshotCodec::Layout::compact).size() -
            empty + 1;
        // Leaves 256 KiB free for the second Space and the rest of the file. That is less than
        // indentation would add over all the resources, so the compact form fits and the indented
        // one does not.
        const qsizetype count = (limit - empty - 256 * 1024) / each;
        big.resources.clear();
        big.resources.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            // Every resource needs its own id, or the store would find repeated ones and change
            // them on loading.
            link.id = QUuid::createUuid();
            big.resources.append(link);
        }
        Snapshot snapshot{{big, namedSpace(QStringLiteral("Other"))}, 0};
        // Lets go of this copy of the list, and resetting `snapshot` below drops the other, so
        // that the records are not held twice while the store loads them.
        big = Space();
        {
            const QByteArray compact =
                SnapshotCodec::encode(snapshot, SnapshotCodec::Layout::compact);
            QVERIFY(compact.size() <= limit);
            writeAll(m_file, compact);
        }
        snapshot = Snapshot();

        Store store(nullptr);
        QCOMPARE(store.spaces().first().resources.size(), count);
        // The file is already in the compact form with every id, so without a change there would
        // be nothing to write.
        store.switchTo(1);
        // Said only when the indented form is over the limit.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^Stowly: the spaces file is written without "
                                            "indentation; indented it would take \\d+ bytes")));
        QVERIFY(store.saveNow());
        QVERIFY(QFileInfo(m_file).size() <= limit);
        {
            Store reloaded(nullptr);
            QCOMPARE(reloaded.spaces(), store.spaces());
            QCOMPARE(reloaded.activeIndex(), 1);
        }

        Resource grown = store.spaces().first().resources.first();
        // Another 1 MiB is more than the 256 KiB left free, so now even the compact form is too
        // large.
        grown.value += QString(1024 * 1024, u'b');
        store.update(grown);
        const ino_t before = inodeOf(m_file);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^Stowly: failed to save — the Spaces take \\d+ "
                                            "bytes, more than the 67108864 Stowly reads back")));
        QVERIFY(!store.saveNow());
        // The same inode means that the last good file is still in place and was not replaced by a
        // partial one.
        QCOMPARE(inodeOf(m_file), before);
        QCOMPARE(store.toast(), QStringLiteral("Could not save — too many resources"));
    }

    // --- other writers ----------------------------------------------------------------------

    void otherWritersAreTakenIn_data()
    {
        QTest::addColumn<bool>("renameOver");
        QTest::newRow("editor writing in place") << false;
        QTest::newRow("sync tool renaming over") << true;
    }

    // Stowly has nothing of its own to save: the file's version replaces its Spaces, as the
    // watcher notices, and stays on disk exactly as the other program wrote it.
    void otherWritersAreTakenIn()
    {
        QFETCH(bool, renameOver);
        const Snapshot first{{namedSpace(QStringLiteral("A")), namedSpace(QStringLiteral("B"))}, 0};
        writeAll(m_file, SnapshotCodec::encode(first));
        Store store(nullptr);

        Snapshot theirs = first;
        theirs.spaces[1].name = theirs.spaces[1].finderTag = QStringLiteral("Renamed");
        theirs.spaces.append(namedSpace(QStringLiteral("C")));
        theirs.activeIndex = 2;
        // In the compact layout, so that a store which rewrote the file in its usual indented form
        // would fail the comparison of bytes below.
        const QByteArray bytes = SnapshotCodec::encode(theirs, SnapshotCodec::Layout::compact);
        QTest::ignoreMessage(QtInfoMsg,
                             "Stowly: took in the spaces file as another program changed it");
        otherProgramWrites(m_file, bytes, renameOver);
        // Runs the event loop while it waits, which the store needs in order to hear from its
        // watcher.
        QTRY_COMPARE_WITH_TIMEOUT(store.spaces(), theirs.spaces, 10000);
        QCOMPARE(store.activeIndex(), 2);
        // Succeeds without writing, because what the store holds is what the file holds.
        QVERIFY(store.saveNow());
        QCOMPARE(readAll(m_file), bytes);

        // Stowly's own saves are no news to it.
        QSignalSpy changed(&store, &Store::spacesChanged);
        store.addSpace(QStringLiteral("D"));
        QVERIFY(store.saveNow());
        store.takeInFileChanges();
        // The one signal comes from addSpace(). A second would mean that the store took its own
        // save for another program's.
        QCOMPARE(changed.size(), 1);
    }

    // Both sides changed: merged by id. The same field changed on both sides takes the file's
    // value, and Stowly's version is kept beside the file; the user is told where.
    void bothChangedAreMergedAndTheLoserKept()
    {
        const Snapshot first{{namedSpace(QStringLiteral("A")), namedSpace(QStringLiteral("B"))}, 0};
        writeAll(m_file, SnapshotCodec::encode(first));
        Store store(nullptr);
        // The Space can be named by the id from `first`, because the file carries it and loading
        // keeps it.
        store.renameSpace(first.spaces[0].id, QStringLiteral("Mine"));
        store.addSpace(QStringLiteral("Ours"));

        Snapshot theirs = first;
        theirs.spaces[0].name = theirs.spaces[0].finderTag = QStringLiteral("Theirs");
        theirs.spaces.append(namedSpace(QStringLiteral("C")));
        otherProgramWrites(m_file, SnapshotCodec::encode(theirs), true);
        QTest::ignoreMessage(QtInfoMsg, "Stowly: merged the spaces file, changed by another "
                                        "program, with Stowly's own changes");
        // The count is 1 because a renaming, which changes name and tag together, is one change.
        // The added Spaces C and Ours do not conflict.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral(
                                 "^Stowly: 1 of Stowly's changes gave way to the other program's; "
                                 "Stowly's version was kept as .*/stowly\\.json\\.conflict-"
                                 "\\d{8}T\\d{6}Z$")));
        // Called directly, so that the test need not wait for the watcher.
        store.takeInFileChanges();
        // The file's order comes first and Stowly's own addition follows.
        QCOMPARE(namesOf(store.spaces()), QStringList({"Theirs", "B", "C", "Ours"}));
        QVERIFY2(store.toast().startsWith(
                     QStringLiteral("Conflicting changes kept in stowly.json.conflict-")),
                 qPrintable(store.toast()));
        const QStringList kept = keptBeside(m_file, QStringLiteral("conflict"));
        QCOMPARE(kept.size(), 1);
        const QString keptPath = QFileInfo(m_file).absolutePath() + u'/' + kept.first();
        // The kept file holds Stowly's state from before the merge, so the name that gave way can
        // still be found in it and C does not appear.
        QCOMPARE(namesOf(SnapshotCodec::decode(readAll(keptPath))->spaces),
                 QStringList({"Mine", "B", "Ours"}));
        // The kept version lists the same private things as the spaces file and gets the same
        // mode.
        QCOMPARE(modeOf(keptPath), mode_t(0600));

        // The merged result exists only in memory at this point and still has to reach the file.
        QVERIFY(store.isSavePending());
        QVERIFY(store.saveNow());
        QCOMPARE(SnapshotCodec::decode(readAll(m_file))->spaces, store.spaces());
    }

    // Stowly removed a Space the other program changed: the removal stands, and the other
    // program's version is moved aside before Stowly's save replaces it.
    void theirEditOfWhatStowlyRemovedIsKeptAside()
    {
        const Snapshot first{{namedSpace(QStringLiteral("A")), namedSpace(QStringLiteral("B"))}, 0};
        writeAll(m_file, SnapshotCodec::encode(first));
        Store store(nullptr);
        store.deleteSpace(first.spaces[1].id);

        Snapshot theirs = first;
        // Any change to the Space that Stowly deleted will do; without one the removal would
        // simply stand and nothing would have to be kept.
        theirs.spaces[1].color = SpaceColor::red;
        const QByteArray bytes = SnapshotCodec::encode(theirs);
        otherProgramWrites(m_file, bytes, false);
        QTest::ignoreMessage(QtInfoMsg, "Stowly: merged the spaces file, changed by another "
                                        "program, with Stowly's own changes");
        store.takeInFileChanges();
        QCOMPARE(namesOf(store.spaces()), QStringList({"A"}));
        // Nothing needs keeping yet: the other program's version is still the spaces file itself.
        // It would be lost at the save, which is why it is moved there.
        QVERIFY(keptBeside(m_file, QStringLiteral("conflict")).isEmpty());

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^Stowly: changes another program made to the spaces "
                                            "file gave way to Stowly's removals; it was kept as "
                                            ".*/stowly\\.json\\.conflict-\\d{8}T\\d{6}Z$")));
        QVERIFY(store.saveNow());
        const QStringList kept = keptBeside(m_file, QStringLiteral("conflict"));
        QCOMPARE(kept.size(), 1);
        // Byte for byte what the other program wrote, not a version decoded and written anew.
        QCOMPARE(readAll(QFileInfo(m_file).absolutePath() + u'/' + kept.first()), bytes);
        QCOMPARE(store.toast(), QStringLiteral("Conflicting changes kept in ") + kept.first());
        QCOMPARE(namesOf(SnapshotCodec::decode(readAll(m_file))->spaces), QStringList({"A"}));
    }

    // A version Stowly cannot read is never overwritten unseen: Stowly keeps its Spaces, and
    // its next save moves that version aside and says where it went, at once and again when
    // the panel next shows.
    void unreadableChangeIsSetAsideAtTheNextSave()
    {
        writeAll(m_file, threeSpaces(0));
        Store store(nullptr);
        // The file has no ids, so the store starts with something to write. Saving first clears
        // that, and hasUnsavedChanges() below can then be true only because of the unreadable
        // file.
        QVERIFY(store.saveNow());
        const QList<Space> before = store.spaces();

        QTest::ignoreMessage(QtInfoMsg, "Stowly: another program left the spaces file in a form "
                                        "Stowly cannot read; Stowly keeps its Spaces and sets "
                                        "that file aside before it saves again");
        otherProgramWrites(m_file, "{ \"spaces\": [ half an edit", false);
        store.takeInFileChanges();
        QCOMPARE(store.spaces(), before);
        // The Spaces did not change, but the file no longer holds them, so the next save must not
        // be skipped.
        QVERIFY(store.hasUnsavedChanges());

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^Stowly: the spaces file could not be read; it was "
                                            "kept as .*stowly\\.json\\.unreadable-.*$")));
        QVERIFY(store.saveNow());
        const QStringList kept = keptBeside(m_file, QStringLiteral("unreadable"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readAll(QFileInfo(m_file).absolutePath() + u'/' + kept.first()),
                 QByteArray("{ \"spaces\": [ half an edit"));
        const QString told =
            QStringLiteral("Could not read the spaces file — kept it as ") + kept.first();
        QCOMPARE(store.toast(), told);
        QCOMPARE(SnapshotCodec::decode(readAll(m_file))->spaces, before);

        // The message goes away by itself after a while. Waiting for that shows that
        // prepareForShow() brings it back and that it was not just still there.
        QTRY_VERIFY_WITH_TIMEOUT(store.toast().isNull(), 10000);
        store.prepareForShow();
        QCOMPARE(store.toast(), told);
    }

    void removedFileIsWrittenAgainAtTheNextSave()
    {
        writeAll(m_file, threeSpaces(1));
        Store store(nullptr);
        QVERIFY(QFile::remove(m_file));
        QTest::ignoreMessage(QtInfoMsg, "Stowly: the spaces file was removed by another program; "
                                        "the next save writes it again");
        store.takeInFileChanges();
        // A vanished file is not read as "no Spaces"; the store keeps what it has.
        QCOMPARE(store.spaces().size(), 3);
        // Nothing was edited, yet the save has to write, because there is no file left that
        // matches the Spaces.
        QVERIFY(store.saveNow());
        QCOMPARE(SnapshotCodec::decode(readAll(m_file))->spaces, store.spaces());
    }

    void settersNotifyOnlyOnRealChange()
    {
        Store store(nullptr);
        QSignalSpy query(&store, &Store::queryChanged);
        QSignalSpy editing(&store, &Store::editingResourceIDChanged);
        store.setQuery(QStringLiteral("rep"));
        store.setQuery(QStringLiteral("rep"));
        // Setting the same text again is no change and sends no signal.
        QCOMPARE(query.size(), 1);
        const QUuid id = QUuid::createUuid();
        store.setEditingResourceID(id);
        store.setEditingResourceID(id);
        store.setEditingResourceID(QUuid());
        // One signal for setting the id and one for clearing it; a null id is a change like any
        // other, and the repeated id in between sends none.
        QCOMPARE(editing.size(), 2);
    }
};

// Runs on QCoreApplication, whose event loop is enough for the timers and the file watcher tested
// here.
QTEST_GUILESS_MAIN(TestStorePersistence)
#include "tst_storepersistence.moc"

#include "model/snapshotcodec.h"
#include "store/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray threeSpaces(qint64 activeIndex)
{
    return R"({"activeIndex": )" + QByteArray::number(activeIndex) +
           R"(, "spaces": [{"name": "A", "color": "red"}, {"name": "B", "color": "red"},
                          {"name": "C", "color": "red"}]})";
}

} // namespace

class TestStorePersistence : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_file;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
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
        QVERIFY(!QFileInfo::exists(m_file));
    }

    void activeIndexIsClamped_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("loaded");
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
        QCOMPARE(readAll(m_file), content);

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
        const QByteArray path = QFile::encodeName(m_file);
        QVERIFY(QDir().mkpath(QFileInfo(m_file).absolutePath()));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(m_file));
        } else {
            // Sparse: takes no room on disk.
            QFile big(m_file);
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(qint64(65) * 1024 * 1024));
        }
        struct stat before {};
        QCOMPARE(::lstat(path.constData(), &before), 0);

        Store store(nullptr);
        QCOMPARE(store.spaces().size(), 1);
        QCOMPARE(store.spaces().first().name, QStringLiteral("Default"));

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^Stowly: the spaces file could not be read; it was "
                                            "kept as .*stowly\\.json\\.unreadable-.*$")));
        QVERIFY(store.saveNow());
        const QString folder = QFileInfo(m_file).absolutePath();
        const QStringList kept =
            QDir(folder).entryList({QStringLiteral("stowly.json.unreadable-*")},
                                   QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(kept.size(), 1);
        struct stat after {};
        QCOMPARE(::lstat(QFile::encodeName(folder + u'/' + kept.first()).constData(), &after), 0);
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
        newer.spaces = {Space()};
        newer.spaces.first().name = QStringLiteral("Newer");
        const QByteArray copy = SnapshotCodec::encode(newer);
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
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    }

    void emptySpaceListIsTheSeedAndNeedsNoSettingAside()
    {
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
        QVERIFY(!QFileInfo::exists(QFileInfo(m_file).absolutePath()));
        Store store(nullptr);
        QVERIFY(store.saveNow());
        const auto snapshot = SnapshotCodec::decode(readAll(m_file));
        QVERIFY(snapshot.has_value());
        QCOMPARE(snapshot->spaces, store.spaces());

        Store reloaded(nullptr);
        QCOMPARE(reloaded.spaces(), store.spaces());
        QCOMPARE(reloaded.activeIndex(), store.activeIndex());
    }

    // A plain file where the folder must be: the save fails, says why, and keeps the state.
    void failedSaveLogsAndKeepsState()
    {
        const QString data = m_home.path() + QStringLiteral("/data");
        writeAll(data, "in the way");
        Store store(nullptr);
        const QList<Space> before = store.spaces();

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^Stowly: failed to save — .*(File exists|Not a "
                                            "directory)$")));
        QVERIFY(!store.saveNow());
        QCOMPARE(store.spaces(), before);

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
            sinceLast.start();
        }
        QVERIFY(!QFileInfo::exists(m_file));

        QSet<ino_t> versions;
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_file), 5000);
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
        QVERIFY(!store.isSavePending());
    }

    void settersNotifyOnlyOnRealChange()
    {
        Store store(nullptr);
        QSignalSpy query(&store, &Store::queryChanged);
        QSignalSpy editing(&store, &Store::editingResourceIDChanged);
        store.setQuery(QStringLiteral("rep"));
        store.setQuery(QStringLiteral("rep"));
        QCOMPARE(query.size(), 1);
        const QUuid id = QUuid::createUuid();
        store.setEditingResourceID(id);
        store.setEditingResourceID(id);
        store.setEditingResourceID(QUuid());
        QCOMPARE(editing.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestStorePersistence)
#include "tst_storepersistence.moc"

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/snapshotcodec.h"
#include "prefs/userdefaults.h"
#include "store/store.h"
#include "tags/tagmonitor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Counts the times a file is replaced by a rename, as an atomic save does.
class SaveCounter {
public:
    // Watches the folder instead of the file, because a rename puts a new inode under the name and
    // a watch on the old inode would miss the next save. IN_MOVED_TO reports names arriving in the
    // folder, which must already exist.
    SaveCounter(const QString &file)
        : m_name(QFile::encodeName(QFileInfo(file).fileName())),
          m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                            IN_MOVED_TO);
    }
    ~SaveCounter() { ::close(m_fd); }

    // Drains the queued events and returns the total since construction, not since the last call;
    // that is why the first test expects 1 and later 2.
    int count()
    {
        // Room for one event with the longest possible name: read() fails when the next event does
        // not fit. The alignment makes the cast below valid.
        alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
        ssize_t size;
        // The descriptor is non-blocking, so an empty queue gives -1 and ends the loop instead of
        // hanging the test.
        while ((size = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // An event without a name has len 0 and no name bytes to compare. The comparison
                // stops at the first null, so the padding after the name does not matter.
                if (event->len && m_name == event->name)
                    ++m_count;
                // Events vary in size: len covers the name with its padding, so this lands on the
                // next header.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    QByteArray m_name;
    int m_fd;
    int m_count = 0;
};

} // namespace

// The tests share one temporary home and one spaces file. Each test overwrites that file before it
// builds its own Store, so the Space left by an earlier test does not carry over.
class TestTagMonitorStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    // Qt Test runs this once before the test functions, so the paths they look up resolve inside
    // the temporary home.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_DATA_HOME",
                QFile::encodeName(m_home.path() + QStringLiteral("/.local/share")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/.config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/.cache")));
    }

    // Another program tags a file in the home folder; the Space of that tag takes it in,
    // marked as coming from the tag, and the spaces file is written once. Taking the tag off
    // takes it out again.
    void taggingElsewhereFillsTheSpace()
    {
        const QString plan = m_home.path() + QStringLiteral("/Documents/plan.pdf");
        QVERIFY(QDir().mkpath(QFileInfo(plan).absolutePath()));
        QFile file(plan);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const QString spacesFile = Store::defaultFilePath();
        // Checked before anything is written, so a path outside the temporary home stops the test
        // before it can overwrite real data.
        QVERIFY(spacesFile.startsWith(m_home.path() + QStringLiteral("/.local/share/")));
        QVERIFY(QDir().mkpath(QFileInfo(spacesFile).absolutePath()));
        Space work;
        work.name = work.finderTag = QStringLiteral("Work");
        QFile out(spacesFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(SnapshotCodec::encode(Snapshot{{work}, 0}));
        out.close();
        UserDefaults::setFlag(QStringLiteral("didAssignSpaceColors"), true);

        Store store(nullptr);
        SaveCounter saves(spacesFile);
        int deliveries = 0;
        // Wired as the application wires them.
        FinderTagMonitor::Options options;
        // The callback holds a reference to the store, so the store is declared before the monitor
        // and is destroyed after it.
        options.onDelivery = [&store](const FinderTagMap &map, const FinderTagChanges &changes) {
            store.syncFinderTaggedFiles(map, changes);
        };
        FinderTagMonitor monitor(options);
        connect(&monitor, &FinderTagMonitor::tagsChanged, this, [&deliveries] { ++deliveries; });
        // Waits for the first delivery while the file is still untagged, so the tagging below
        // happens with the monitor already running.
        QTRY_COMPARE_WITH_TIMEOUT(deliveries, 1, 10000);
        QVERIFY(store.spaces().first().resources.isEmpty());

        // The value is "work" while the Space's tag is "Work": the match has to ignore case. An
        // exit code other than 0, also when setfattr cannot be started, fails the test here.
        QCOMPARE(QProcess::execute(QStringLiteral("setfattr"),
                                   {"-n", "user.xdg.tags", "-v", "work", plan}),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(store.spaces().first().resources.size(), 1, 10000);
        const Resource added = store.spaces().first().resources.first();
        QCOMPARE(added.kind, ResourceKind::file);
        QCOMPARE(added.name, QStringLiteral("plan.pdf"));
        QCOMPARE(added.value, plan);
        QVERIFY(added.fromFinderTag);

        // The entry shows up in memory before the file is written, so the saves are counted only
        // once none is pending.
        QTRY_VERIFY_WITH_TIMEOUT(!store.isSavePending(), 10000);
        QCOMPARE(saves.count(), 1);
        QFile saved(spacesFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const std::optional<Snapshot> snapshot = SnapshotCodec::decode(saved.readAll());
        QVERIFY(snapshot);
        QCOMPARE(snapshot->spaces.first().resources, QList<Resource>{added});

        QCOMPARE(QProcess::execute(QStringLiteral("setfattr"), {"-x", "user.xdg.tags", plan}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(store.spaces().first().resources.isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!store.isSavePending(), 10000);
        // The total is cumulative: one save for adding the entry and one for removing it.
        QCOMPARE(saves.count(), 2);
    }

    // A tagged file renamed, moved to another folder, or carried along with its folder keeps its
    // entry: the same id, label and position.
    void aFileThatMovesKeepsItsEntry()
    {
        const QString base = m_home.path() + QStringLiteral("/Moves");
        const QString report = base + QStringLiteral("/report.pdf");
        const QString notes = base + QStringLiteral("/notes.txt");
        const QString last = base + QStringLiteral("/zz.txt");
        for (const QString &path : {report, notes, last}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QCOMPARE(QProcess::execute(QStringLiteral("setfattr"),
                                       {"-n", "user.xdg.tags", "-v", "Moves", path}),
                     0);
        }
        Space moves;
        moves.name = moves.finderTag = QStringLiteral("Moves");
        // The entries are stored beforehand as tag-made ones, in a known order, so the test can
        // tell a kept entry from one removed and added again.
        for (const QString &path : {report, notes, last}) {
            Resource r = Resource::from(QUrl::fromLocalFile(path));
            r.fromFinderTag = true;
            moves.resources.append(r);
        }
        // A label unlike the file name shows later whether a rename overwrites what the user
        // typed.
        moves.resources[0].name = QStringLiteral("Quarterly report");
        const QString spacesFile = Store::defaultFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(spacesFile).absolutePath()));
        QFile out(spacesFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(SnapshotCodec::encode(Snapshot{{moves}, 0}));
        out.close();
        UserDefaults::setFlag(QStringLiteral("didAssignSpaceColors"), true);

        Store store(nullptr);
        int deliveries = 0;
        FinderTagMonitor::Options options;
        options.onDelivery = [&](const FinderTagMap &map, const FinderTagChanges &changes) {
            ++deliveries;
            store.syncFinderTaggedFiles(map, changes);
        };
        FinderTagMonitor monitor(options);
        QTRY_COMPARE_WITH_TIMEOUT(deliveries, 1, 10000);
        // A copy of the list from before the moves; later changes in the store do not alter it, so
        // its ids can serve as the reference.
        const QList<Resource> before = store.spaces().first().resources;
        // True once no file work is pending and the paths match in number and order, so an entry
        // that moved to the end of the list fails too.
        const auto settled = [&](const QStringList &values) {
            QStringList now;
            for (const Resource &r : store.spaces().first().resources)
                now.append(r.value);
            return !store.isFileWorkPending() && now == values;
        };

        // Renamed in its folder, then moved into a new folder, then that folder renamed.
        const QString renamed = base + QStringLiteral("/report-final.pdf");
        QVERIFY(QFile::rename(report, renamed));
        // Each step is waited for before the next one, so the moves are not merged into a single
        // change.
        QTRY_VERIFY_WITH_TIMEOUT(settled({renamed, notes, last}), 10000);
        QVERIFY(QDir().mkpath(base + QStringLiteral("/Archive")));
        const QString filed = base + QStringLiteral("/Archive/notes.txt");
        QVERIFY(QFile::rename(notes, filed));
        QTRY_VERIFY_WITH_TIMEOUT(settled({renamed, filed, last}), 10000);
        // Only the folder is renamed here; the path of notes.txt changes without any rename of the
        // file itself.
        QVERIFY(QDir().rename(base + QStringLiteral("/Archive"), base + QStringLiteral("/Old")));
        const QString refiled = base + QStringLiteral("/Old/notes.txt");
        QTRY_VERIFY_WITH_TIMEOUT(settled({renamed, refiled, last}), 10000);

        const QList<Resource> after = store.spaces().first().resources;
        // Indexing is in range: the last wait established that the list still has its three
        // entries.
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(after.at(i).id, before.at(i).id);
        // The file is now report-final.pdf, yet the label set before the store was built stays.
        QCOMPARE(after.at(0).name, QStringLiteral("Quarterly report")); // the user's label
        QCOMPARE(after.at(1).name, QStringLiteral("notes.txt"));
        QVERIFY(after.at(0).fromFinderTag && after.at(1).fromFinderTag);
    }
};

// Runs under a QCoreApplication, which provides the event loop the waits rely on without needing a
// display.
QTEST_GUILESS_MAIN(TestTagMonitorStore)
#include "tst_tagmonitorstore.moc"

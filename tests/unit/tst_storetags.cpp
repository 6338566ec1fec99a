// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "hungmount.h"
#include "storetestsupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace StoreTest;

namespace {

using TagMap = QHash<QString, QSet<QString>>;

// Delivers a map as the monitor does, and waits for the files to be read.
void sync(Store &store, const TagMap &map, const FinderTagChanges &changes = {})
{
    store.syncFinderTaggedFiles(map, changes);
    QVERIFY(settle(&store));
}

// A file system mounted over a folder for the test's life.
class Mount {
public:
    Mount(const QString &folder, const char *type, const char *options = nullptr)
        : m_folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        m_ok = ::mount("none", m_folder.constData(), type, 0, options) == 0;
        if (!m_ok)
            qWarning("mount %s: %s", type, std::strerror(errno));
    }
    ~Mount() { unmount(); }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;
    bool ok() const { return m_ok; }
    bool remountReadOnly()
    {
        return ::mount("none", m_folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    void unmount()
    {
        if (m_ok)
            ::umount2(m_folder.constData(), MNT_DETACH);
        m_ok = false;
    }

private:
    QByteArray m_folder;
    bool m_ok = false;
};

} // namespace

class TestStoreTags : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aNewlyTaggedFileJoinsItsSpace_data()
    {
        QTest::addColumn<QByteArray>("tags");
        QTest::newRow("same spelling") << QByteArray("Work");
        QTest::newRow("lower case") << QByteArray("Red,work");
    }

    void aNewlyTaggedFileJoinsItsSpace()
    {
        QFETCH(QByteArray, tags);
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("Work"))});
        const QString plan = fx.makeFile(QStringLiteral("Documents/plan.pdf"), tags);

        sync(*store, {{QStringLiteral("work"), {plan}}});
        QCOMPARE(store->activeSpace().resources.size(), 1);
        const Resource &added = store->activeSpace().resources.first();
        QCOMPARE(added.name, QStringLiteral("plan.pdf"));
        QCOMPARE(added.value, plan);
        QCOMPARE(added.kind, ResourceKind::file);
        QVERIFY(added.fromFinderTag);
        QVERIFY(store->isSavePending());
        QTRY_VERIFY(!store->isSavePending());

        // The same map again changes nothing and saves nothing.
        sync(*store, {{QStringLiteral("work"), {plan}}});
        QCOMPARE(store->activeSpace().resources.size(), 1);
        QVERIFY(!store->isSavePending());
    }

    // The sync's change signals go out while the Store says it is syncing (views show them
    // without transitions); a sync that changes nothing says nothing.
    void aSyncIsToldApartFromTheUsersChanges()
    {
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("Work"))});
        const QString plan = fx.makeFile(QStringLiteral("plan.pdf"), "Work");
        QList<Store::Activity> seen;
        connect(store.get(), &Store::resourcesInserted, this,
                [&] { seen.append(store->activity()); });
        connect(store.get(), &Store::spacesChanged, this, [&] { seen.append(store->activity()); });
        QSignalSpy activity(store.get(), &Store::activityChanged);

        sync(*store, {{QStringLiteral("work"), {plan}}});
        QCOMPARE(seen, QList({Store::Activity::SyncingTags, Store::Activity::SyncingTags}));
        QCOMPARE(activity.size(), 2);
        QCOMPARE(store->activity(), Store::Activity::None);

        sync(*store, {{QStringLiteral("work"), {plan}}});
        QCOMPARE(activity.size(), 2);

        seen.clear();
        store->add({Resource::from(QUrl::fromLocalFile(fx.makeFile(QStringLiteral("b.txt"))))});
        QCOMPARE(seen, QList({Store::Activity::None, Store::Activity::None}));
    }

    void newFilesAreAppendedInPathOrder()
    {
        Fixture fx;
        auto store = fx.makeStore(
            {space(QStringLiteral("Work"),
                   {link(QStringLiteral("First"), QStringLiteral("https://example.org"))})});
        const QString b = fx.makeFile(QStringLiteral("b.txt"), "Work");
        const QString a = fx.makeFile(QStringLiteral("a.txt"), "Work");
        sync(*store, {{QStringLiteral("work"), {b, a}}});
        QCOMPARE(valuesOf(store->activeSpace()), (QStringList{"https://example.org", a, b}));
    }

    void whatStaysAndWhatGoes()
    {
        Fixture fx;
        const QString dropped = fx.makeFile(QStringLiteral("dropped.txt"));
        const QString failed = fx.makeFile(QStringLiteral("failed.txt"));
        const QString deleted = fx.makeFile(QStringLiteral("deleted.txt"));
        const QString kept = fx.makeFile(QStringLiteral("kept.txt"));
        Resource flaggedLink = link(QStringLiteral("L"), QStringLiteral("https://example.org"));
        flaggedLink.fromFinderTag = true;
        std::unique_ptr<Store> store;
        {
            // Its tagging fails at start-up: it stays in the Space, not tag-sourced.
            Immutable guard(failed);
            QVERIFY(guard.ok());
            QTest::ignoreMessage(QtInfoMsg,
                                 QRegularExpression("^Stowly: could not tag .*failed.txt — "));
            store = fx.makeStore(
                {space(QStringLiteral("Work"),
                       {file(dropped), file(failed), file(deleted), flaggedLink, file(kept)})});
        }
        QVERIFY(store->saveNow());
        QCOMPARE(FinderTags::names(dropped), QStringList{"Work"});
        QVERIFY(!store->activeSpace().resources.at(1).fromFinderTag);

        setRawTags(dropped, {}); // the user takes the tag off
        QVERIFY(QFile::remove(deleted));
        QSignalSpy removed(store.get(), &Store::resourcesRemoved);

        sync(*store, {{QStringLiteral("work"), {kept}}});
        QCOMPARE(valuesOf(store->activeSpace()),
                 (QStringList{failed, QStringLiteral("https://example.org"), kept}));
        QVERIFY(store->isSavePending());

        // Two removed ranges, last first: a list model replaying them ends up the same.
        QStringList replay{dropped, failed, deleted, QStringLiteral("https://example.org"), kept};
        for (const QList<QVariant> &range : removed) {
            QCOMPARE(range.at(0).toInt(), 0);
            replay.remove(range.at(1).toInt(), range.at(2).toInt() - range.at(1).toInt() + 1);
        }
        QCOMPARE(removed.size(), 2);
        QCOMPARE(replay, valuesOf(store->activeSpace()));
    }

    void aPathAlreadyThereIsNotAddedTwice()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.txt"));
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(a)})});
        QVERIFY(store->saveNow());
        // Spelled otherwise, it is another path.
        const QString other = fx.path(QStringLiteral("./a.txt"));
        sync(*store, {{QStringLiteral("work"), {a, other}}});
        QCOMPARE(valuesOf(store->activeSpace()), (QStringList{a, other}));
        QVERIFY(store->activeSpace().resources.last().fromFinderTag);

        // A path whose record form differs from the map's (a trailing "/") comes in once.
        const QString folder = fx.path(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        setRawTags(folder, "Work");
        for (int i = 0; i < 2; ++i)
            sync(*store, {{QStringLiteral("work"), {a, other, folder + QStringLiteral("/")}}});
        QCOMPARE(valuesOf(store->activeSpace()), (QStringList{a, other, folder}));
        QCOMPARE(store->activeSpace().resources.last().name, QStringLiteral("folder"));
    }

    void spacesWhoseTagsDifferInCaseShareTheFiles()
    {
        Fixture fx;
        Space lower = space(QStringLiteral("Lower"));
        lower.finderTag = QStringLiteral("work");
        Space upper = space(QStringLiteral("Upper"));
        upper.finderTag = QStringLiteral("Work");
        auto store = fx.makeStore({lower, upper, space(QStringLiteral("Other"))});
        const QString a = fx.makeFile(QStringLiteral("a.txt"), "WORK");
        const QString b = fx.makeFile(QStringLiteral("b.txt"), "work");
        sync(*store, {{QStringLiteral("work"), {a, b}}, {QStringLiteral("red"), {a}}});
        QCOMPARE(valuesOf(store->spaces().at(0)), (QStringList{a, b}));
        QCOMPARE(valuesOf(store->spaces().at(1)), (QStringList{a, b}));
        QVERIFY(store->spaces().at(2).resources.isEmpty());
    }

    void aRemovedUntaggedResourceComesBackWhileTheFileHasTheTag()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.txt"));
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(a)})});
        Resource plain = store->activeSpace().resources.first();
        plain.fromFinderTag = false;
        store->update(plain);
        store->remove(plain);
        QVERIFY(store->activeSpace().resources.isEmpty());

        sync(*store, {{QStringLiteral("work"), {a}}});
        QCOMPARE(store->activeSpace().resources.size(), 1);
        QVERIFY(store->activeSpace().resources.first().id != plain.id);
        QVERIFY(store->activeSpace().resources.first().fromFinderTag);
    }

    void anEmptyMapEmptiesOnlyTagSourcedResources()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.txt"), "Work");
        auto store = fx.makeStore(
            {space(QStringLiteral("Work"),
                   {file(a, true), link(QStringLiteral("L"), QStringLiteral("https://x.org"))})});
        QVERIFY(store->saveNow());
        sync(*store, {});
        QCOMPARE(store->activeSpace().resources.size(), 2); // the file still carries the tag
        QVERIFY(!store->isSavePending());
        setRawTags(a, {});
        sync(*store, {});
        QCOMPARE(valuesOf(store->activeSpace()), QStringList{"https://x.org"});
    }

    void startUpTagsTheFilesASpaceHolds()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.txt"), "Red");
        const QString missing = fx.path(QStringLiteral("missing.txt"));
        const QString folder = fx.path(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        const Resource l = link(QStringLiteral("L"), QStringLiteral("https://x.org"));
        // A value that is not an absolute path names no file, whatever the working folder holds.
        const QString relative = fx.makeFile(QStringLiteral("relative.txt"));
        const QString workingFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QFileInfo(relative).absolutePath()));
        auto store = fx.makeStore(
            {space(QStringLiteral("Work"), {file(a), file(missing), l, file("relative.txt")}),
             space(QStringLiteral("Home"), {file(folder)})});
        QVERIFY(QDir::setCurrent(workingFolder));
        QCOMPARE(FinderTags::names(a), (QStringList{"Red", "Work"}));
        QCOMPARE(FinderTags::names(folder), QStringList{"Home"});
        QCOMPARE(FinderTags::names(relative), QStringList());
        const QList<Resource> &work = store->spaces().at(0).resources;
        QVERIFY(work.at(0).fromFinderTag);
        QVERIFY(!work.at(1).fromFinderTag);
        QVERIFY(!work.at(2).fromFinderTag);
        QVERIFY(!work.at(3).fromFinderTag);
        QVERIFY(store->spaces().at(1).resources.first().fromFinderTag);
        QVERIFY(store->isSavePending());
        QTRY_VERIFY(!store->isSavePending());

        // The next start finds nothing left to do.
        auto again = fx.makeStore(store->spaces());
        QVERIFY(!again->isSavePending());
    }

    // A tagged file renamed or moved within the watched tree keeps its entry: id, position and
    // a label the user gave it; a label that was the file's own name follows the file.
    void aMovedFileKeepsItsEntry_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expectedLabel");
        QTest::newRow("renamed, own name") << "b.txt"
                                           << "a.txt"
                                           << "b.txt";
        QTest::newRow("renamed, user's label") << "b.txt"
                                               << "Budget"
                                               << "Budget";
        QTest::newRow("moved to another folder") << "sub/deeper/a.txt"
                                                 << "a.txt"
                                                 << "a.txt";
    }

    void aMovedFileKeepsItsEntry()
    {
        QFETCH(QString, to);
        QFETCH(QString, label);
        QFETCH(QString, expectedLabel);
        Fixture fx;
        const QString first = fx.makeFile(QStringLiteral("first.txt"), "Work");
        const QString a = fx.makeFile(QStringLiteral("a.txt"), "Work");
        const QString last = fx.makeFile(QStringLiteral("last.txt"), "Work");
        Resource entry = file(a, true);
        entry.name = label;
        auto store = fx.makeStore(
            {space(QStringLiteral("Work"), {file(first, true), entry, file(last, true)})});
        QVERIFY(store->saveNow());

        const QString moved = fx.path(to);
        QVERIFY(QDir().mkpath(QFileInfo(moved).absolutePath()));
        QVERIFY(QFile::rename(a, moved));
        QSignalSpy changed(store.get(), &Store::resourceChanged);
        QSignalSpy removed(store.get(), &Store::resourcesRemoved);
        sync(*store, {{QStringLiteral("work"), {first, moved, last}}}, {{{a, moved}}, {}});

        const QList<Resource> &resources = store->activeSpace().resources;
        QCOMPARE(valuesOf(store->activeSpace()), (QStringList{first, moved, last}));
        QCOMPARE(resources.at(1).id, entry.id);
        QCOMPARE(resources.at(1).name, expectedLabel);
        QVERIFY(resources.at(1).fromFinderTag);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(removed.size(), 0);
        QVERIFY(store->isSavePending());
    }

    // A change made while a file's tag is still being written (just added, or its Space just
    // renamed) acts on the tag that write puts on, so the file does not come back to a Space it
    // left nor lose the Space it is in.
    void aChangeWhileTheTagIsWrittenFollowsIt_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("tags"); // the file's tags in the end
        QTest::addColumn<QString>("holder");   // the Space holding the file in the end, if any
        QTest::newRow("added, then removed")
            << QStringList{"add", "remove"} << QStringList() << QString();
        QTest::newRow("added, then moved")
            << QStringList{"add", "move"} << QStringList{"Home"} << QStringLiteral("Home");
        QTest::newRow("added, then its Space renamed")
            << QStringList{"add", "rename"} << QStringList{"Projects"}
            << QStringLiteral("Projects");
        QTest::newRow("Space renamed, then removed")
            << QStringList{"rename", "remove"} << QStringList() << QString();
        QTest::newRow("Space renamed, then moved")
            << QStringList{"rename", "move"} << QStringList{"Home"} << QStringLiteral("Home");
    }

    void aChangeWhileTheTagIsWrittenFollowsIt()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, tags);
        QFETCH(QString, holder);
        const QString then = steps.last();
        Fixture fx;
        const bool adding = steps.first() == QLatin1String("add");
        const QString a = fx.makeFile(QStringLiteral("a.txt"), adding ? "" : "Work");
        auto store = fx.makeStore(
            {space(QStringLiteral("Work"), adding ? QList<Resource>() : QList{file(a, true)}),
             space(QStringLiteral("Home"))});
        QVERIFY(settle(store.get()));
        const QUuid work = store->spaces().at(0).id;
        const QUuid home = store->spaces().at(1).id;

        // Both steps in one turn of the event loop: the first write has not reported back.
        if (adding)
            store->add({file(a)}, work);
        else
            store->renameSpace(work, QStringLiteral("Projects"));
        const Resource record = store->spaces().at(0).resources.first();
        if (then == QLatin1String("remove"))
            store->remove(record);
        else if (then == QLatin1String("move"))
            store->move(record, home);
        else
            store->renameSpace(work, QStringLiteral("Projects"));
        QVERIFY(settle(store.get()));
        QCOMPARE(FinderTags::names(a), tags);

        // The file's own tags, delivered as the monitor would, agree with the Spaces.
        TagMap map;
        for (const QString &tag : tags)
            map[tag.toLower()].insert(a);
        sync(*store, map);
        for (const Space &s : store->spaces()) {
            const qsizetype held = valuesOf(s).count(a);
            QCOMPARE(held, s.name == holder ? 1 : 0);
            if (held)
                QVERIFY(s.resources.first().fromFinderTag);
        }
    }

    // A file that cannot be reached is not a file without the tag: its entry stays until the
    // file is known to be untagged or deleted.
    void anUnreachableFileKeepsItsEntry()
    {
        Fixture fx;
        Mount drive(fx.path(QStringLiteral("drive")), "tmpfs");
        QVERIFY(drive.ok());
        const QString onDrive = fx.makeFile(QStringLiteral("drive/notes.txt"), "Work");
        const QString inFolder = fx.makeFile(QStringLiteral("drive/folder/plan.txt"), "Work");
        auto store = fx.makeStore(
            {space(QStringLiteral("Work"), {file(onDrive, true), file(inFolder, true)})});
        sync(*store, {}); // found where they are, on the drive's file system
        QVERIFY(store->saveNow());

        // Unmounted: the mount point is left, empty, and the folder is gone with the drive.
        drive.unmount();
        QVERIFY(!QFileInfo::exists(onDrive));
        sync(*store, {});
        QCOMPARE(valuesOf(store->activeSpace()), (QStringList{onDrive, inFolder}));
        QVERIFY(!store->isSavePending());

        // On a drive not mounted since start, nothing tells a deleted file from one out of
        // reach: kept as well.
        auto later = fx.makeStore(store->spaces());
        sync(*later, {});
        QCOMPARE(valuesOf(later->activeSpace()), (QStringList{onDrive, inFolder}));
    }

    void aDeletedFileLosesItsEntry_data()
    {
        QTest::addColumn<bool>("seenGoing");
        QTest::newRow("seen by the monitor") << true;
        QTest::newRow("its folder holds other files") << false;
    }

    void aDeletedFileLosesItsEntry()
    {
        QFETCH(bool, seenGoing);
        Fixture fx;
        const QString gone = fx.makeFile(QStringLiteral("only/gone.txt"), "Work");
        if (!seenGoing)
            fx.makeFile(QStringLiteral("only/other.txt"));
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(gone, true)})});
        QVERIFY(QFile::remove(gone));
        sync(*store, {}, {{}, seenGoing ? QList<QString>{gone} : QList<QString>{}});
        QVERIFY(store->activeSpace().resources.isEmpty());
    }

    // Tagging that fails when a file is added shows at once, is logged at once, and the file
    // stays in the Space, not tag-sourced.
    void aFailedTagIsShownAndLoggedAtOnce_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("immutable file") << "immutable";
        QTest::newRow("read-only mount") << "read-only";
        QTest::newRow("no user attributes") << "ramfs";
    }

    void aFailedTagIsShownAndLoggedAtOnce()
    {
        QFETCH(QString, why);
        Fixture fx;
        std::unique_ptr<Mount> mount;
        QString path = fx.makeFile(QStringLiteral("plain.txt"));
        if (why != u"immutable") {
            mount = std::make_unique<Mount>(fx.path(QStringLiteral("mnt")),
                                            why == u"ramfs" ? "ramfs" : "tmpfs");
            QVERIFY(mount->ok());
            path = fx.makeFile(QStringLiteral("mnt/plain.txt"));
            if (why == u"read-only")
                QVERIFY(mount->remountReadOnly());
        }
        auto store = fx.makeStore({space(QStringLiteral("Inbox"))});
        QStringList toasts;
        connect(store.get(), &Store::toastChanged, this, [&] {
            if (!store->toast().isNull())
                toasts.append(store->toast());
        });
        std::unique_ptr<Immutable> guard;
        if (why == u"immutable") {
            guard = std::make_unique<Immutable>(path);
            QVERIFY(guard->ok());
        }
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^Stowly: could not tag .*plain.txt — .+"));
        store->add({file(path)});
        QVERIFY(settle(store.get()));
        QCOMPARE(toasts, (QStringList{"plain.txt added", "Could not tag Inbox"}));
        QCOMPARE(store->toast(), QStringLiteral("Could not tag Inbox"));
        QCOMPARE(valuesOf(store->activeSpace()), QStringList{path});
        QVERIFY(!store->activeSpace().resources.first().fromFinderTag);
    }

    // A Space holding a file on a mount that stopped answering: tag changes elsewhere, adding
    // and removing go on, and nothing waits on the main thread.
    void aHungMountFreezesNothing()
    {
        Fixture fx;
        HungMount hung(fx.path(QStringLiteral("net")));
        QVERIFY2(hung.ok(), "a FUSE mount is needed (/dev/fuse, root)");
        const QString far = fx.path(QStringLiteral("net/remote.txt"));
        const QString near = fx.makeFile(QStringLiteral("near.txt"), "Work");
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(far, true)})});

        // A call that waited on the mount would never return: each one returning is the check.
        store->syncFinderTaggedFiles({{QStringLiteral("work"), {near}}});
        // The event loop runs while the worker waits on the mount.
        bool ticked = false;
        QTimer::singleShot(10, this, [&] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 10000);

        // Once the read counts as stuck, the pass goes on without it: the far file stays.
        QVERIFY(settle(store.get()));
        QCOMPARE(valuesOf(store->activeSpace()), (QStringList{far, near}));

        // Adding another file on the mount fails when its write is held up, as a failure.
        const QString other = fx.path(QStringLiteral("net/other.txt"));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Stowly: could not tag .*other.txt"));
        store->add({file(other)});
        QVERIFY(settle(store.get()));
        QCOMPARE(store->toast(), QStringLiteral("Could not tag Work"));
        QCOMPARE(store->activeSpace().resources.size(), 3);
    }

    // Renaming or deleting a Space with a file on a hung mount: nothing waits on the mount (a
    // call that did would never return); the file that cannot follow the rename keeps its entry.
    void renamingOrDeletingASpaceWaitsOnNoFile()
    {
        Fixture fx;
        HungMount hung(fx.path(QStringLiteral("net")));
        QVERIFY2(hung.ok(), "a FUSE mount is needed (/dev/fuse, root)");
        const QString far = fx.path(QStringLiteral("net/remote.txt"));
        const QString near = fx.makeFile(QStringLiteral("near.txt"), "Work");
        auto store =
            fx.makeStore({space(QStringLiteral("Work"), {file(far, true), file(near, true)}),
                          space(QStringLiteral("Home"))});
        const QUuid work = store->spaces().first().id;

        store->renameSpace(work, QStringLiteral("Projects"));
        QCOMPARE(store->spaces().first().finderTag, QStringLiteral("Projects"));
        // Saved as not tag-sourced until the files carry the new tag.
        QVERIFY(!store->spaces().first().resources.at(0).fromFinderTag);
        QVERIFY(!store->spaces().first().resources.at(1).fromFinderTag);
        bool ticked = false;
        QTimer::singleShot(10, this, [&] { ticked = true; });
        QTRY_VERIFY(ticked);

        QTest::ignoreMessage(
            QtInfoMsg,
            QRegularExpression("^Stowly: could not update the file tag of .*remote.txt"));
        QVERIFY(settle(store.get()));
        QCOMPARE(store->toast(), QStringLiteral("Could not update a file tag"));
        QCOMPARE(FinderTags::names(near), QStringList{"Projects"});
        QCOMPARE(valuesOf(store->spaces().first()), (QStringList{far, near}));
        QVERIFY(!store->spaces().first().resources.at(0).fromFinderTag);
        QVERIFY(store->spaces().first().resources.at(1).fromFinderTag);

        // A sync that does not list the far file leaves its entry alone.
        store->syncFinderTaggedFiles({{QStringLiteral("projects"), {near}}});
        QVERIFY(settle(store.get()));
        QCOMPARE(valuesOf(store->spaces().first()), (QStringList{far, near}));

        // Deleting the Space touches no file, and leaves the tags on its files.
        store->deleteSpace(work);
        QCOMPARE(store->spaces().size(), 1);
        QVERIFY(settle(store.get()));
        QCOMPARE(FinderTags::names(near), QStringList{"Projects"});
    }
};

STOWLY_STORE_TEST_MAIN(TestStoreTags)
#include "tst_storetags.moc"

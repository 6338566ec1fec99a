#include "storetestsupport.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace StoreTest;

namespace {

using TagMap = QHash<QString, QSet<QString>>;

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

        store->syncFinderTaggedFiles({{QStringLiteral("work"), {plan}}});
        QCOMPARE(store->activeSpace().resources.size(), 1);
        const Resource &added = store->activeSpace().resources.first();
        QCOMPARE(added.name, QStringLiteral("plan.pdf"));
        QCOMPARE(added.value, plan);
        QCOMPARE(added.kind, ResourceKind::file);
        QVERIFY(added.fromFinderTag);
        QVERIFY(store->isSavePending());
        QTRY_VERIFY(!store->isSavePending());

        // The same map again changes nothing and saves nothing.
        store->syncFinderTaggedFiles({{QStringLiteral("work"), {plan}}});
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

        store->syncFinderTaggedFiles({{QStringLiteral("work"), {plan}}});
        QCOMPARE(seen, QList({Store::Activity::SyncingTags, Store::Activity::SyncingTags}));
        QCOMPARE(activity.size(), 2);
        QCOMPARE(store->activity(), Store::Activity::None);

        store->syncFinderTaggedFiles({{QStringLiteral("work"), {plan}}});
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
        store->syncFinderTaggedFiles({{QStringLiteral("work"), {b, a}}});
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

        store->syncFinderTaggedFiles({{QStringLiteral("work"), {kept}}});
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
        store->syncFinderTaggedFiles({{QStringLiteral("work"), {a, other}}});
        QCOMPARE(valuesOf(store->activeSpace()), (QStringList{a, other}));
        QVERIFY(store->activeSpace().resources.last().fromFinderTag);

        // A path whose record form differs from the map's (a trailing "/") comes in once.
        const QString folder = fx.path(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        setRawTags(folder, "Work");
        for (int i = 0; i < 2; ++i)
            store->syncFinderTaggedFiles(
                {{QStringLiteral("work"), {a, other, folder + QStringLiteral("/")}}});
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
        store->syncFinderTaggedFiles(
            {{QStringLiteral("work"), {a, b}}, {QStringLiteral("red"), {a}}});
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

        store->syncFinderTaggedFiles({{QStringLiteral("work"), {a}}});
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
        store->syncFinderTaggedFiles({});
        QCOMPARE(store->activeSpace().resources.size(), 2); // the file still carries the tag
        QVERIFY(!store->isSavePending());
        setRawTags(a, {});
        store->syncFinderTaggedFiles({});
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
};

STOWLY_STORE_TEST_MAIN(TestStoreTags)
#include "tst_storetags.moc"

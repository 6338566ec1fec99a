// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's list models: the row-by-row sync every list relies on for its animations, and the
// two models over a real Store.
#include "../unit/hungmount.h"
#include "panel/panelbridge.h"
#include "panel/resourcelistmodel.h"
#include "panel/spacelistmodel.h"
#include "panel/syncedlistmodel.h"
#include "store/store.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A record per letter: lower and upper case share an id, so "a" → "A" is an edit of one row.
struct Letter {
    // Identifies a row across two lists. The defaulted comparison looks at the text as well, so
    // "a" and "A" have equal ids but are unequal records.
    QUuid id;
    QChar text;
    bool operator==(const Letter &) const = default;
};

// Version 5 UUIDs are computed from their seed, so separate calls give the same letter the same
// id, which is what lets sync() see a row as kept. A letter used twice in one text would give two
// rows one id, so the texts in the table avoid repeats. Characters outside Latin-1 would all get
// the seed 0.
QList<Letter> letters(const QString &text)
{
    QList<Letter> list;
    for (const QChar c : text) {
        const QByteArray seed(1, char(c.toLower().toLatin1()));
        list.append({QUuid::createUuidV5(QUuid(), seed), c});
    }
    return list;
}

// The smallest model that can be driven by hand: the using-declaration makes sync() callable from
// the tests, and text() reads the rows back as a string to compare with the input.
class LetterModel : public SyncedListModel<Letter> {
public:
    using SyncedListModel<Letter>::sync;

    // Answers the display role alone; other roles and invalid indexes get an empty QVariant.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return QString(rows().at(index.row()).text);
    }

    QString text() const
    {
        QString out;
        for (const Letter &l : rows())
            out += l.text;
        return out;
    }
};

} // namespace

// Checks the sync algorithm on plain letters first, then the models that sit on a Store. The tests
// share one folder and one m_store, which makeStore replaces, so a Store pointer is good until the
// next makeStore call. Qt Test runs initTestCase before the others, and the environment has to be
// in place before the first Store is built.
class TestListModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sync_data();
    void sync();
    void largeChangesRefillInsteadOfResetting();
    void resourcesFollowTheStore();
    void searchResultsFollowTheQuery();
    void rowsNeverWaitOnAFile();
    void typedPathsWaitOnNoFile();
    void spacesFollowTheStore();

private:
    Store *makeStore(int resources);
    Store *makeStore(const QJsonArray &resources);
    QTemporaryDir m_home;
    QTemporaryDir m_dir;
    // Declared after the folders, so it is destroyed before the files it was loaded from are
    // removed.
    std::unique_ptr<Store> m_store;
};

// Points the home and XDG folders at a temporary directory, so what the Stores read or write there
// stays out of the real home.
void TestListModels::initTestCase()
{
    QVERIFY(m_home.isValid());
    for (const char *name :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = m_home.filePath(QString::fromLatin1(name));
        QVERIFY(QDir().mkpath(dir));
        qputenv(name, dir.toLocal8Bit());
    }
}

// A row gives the list before, the list after and the exact signals expected between them; sync()
// runs once per row. Indexes refer to the list as it stands when that signal is sent, not to the
// original one.
void TestListModels::sync_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The signals, in order: r(emove) first-last, i(nsert) first-last, m(ove) from>to, c(hange).
    QTest::addColumn<QString>("signals");

    // Equal lists must stay silent, or views would redraw for nothing.
    QTest::newRow("nothing") << "abc"
                             << "abc"
                             << "";
    QTest::newRow("append") << "abc"
                            << "abcde"
                            << "i3-4";
    // Removals come before insertions: taking b out leaves "ac", then x and y go in at 1 and 2.
    QTest::newRow("insert in the middle") << "abc"
                                          << "axyc"
                                          << "r1-1 i1-2";
    // Neighbouring rows leave in one signal, b to e as 1-4, rather than in four.
    QTest::newRow("remove a run") << "abcdef"
                                  << "af"
                                  << "r1-4";
    // Working from the end keeps the lower indexes valid: e leaves from 4, c from 2 and a from 0,
    // all still at their original positions.
    QTest::newRow("remove scattered, last first") << "abcdef"
                                                  << "bdf"
                                                  << "r4-4 r2-2 r0-0";
    QTest::newRow("edit") << "abc"
                          << "aBc"
                          << "c1";
    // One move is enough: with d at 0, the rows a, b and c are already in order.
    QTest::newRow("move up") << "abcd"
                             << "dabc"
                             << "m3>0";
    // The list is settled from the top, so a moving down shows as three moves up: "bacd", then
    // "bcad", then "bcda".
    QTest::newRow("move down") << "abcd"
                               << "bcda"
                               << "m1>0 m2>1 m3>2";
    // The edit is reported as soon as its row is in place: c moves to 0 giving "cab", row 0
    // changes to "Cab", then b moves from 2 to 1 giving "Cba".
    QTest::newRow("swap and edit") << "abc"
                                   << "Cba"
                                   << "m2>0 c0 m2>1";
    // No id survives, so the whole list goes out and the new one comes in, still without a model
    // reset.
    QTest::newRow("everything new") << "abc"
                                    << "xyz"
                                    << "r0-2 i0-2";
    QTest::newRow("from empty") << ""
                                << "ab"
                                << "i0-1";
    QTest::newRow("to empty") << "ab"
                              << ""
                              << "r0-1";
}

void TestListModels::sync()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, signals);

    LetterModel model;
    // Filled before the tester and the recorders are attached, so the initial insertion is not
    // part of the recorded signals.
    model.sync(letters(before));
    // Checks the model's own consistency around the changes and reports a violation as a test
    // failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList seen;
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex &, int first, int last) {
                seen << QStringLiteral("r%1-%2").arg(first).arg(last);
            });
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &, int first, int last) {
                seen << QStringLiteral("i%1-%2").arg(first).arg(last);
            });
    // The last argument is Qt's destination row. For a move up it equals the row's final index;
    // for a move down it would be counted before the removal. The moves in the table all go up.
    connect(&model, &QAbstractItemModel::rowsMoved, this,
            [&](const QModelIndex &, int from, int, const QModelIndex &, int to) {
                seen << QStringLiteral("m%1>%2").arg(from).arg(to);
            });
    // Records the top row alone, so a change spanning several rows would look like a change of its
    // first.
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &top, const QModelIndex &) {
                seen << QStringLiteral("c%1").arg(top.row());
            });
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.sync(letters(after));
    QCOMPARE(model.text(), after);
    // Compares the order as well as the content of the signals, since a view applies them one
    // after another.
    QCOMPARE(seen.join(QLatin1Char(' ')), signals);
    QCOMPARE(resets.count(), 0);
}

void TestListModels::largeChangesRefillInsteadOfResetting()
{
    LetterModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<Letter> many;
    // The letters repeat after 26 rows, but random ids keep the 300 records distinct.
    for (int i = 0; i < 300; ++i)
        many.append({QUuid::createUuid(), QChar(u'a' + i % 26)});
    model.sync(many);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // Reversed and thinned out: far too many steps to tell one by one, so all rows go out and
    // the new ones come in.
    QList<Letter> next;
    // Takes indexes 299, 297 and so on down to 1, which makes 150 records in reverse order.
    for (qsizetype i = many.size() - 1; i >= 0; i -= 2)
        next.append(many.at(i));
    model.sync(next);
    QCOMPARE(model.rows(), next);
    QCOMPARE(resets.count(), 0);
    // One removal covering rows 0 to 299, then one insertion covering 0 to 149. Argument 2 of both
    // signals is the last row.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 299);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 149);
}

// Uses links because they need no file on disk. A count of 3 gives Page 0 to Page 2.
Store *TestListModels::makeStore(int resources)
{
    QJsonArray list;
    for (int i = 0; i < resources; ++i) {
        list.append(QJsonObject{
            {QStringLiteral("kind"), QStringLiteral("link")},
            {QStringLiteral("name"), QStringLiteral("Page %1").arg(i)},
            {QStringLiteral("value"), QStringLiteral("https://example.org/%1").arg(i)}});
    }
    return makeStore(list);
}

// Writes two Spaces, Inbox with the given resources and an empty Work, with Inbox active. The JSON
// holds no ids, so tests read them back from the loaded Store. Returns null when the file cannot
// be written, which callers check first.
Store *TestListModels::makeStore(const QJsonArray &list)
{
    const QJsonArray spaces{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Inbox")},
                    {QStringLiteral("resources"), list}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Work")}},
    };
    const QString path = m_dir.filePath(QStringLiteral("stowly.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("spaces"), spaces},
                                         {QStringLiteral("activeIndex"), 0}})
                   .toJson());
    file.close();
    // The new Store is built before the assignment destroys the previous one.
    m_store = std::make_unique<Store>(nullptr, nullptr, path);
    return m_store.get();
}

// Changes the Store through its own methods and expects the model to follow with one matching
// signal per change. The spies are attached after the first fill, so their counts start at zero.
void TestListModels::resourcesFollowTheStore()
{
    Store *store = makeStore(3);
    QVERIFY(store);
    ResourceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setStore(store);
    model.setSpaceId(store->spaces().at(0).id.toString());
    QCOMPARE(model.count(), 3);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // Inbox is the active Space, so the link lands there, after Page 2, as row 3.
    store->addFromText(QStringLiteral("https://stowly.example/new"));
    QCOMPARE(model.count(), 4);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.data(model.index(3), ResourceListModel::ValueRole).toString(),
             QStringLiteral("https://stowly.example/new"));

    // A copy that keeps its id, so update() can tell which resource is meant.
    Resource edited = store->spaces().at(0).resources.at(1);
    edited.name = QStringLiteral("Renamed");
    store->update(edited);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(model.index(1), ResourceListModel::NameRole).toString(),
             QStringLiteral("Renamed"));

    // Moving a resource to Work is a plain removal for this model, which shows Inbox.
    store->move(store->spaces().at(0).resources.at(0), store->spaces().at(1).id);
    QCOMPARE(model.count(), 3);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(resets.count(), 0);

    // The roles a row shows.
    const QModelIndex row = model.index(0);
    QCOMPARE(model.data(row, ResourceListModel::KindRole).toString(), QStringLiteral("link"));
    QCOMPARE(model.data(row, ResourceListModel::FaviconUrlRole).toUrl(),
             QUrl(QStringLiteral("https://www.google.com/s2/favicons?domain=example.org&sz=64")));
    QCOMPARE(model.data(row, ResourceListModel::FileExistsRole).toBool(), true);

    // A Space that goes away empties its list.
    store->deleteSpace(store->spaces().at(0).id);
    QCOMPARE(model.count(), 0);
}

// A Space holding a file on a mount that stopped answering: the rows are built at once, with no
// detail until the file system answers; the other files get theirs, and the hung one shows as
// unavailable, while the event loop runs throughout.
void TestListModels::rowsNeverWaitOnAFile()
{
    const QString far = m_dir.filePath(QStringLiteral("net/remote.pdf"));
    HungMount hung(m_dir.filePath(QStringLiteral("net")));
    // Without FUSE the test fails here rather than being skipped.
    QVERIFY2(hung.ok(), "a FUSE mount is needed (/dev/fuse, root)");
    const QString near = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile file(near);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    const QString folder = m_dir.filePath(QStringLiteral("Projects"));
    QVERIFY(QDir().mkpath(folder));
    // Taking the file name from a path is string work and does not touch the disk, so building the
    // hung entry cannot block.
    const auto entry = [](const QString &path) {
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("file")},
                           {QStringLiteral("name"), QFileInfo(path).fileName()},
                           {QStringLiteral("value"), path}};
    };
    // This file is never created and stands for a missing one.
    const QString gone = m_dir.filePath(QStringLiteral("gone.txt"));
    // Row order used below: 0 hung, 1 text file, 2 folder, 3 missing.
    Store *store = makeStore(QJsonArray{entry(far), entry(near), entry(folder), entry(gone)});
    QVERIFY(store);

    ResourceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setStore(store);
    model.setSpaceId(store->spaces().at(0).id.toString());
    // Before the event loop runs: the answers arrive through it.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.count(), 4);
    const auto role = [&model](int row, ResourceListModel::Role role) {
        return model.data(model.index(row), role);
    };
    for (int row = 0; row < model.count(); ++row) {
        // Until an answer arrives a row claims its file exists and has an icon, so that nothing
        // looks broken meanwhile.
        QCOMPARE(role(row, ResourceListModel::DetailRole).toString(), QString());
        QVERIFY(role(row, ResourceListModel::FileExistsRole).toBool());
        QVERIFY(!role(row, ResourceListModel::FileIconRole).toString().isEmpty());
    }
    // The icon role is a comma-separated list. Its first entry must come from the name, as the
    // file itself cannot be read.
    QCOMPARE(role(0, ResourceListModel::FileIconRole).toString().section(u',', 0, 0),
             QStringLiteral("application-pdf"));
    // The timer can fire only if the main thread is not stuck on the mount.
    bool ticked = false;
    QTimer::singleShot(10, this, [&] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, 10000);

    // The five bytes are the "hello" written above.
    QTRY_COMPARE_WITH_TIMEOUT(role(1, ResourceListModel::DetailRole).toString(),
                              QStringLiteral("TXT \u00B7 5 bytes"), 10000);
    QTRY_COMPARE(role(2, ResourceListModel::DetailRole).toString(), QStringLiteral("Folder"));
    QTRY_COMPARE(role(3, ResourceListModel::DetailRole).toString(), QStringLiteral("Not found"));
    QVERIFY(!role(3, ResourceListModel::FileExistsRole).toBool());
    QCOMPARE(role(2, ResourceListModel::FileIconRole).toString().section(u',', 0, 0),
             QStringLiteral("folder"));
    QTRY_COMPARE(role(0, ResourceListModel::DetailRole).toString(), QStringLiteral("Unavailable"));
    QVERIFY(!role(0, ResourceListModel::FileExistsRole).toBool());
    // All four rows went from an empty detail to a text, so there is at least one change for each.
    QVERIFY(changed.count() >= 4);

    // Looking again keeps what the rows show until the answers differ.
    changed.clear();
    QFile::remove(near);
    model.refreshFileState();
    // Compared before events are processed again, so the old answer must still be there; the
    // polling check after it waits for the new one.
    QCOMPARE(role(1, ResourceListModel::DetailRole).toString(),
             QStringLiteral("TXT \u00B7 5 bytes"));
    QTRY_COMPARE(role(1, ResourceListModel::DetailRole).toString(), QStringLiteral("Not found"));
}

// A path typed into the search or the add field: what it would add is looked up off the main
// thread (a call that waited on the hung mount would never return), and adding it still works.
void TestListModels::typedPathsWaitOnNoFile()
{
    // Uses a mount folder of its own, apart from the "net" of the previous test.
    const QString far = m_dir.filePath(QStringLiteral("typed-net/report.pdf"));
    HungMount hung(m_dir.filePath(QStringLiteral("typed-net")));
    QVERIFY2(hung.ok(), "a FUSE mount is needed (/dev/fuse, root)");
    const QString near = m_dir.filePath(QStringLiteral("typed.txt"));
    QFile file(near);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    // Starts with an empty Inbox, so the final count of 2 is exactly the two paths added here.
    Store *store = makeStore(QJsonArray{});
    QVERIFY(store);
    PanelBridge bridge;
    bridge.setStore(store);
    QSignalSpy added(&bridge, &PanelBridge::addedFromText);

    // Nothing is offered until the file system has answered; a link needs no answer.
    QCOMPARE(bridge.resourceFromText(far), QVariantMap());
    QCOMPARE(bridge.resourceFromText(near), QVariantMap());
    // The name is made from the address alone, which is why it is there on the first call.
    QCOMPARE(bridge.resourceFromText(QStringLiteral("example.com"))
                 .value(QStringLiteral("name"))
                 .toString(),
             QStringLiteral("Example"));
    const QVariantMap nearOffer{{QStringLiteral("name"), QStringLiteral("typed.txt")},
                                {QStringLiteral("detail"), QStringLiteral("TXT \u00B7 5 bytes")}};
    // Asks again while processing events, until the lookup has answered.
    QTRY_COMPARE(bridge.resourceFromText(near), nearOffer);
    QVERIFY(bridge.filesAnswered() > 0);

    bridge.addFromText(near);
    // Adding a path is reported later through the signal, so the count is polled.
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toString(), near);
    QCOMPARE(store->toast(), QStringLiteral("typed.txt added"));

    // The path on the hung mount: offered as unavailable once the lookup counts as stuck, and
    // added; its tag cannot be written, which is said.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Stowly: could not tag .*report.pdf"));
    bridge.addFromText(far);
    // Still 1 right after the call: adding the hung path has returned without waiting for the file
    // system.
    QCOMPARE(added.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(
        bridge.resourceFromText(far).value(QStringLiteral("detail")).toString(),
        QStringLiteral("Unavailable"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(store->toast(), QStringLiteral("Could not tag Inbox"), 20000);
    // The failed tag does not undo the addition; both files stay in the Space.
    QCOMPARE(store->spaces().at(0).resources.size(), 2);
}

// Compares the model with the Store's own results row by row, so the test does not depend on what
// a query matches. With no query all 500 resources are listed.
void TestListModels::searchResultsFollowTheQuery()
{
    Store *store = makeStore(500);
    QVERIFY(store);
    ResourceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSearchResults(true);
    model.setStore(store);
    QCOMPARE(model.count(), 500);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The queries narrow the list, replace it, cut it down again and finally restore all rows, so
    // both small and large changes are made without a reset.
    for (const QString &query : {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("2"),
                                 QStringLiteral("page 49"), QString()}) {
        store->setQuery(query);
        const QList<Resource> results = store->results();
        QCOMPARE(model.count(), results.size());
        for (int i = 0; i < results.size(); ++i)
            QCOMPARE(model.idAt(i), results.at(i).id.toString(QUuid::WithoutBraces));
    }
    QCOMPARE(resets.count(), 0);
}

void TestListModels::spacesFollowTheStore()
{
    Store *store = makeStore(1);
    QVERIFY(store);
    SpaceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setStore(store);
    QCOMPARE(model.count(), 2);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Inbox and Work are rows 0 and 1, so the new Space appears as row 2.
    store->addSpace(QStringLiteral("Travel"));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.nameAt(2), QStringLiteral("Travel"));
    // A new name must arrive as one changed row, not as a removal and an insertion.
    store->renameSpace(store->spaces().at(0).id, QStringLiteral("Mail"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.nameAt(0), QStringLiteral("Mail"));
    // Resources coming and going are no news for the list of Spaces.
    store->addFromText(QStringLiteral("https://example.com"));
    QCOMPARE(changed.count(), 1);
    // Takes the Space at index 2 and puts it before index 0, so Travel becomes the first row.
    store->moveSpace({2}, 0);
    QCOMPARE(model.nameAt(0), QStringLiteral("Travel"));
    QCOMPARE(model.idAt(0), store->spaces().at(0).id.toString(QUuid::WithoutBraces));
}

// The moc output is included after this because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestListModels)
#include "tst_listmodels.moc"

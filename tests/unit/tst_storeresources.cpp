// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "storetestsupport.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace StoreTest;

namespace {

// Gives an empty array both for a file that cannot be opened and for one that holds nothing, so a
// caller that needs the difference has to check for it separately.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QString::size() counts UTF-16 code units, so twice that is the byte length, with no byte order
// mark and no terminator: "Page A" becomes 12 bytes. The constructor copies the bytes, so the
// result may outlive the text.
QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Every text the toast showed, in order.
QStringList *recordToasts(Store *store)
{
    // The list belongs to the store: it is freed when the store emits destroyed, so the returned
    // pointer must not be used after that. A null toast means the text was cleared and is skipped.
    // Connect before the action under test, since earlier toasts are not recorded.
    auto *seen = new QStringList;
    QObject::connect(store, &Store::toastChanged, store, [store, seen] {
        if (!store->toast().isNull())
            seen->append(store->toast());
    });
    QObject::connect(store, &QObject::destroyed, [seen] { delete seen; });
    return seen;
}

} // namespace

// Exercises adding, updating, removing, moving, copying and opening resources against a real store
// and real files. A test builds a Fixture first and the store from it, so that the store is
// destroyed before the fixture. Store changes show at once, while tags are written later, so tests
// that look at the outcome of tagging call settle() before they compare. Qt Test runs the slots
// one by one and feeds those that have a _data twin one row at a time.
class TestStoreResources : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dropOfTwoFilesTagsBothAndSavesOnce()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.pdf"));
        const QString b = fx.makeFile(QStringLiteral("b.txt"), "Red");
        auto store = fx.makeStore({space(QStringLiteral("Inbox"))});
        const QByteArray before = readAll(fx.spacesFile());
        // The spy has to exist before the drop, because it counts only signals emitted after its
        // construction.
        QSignalSpy inserted(store.get(), &Store::resourcesInserted);

        QMimeData drop;
        drop.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        store->handleDrop(&drop);
        QVERIFY(settle(store.get())); // the tags are written off the main thread

        const Space &inbox = store->spaces().first();
        QCOMPARE(valuesOf(inbox), (QStringList{a, b}));
        QVERIFY(inbox.resources.at(0).fromFinderTag && inbox.resources.at(1).fromFinderTag);
        QCOMPARE(FinderTags::names(a), QStringList{"Inbox"});
        // The tag the file had already stays and the Space's tag goes after it; the order is part
        // of the check.
        QCOMPARE(FinderTags::names(b), (QStringList{"Red", "Inbox"}));
        // Two items came in together, and the flash goes to the last of them.
        QCOMPARE(store->flashID(), inbox.resources.at(1).id);
        QCOMPARE(store->toast(), QStringLiteral("2 items added"));
        QCOMPARE(inserted.size(), 1);
        // Both items are announced by one signal: the final two arguments, 0 and 1, are the first
        // and last positions filled in a Space that was empty.
        QCOMPARE(inserted.first(), (QList<QVariant>{0, 0, 1}));

        // Nothing is written at once; one debounced save writes both.
        QVERIFY(store->isSavePending());
        QCOMPARE(readAll(fx.spacesFile()), before);
        // Spins the event loop until the debounced save has run; before this point the file must
        // still hold its old bytes.
        QTRY_VERIFY(!store->isSavePending());
        const auto saved = SnapshotCodec::decode(readAll(fx.spacesFile()));
        QVERIFY(saved);
        QCOMPARE(saved->spaces.first().resources, inbox.resources);
    }

    // Formats and payloads are matched by index, so a row needs as many of one as of the other.
    // The values are the links expected in the Space, in order.
    void dropFormats_data()
    {
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QList<QByteArray>>("payloads");
        QTest::addColumn<QStringList>("values");

        // Lines alternate between an address and its title. Four lines therefore make two links,
        // and "Page A" and "B" must not turn up as values.
        const QByteArray moz =
            utf16le(QStringLiteral("https://example.org/a\nPage A\nhttps://example.org/b\nB"));
        QTest::newRow("links as a URI list")
            << QStringList{"text/uri-list"}
            << QList<QByteArray>{"# comment\r\nhttps://example.org/a\r\nmailto:me@example.org\r\n"}
            << QStringList{"https://example.org/a", "mailto:me@example.org"};
        QTest::newRow("Firefox's URL and title pairs")
            << QStringList{"text/x-moz-url"} << QList<QByteArray>{moz}
            << QStringList{"https://example.org/a", "https://example.org/b"};
        // The first format gives a and b, the second gives a again; the Space must end with two
        // links, not three.
        QTest::newRow("the same items in two forms are added once")
            << QStringList{"text/x-moz-url", "text/plain"}
            << QList<QByteArray>{moz, "https://example.org/a"}
            << QStringList{"https://example.org/a", "https://example.org/b"};
        QTest::newRow("plain text, a line each")
            << QStringList{"text/plain"}
            << QList<QByteArray>{"example.org/docs\nnot a link\nhttps://example.org/x\n"}
            << QStringList{"https://example.org/docs", "https://example.org/x"};
        QTest::newRow("a form without items gives way to the next")
            << QStringList{"text/uri-list", "text/plain"}
            << QList<QByteArray>{"# nothing\r\n", "example.org"}
            << QStringList{"https://example.org"};
        // The two literals join into one payload of four lines, of which one link survives.
        // "VBScript" is in mixed case to check that schemes are compared without regard to case.
        QTest::newRow("links that run code or carry content are left out")
            << QStringList{"text/uri-list"}
            << QList<QByteArray>{"javascript:alert(1)\r\nhttps://example.org/a\r\n"
                                 "data:text/html,<b>x</b>\r\nVBScript:msgbox(1)\r\n"}
            << QStringList{"https://example.org/a"};
        QTest::newRow("nothing usable") << QStringList{"text/plain", "image/png"}
                                        << QList<QByteArray>{"hello", "\x89PNG"} << QStringList{};
    }

    void dropFormats()
    {
        QFETCH(QStringList, formats);
        QFETCH(QList<QByteArray>, payloads);
        QFETCH(QStringList, values);
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("Inbox"))});
        QMimeData drop;
        for (int i = 0; i < formats.size(); ++i)
            drop.setData(formats[i], payloads[i]);
        store->handleDrop(&drop);
        QCOMPARE(valuesOf(store->activeSpace()), values);
        for (const Resource &r : store->activeSpace().resources)
            QCOMPARE(r.kind, ResourceKind::link);
        // A drop that yields nothing must leave no trace: no toast and no save. The "nothing
        // usable" row checks that side, the other rows the opposite.
        QCOMPARE(store->toast().isNull(), values.isEmpty());
        QCOMPARE(store->isSavePending(), !values.isEmpty());
    }

    void droppingWhatIsThereAlreadyStillTagsIt()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.pdf"));
        auto store = fx.makeStore({space(QStringLiteral("Inbox"), {file(a)})});
        // Clears the pending save, so that the check at the end can tell whether the drop asked
        // for a new one.
        QVERIFY(store->saveNow()); // the start-up tagging asked for one
        setRawTags(a, {});         // the tag was lost meanwhile
        const QList<Space> before = store->spaces();

        QMimeData drop;
        drop.setUrls({QUrl::fromLocalFile(a)});
        store->handleDrop(&drop);
        QVERIFY(settle(store.get()));
        QCOMPARE(store->toast(), QStringLiteral("Already in Inbox"));
        QCOMPARE(store->spaces(), before);
        // Putting the tag back changes the file, not the stored Spaces, so there is nothing to
        // save.
        QVERIFY(!store->isSavePending());
        QCOMPARE(FinderTags::names(a), QStringList{"Inbox"});
    }

    void addingALinkTouchesNoTags()
    {
        Fixture fx;
        // The last argument puts B on show. The random id below matches neither Space, so the link
        // must land in B and leave A empty.
        auto store = fx.makeStore({space(QStringLiteral("A")), space(QStringLiteral("B"))}, 1);
        // A Space id that no longer exists means the Space on show.
        store->add({link(QStringLiteral("GitHub"), QStringLiteral("https://github.com/me"))},
                   QUuid::createUuid());
        QCOMPARE(store->toast(), QStringLiteral("GitHub added"));
        QCOMPARE(store->spaces().at(1).resources.size(), 1);
        QVERIFY(!store->spaces().at(1).resources.first().fromFinderTag);
        QVERIFY(store->spaces().at(0).resources.isEmpty());
    }

    void addToAGivenSpace()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.pdf"));
        auto store = fx.makeStore({space(QStringLiteral("A")), space(QStringLiteral("B"))});
        // The explicit id decides both where the file goes and which tag it gets: "B" is written
        // and "A" is not.
        store->add({file(a)}, store->spaces().at(1).id);
        QVERIFY(settle(store.get()));
        QCOMPARE(valuesOf(store->spaces().at(1)), QStringList{a});
        QCOMPARE(FinderTags::names(a), QStringList{"B"});
        QCOMPARE(store->toast(), QStringLiteral("a.pdf added"));
    }

    void aFileThatCannotBeTaggedIsAddedWithoutTheFlag()
    {
        Fixture fx;
        const QString locked = fx.makeFile(QStringLiteral("locked.txt"));
        const QString fine = fx.makeFile(QStringLiteral("fine.txt"));
        auto store = fx.makeStore({space(QStringLiteral("Inbox"))});
        QStringList *toasts = recordToasts(store.get());
        {
            // The guard has to live until settle() returns, because the tag is written after add()
            // has returned. If it ended sooner, the write could succeed and the test would prove
            // nothing.
            Immutable guard(locked);
            QVERIFY(guard.ok());
            // Must come before the add, as it applies to messages still to come. It also works as
            // a check: Qt Test fails the test if the message does not appear.
            QTest::ignoreMessage(QtInfoMsg,
                                 QRegularExpression("^Stowly: could not tag .*locked.txt — "));
            store->add({file(locked), file(fine)});
            QVERIFY(settle(store.get()));
        }
        // The failure comes last, so that it stays on show.
        QCOMPARE(*toasts, (QStringList{"2 items added", "Could not tag Inbox"}));
        QVERIFY(!store->activeSpace().resources.at(0).fromFinderTag);
        QVERIFY(store->activeSpace().resources.at(1).fromFinderTag);
        QVERIFY(FinderTags::names(locked).isEmpty());

        // A relative value ("file:other.txt" in a drop) names no file, whatever the working
        // folder holds.
        const QString other = fx.makeFile(QStringLiteral("other.txt"));
        const QString workingFolder = QDir::currentPath();
        // Makes the folder of other.txt the current one, so that the bare name would resolve to a
        // real file. Only then does the missing tag show that the relative value was refused
        // rather than not found.
        QVERIFY(QDir::setCurrent(QFileInfo(other).absolutePath()));
        store->add({file(QStringLiteral("other.txt"))});
        // Put back before the comparisons, since a failing one returns from the test and would
        // leave the process in the wrong folder.
        QVERIFY(QDir::setCurrent(workingFolder));
        // Skips the two toasts of the first add. Both new ones are there without a settle(), so a
        // relative value is turned down within the call itself.
        QCOMPARE(toasts->mid(2), (QStringList{"other.txt added", "Could not tag Inbox"}));
        QVERIFY(!store->activeSpace().resources.at(2).fromFinderTag);
        QVERIFY(FinderTags::names(other).isEmpty());
    }

    // The Space starts with one link, so a count of 2 means something was added and 1 means
    // nothing was. The answer is a separate matter: a link that is there already gives true with a
    // count of 1.
    void addFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("made");
        QTest::addColumn<int>("count");
        QTest::newRow("a link") << QStringLiteral(" example.org ") << true << 2;
        QTest::newRow("already there still counts")
            << QStringLiteral("https://example.org/x") << true << 1;
        QTest::newRow("blank") << QStringLiteral("  ") << false << 1;
        QTest::newRow("missing path") << QStringLiteral("/no/such/file.txt") << false << 1;
        QTest::newRow("existing path") << QStringLiteral("report.pdf") << true << 2;
    }

    // A typed path is looked up off the main thread: the answer may come later.
    void addFromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, made);
        QFETCH(int, count);
        Fixture fx;
        // The row can only carry a bare name, because the fixture's folder does not exist until
        // the test runs. It is swapped here for the full path of a file that does exist.
        if (text == QStringLiteral("report.pdf"))
            text = fx.makeFile(text);
        auto store = fx.makeStore(
            {space(QStringLiteral("A"),
                   {link(QStringLiteral("Example"), QStringLiteral("https://example.org/x"))})});
        // Stays empty until the callback runs, which keeps "no answer yet" apart from the answer
        // false. A plain bool would let the rows that expect false pass without waiting.
        std::optional<bool> answer;
        store->addFromText(text, [&answer](bool m) { answer = m; });
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, made);
        QCOMPARE(store->activeSpace().resources.size(), count);
    }

    void updateReplacesWhereverItIsAndLeavesTagsAlone()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.pdf"));
        auto store = fx.makeStore({space(QStringLiteral("A"), {file(a)})});
        QSignalSpy changed(store.get(), &Store::resourceChanged);
        // The copy keeps its id, which is how update() finds the resource to replace. Its name and
        // value both change, yet the tag on the old file must stay.
        Resource edited = store->activeSpace().resources.first();
        edited.name = QStringLiteral("Renamed");
        edited.value = QStringLiteral("/elsewhere");
        store->update(edited);
        QCOMPARE(store->activeSpace().resources.first(), edited);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(FinderTags::names(a), QStringList{"A"});
        QVERIFY(store->isSavePending());

        // An id that matches nothing still saves, and changes nothing.
        QVERIFY(store->saveNow());
        store->update(file(QStringLiteral("/other")));
        QCOMPARE(store->activeSpace().resources.size(), 1);
        QVERIFY(store->isSavePending());
    }

    // Start-up tagging leaves the first file with Red and Work. Removal must take off Work alone,
    // and Red, which the Space did not set, has to survive.
    void removeTakesTheTagOff()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.pdf"), "Red");
        const QString b = fx.makeFile(QStringLiteral("b.pdf"));
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(a), file(b)})});
        QSignalSpy removed(store.get(), &Store::resourcesRemoved);
        const Resource first = store->activeSpace().resources.first();
        QVERIFY(first.fromFinderTag); // tagged at start-up

        store->remove(first);
        QVERIFY(settle(store.get()));
        QCOMPARE(valuesOf(store->activeSpace()), QStringList{b});
        QCOMPARE(FinderTags::names(a), QStringList{"Red"});
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first(), (QList<QVariant>{0, 0, 0}));
        QVERIFY(store->isSavePending());
    }

    // The resource leaves the Space before its tag is dealt with, so a failure has to undo that.
    // Comparing whole Spaces checks that it returns to its place with its flag intact, not merely
    // that it is back.
    void removeStopsWhenTheTagCannotBeRemoved()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.pdf"));
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(a)})});
        QVERIFY(store->saveNow());
        {
            Immutable guard(a);
            QVERIFY(guard.ok());
            const QList<Space> before = store->spaces();
            store->remove(store->activeSpace().resources.first());
            QVERIFY(settle(store.get()));
            // Taken out at once, put back when the tag would not come off.
            QCOMPARE(store->spaces(), before);
        }
        QCOMPARE(store->toast(), QStringLiteral("Could not remove file tag"));
        QCOMPARE(store->activeSpace().resources.size(), 1);
    }

    void removeOfAnUntaggedResourceLeavesTheFileAlone()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.pdf"));
        // A link has no file to untag, so a set flag on one must not stop its removal.
        Resource flaggedLink = link(QStringLiteral("L"), QStringLiteral("https://example.org"));
        flaggedLink.fromFinderTag = true;
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(a), flaggedLink})});
        // Tagged in the file manager after the resource was added and before the next sync.
        Resource plain = store->activeSpace().resources.first();
        // The file was tagged at start-up and keeps that tag; only the flag is cleared. Removal
        // goes by the flag, so "Work" must still be on the file afterwards.
        plain.fromFinderTag = false;
        store->update(plain);

        store->remove(plain);
        store->remove(flaggedLink);
        QVERIFY(store->activeSpace().resources.isEmpty());
        QCOMPARE(FinderTags::names(a), QStringList{"Work"});
    }

    void moveCarriesTheTagAlong()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.pdf"), "Red");
        auto store =
            fx.makeStore({space(QStringLiteral("Work"), {file(a)}),
                          space(QStringLiteral("Home"),
                                {link(QStringLiteral("X"), QStringLiteral("https://x.org"))})});
        // A copy, taken before the move empties the first Space. The moved resource must equal it
        // in full and stand last in the target, behind the link already there.
        const Resource moving = store->spaces().at(0).resources.first();

        store->move(moving, store->spaces().at(1).id);
        QVERIFY(settle(store.get()));
        QVERIFY(store->spaces().at(0).resources.isEmpty());
        QCOMPARE(store->spaces().at(1).resources.last(), moving);
        QCOMPARE(FinderTags::names(a), (QStringList{"Red", "Home"}));
        QCOMPARE(store->toast(), QStringLiteral("Moved to Home"));
        QVERIFY(store->isSavePending());
    }

    // Moving within its own Space, or between Spaces that share a tag, must not end with the
    // tag taken off: the next sync would then drop the file.
    void moveBetweenSpacesSharingATagKeepsIt_data()
    {
        QTest::addColumn<QString>("targetTag");
        QTest::addColumn<bool>("sameSpace");
        QTest::newRow("to the end of its own Space") << QStringLiteral("Work") << true;
        QTest::newRow("to another Space with the same tag") << QStringLiteral("Work") << false;
        QTest::newRow("tag differing in case only") << QStringLiteral("WORK") << false;
    }

    void moveBetweenSpacesSharingATagKeepsIt()
    {
        QFETCH(QString, targetTag);
        QFETCH(bool, sameSpace);
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.pdf"));
        const QString b = fx.makeFile(QStringLiteral("b.pdf"));
        Space other = space(QStringLiteral("Other"));
        // Sets the tag apart from the name, so that a Space called Other can share the tag of
        // Work.
        other.finderTag = targetTag;
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(a), file(b)}), other});
        const QUuid target = store->spaces().at(sameSpace ? 0 : 1).id;

        store->move(store->spaces().at(0).resources.first(), target);
        QVERIFY(settle(store.get()));
        // In the row that stays in one Space the order goes from a, b to b, a, so a is last in all
        // three rows.
        QCOMPARE(valuesOf(store->spaces().at(sameSpace ? 0 : 1)).last(), a);
        QCOMPARE(FinderTags::names(a).size(), 1);
        // Either spelling will do, but there must be exactly one tag: "Work" and "WORK" side by
        // side would fail the count above.
        QCOMPARE(FinderTags::names(a).first().toLower(), QStringLiteral("work"));
    }

    void moveStopsWhenTheTagCannotBeAdded()
    {
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("a.pdf"));
        auto store =
            fx.makeStore({space(QStringLiteral("Work"), {file(a)}), space(QStringLiteral("Home"))});
        // Taken before the move, it serves both as the source of the ids and as the state that the
        // failed move must restore, order included.
        const QList<Space> before = store->spaces();
        QVERIFY(store->saveNow());
        {
            Immutable guard(a);
            QVERIFY(guard.ok());
            store->move(before.at(0).resources.first(), before.at(1).id);
            QVERIFY(settle(store.get()));
        }
        // Moved at once, moved back when the tags would not follow.
        QCOMPARE(store->toast(), QStringLiteral("Could not update file tags"));
        QCOMPARE(store->spaces(), before);
    }

    void moveOfALinkTouchesNoFilesAndUnknownTargetsAreIgnored()
    {
        Fixture fx;
        const Resource l = link(QStringLiteral("X"), QStringLiteral("https://x.org"));
        auto store = fx.makeStore({space(QStringLiteral("A"), {l}), space(QStringLiteral("B"))});
        // Unlike add(), which falls back to the Space on show, move() does nothing for an id it
        // does not know, and asks for no save either.
        store->move(l, QUuid::createUuid());
        QCOMPARE(store->spaces().at(0).resources.size(), 1);
        QVERIFY(!store->isSavePending());
        store->move(l, store->spaces().at(1).id);
        QCOMPARE(store->spaces().at(1).resources, QList<Resource>{l});
    }

    void copyOpenAndReveal()
    {
        // Declared before the store, which is given a pointer to it, so that it is destroyed after
        // the store.
        RecordingDesktop desktop;
        Fixture fx;
        // The space and the # need escaping in a URL. Left bare, the # would start a fragment and
        // cut the path to "a b"; toLocalFile() below checks that the full path comes back.
        const QString a = fx.makeFile(QStringLiteral("a b#1.pdf"));
        const Resource f = file(a);
        const Resource l = link(QStringLiteral("X"), QStringLiteral("https://x.org/p?q=1"));
        auto store = fx.makeStore({space(QStringLiteral("A"))}, 0, &desktop);

        store->copy(f);
        store->copy(l);
        QCOMPARE(desktop.copiedFiles, QStringList{a});
        QCOMPARE(desktop.copiedTexts, QStringList{l.value});

        store->open(f);
        store->open(l);
        // The bracket is not closed, so this is no valid URL and must not show up among those
        // opened.
        store->open(link(QStringLiteral("Bad"), QStringLiteral("http://[::1")));
        QCOMPARE(desktop.opened, (QList<QUrl>{QUrl::fromLocalFile(a),
                                              QUrl(QStringLiteral("https://x.org/p?q=1"))}));
        QCOMPARE(desktop.opened.first().toLocalFile(), a);

        store->revealInFinder(f);
        store->revealInFinder(l);
        QCOMPARE(desktop.revealed, QStringList{a});
    }

    // A script or content link is refused when added; one already in the spaces file stays
    // (nothing read is lost) but is never opened, and a file value that is no absolute path
    // never reaches the desktop.
    void scriptLinksAreNeverAddedOrOpened()
    {
        RecordingDesktop desktop;
        Fixture fx;
        const Resource script = link(QStringLiteral("S"), QStringLiteral("javascript:alert(1)"));
        Resource option = file(QStringLiteral("/unused"));
        // Replaces the path after the resource is built. Handed to a program, this value could be
        // read as an option instead of a file name.
        option.value = QStringLiteral("--version");
        // Said once per read of the file, by scheme and count, never by address.
        QTest::ignoreMessage(QtInfoMsg, "Stowly: the spaces file holds 1 link that will never be "
                                        "opened (1 javascript:)");
        auto store = fx.makeStore({space(QStringLiteral("A"), {script, option})}, 0, &desktop);
        QCOMPARE(store->activeSpace().resources.size(), 2);

        QMimeData drop;
        drop.setData(QStringLiteral("text/uri-list"), "data:text/html,<b>x</b>\r\n");
        store->handleDrop(&drop);
        QCOMPARE(store->activeSpace().resources.size(), 2);
        QCOMPARE(store->toast(), QStringLiteral("Won't add data: links"));
        // A drop that brings both says both.
        drop.setData(QStringLiteral("text/uri-list"),
                     "data:text/html,<b>x</b>\r\nhttps://example.org/b\r\njavascript:x()\r\n");
        store->handleDrop(&drop);
        QCOMPARE(store->activeSpace().resources.size(), 3);
        QCOMPARE(store->toast(),
                 QStringLiteral("Example added \u2014 Won't add data:, javascript: links"));

        store->open(script);
        QCOMPARE(store->toast(), QStringLiteral("Won't open javascript: links"));
        store->open(option);
        QVERIFY(desktop.opened.isEmpty());
    }

    // The timers are checked by ordering, not by measuring: a probe due between the first
    // timer and the second runs between them however late the event loop gets to both.
    void aNewToastRestartsItsTime()
    {
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("A"))});
        QString atProbe;
        store->showToast(QStringLiteral("first"));
        at(1000, store.get(), [&] { store->showToast(QStringLiteral("second")); });
        at(2200, store.get(), [&] { atProbe = store->toast(); });
        QTRY_COMPARE_WITH_TIMEOUT(atProbe, QStringLiteral("second"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(store->toast().isNull(), 10000);
    }

    void copiedMarkGoesOnlyWithItsOwnTimer()
    {
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("A"))});
        const Resource first = link(QStringLiteral("1"), QStringLiteral("https://one.org"));
        const Resource second = link(QStringLiteral("2"), QStringLiteral("https://two.org"));
        QUuid atProbe;
        // A null id at the probe could mean that it has not run yet or that the mark went too
        // soon. The flag tells these apart, so the second case fails at the comparison.
        bool probed = false;
        store->copy(first);
        QCOMPARE(store->copiedID(), first.id);
        at(700, store.get(), [&] { store->copy(second); });
        // This is 1700 ms after the first copy and 1000 ms after the second: late enough for a
        // leftover first timer to have fired, early enough for the second mark to remain.
        at(1700, store.get(), [&] {
            atProbe = store->copiedID();
            probed = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(probed, 10000);
        QCOMPARE(atProbe, second.id);
        QTRY_VERIFY_WITH_TIMEOUT(store->copiedID().isNull(), 10000);
    }

    void flashGoesOnlyWithItsOwnTimer()
    {
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("A"))});
        const Resource first = link(QStringLiteral("1"), QStringLiteral("https://one.org"));
        const Resource second = link(QStringLiteral("2"), QStringLiteral("https://two.org"));
        QUuid atProbe;
        bool probed = false;
        store->add({first});
        QCOMPARE(store->flashID(), first.id);
        at(500, store.get(), [&] { store->add({second}); });
        // The probe falls 1200 ms after the first add and 700 ms after the second, so a flash
        // cleared by the first add's timer would already be gone here.
        at(1200, store.get(), [&] {
            atProbe = store->flashID();
            probed = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(probed, 10000);
        QCOMPARE(atProbe, second.id);
        QTRY_VERIFY_WITH_TIMEOUT(store->flashID().isNull(), 10000);
    }
};

// The .moc include after this has to stay: a Q_OBJECT class defined in a .cpp file needs its
// generated meta-object code compiled in the same unit, and Qt Test finds the slots through it.
STOWLY_STORE_TEST_MAIN(TestStoreResources)
#include "tst_storeresources.moc"

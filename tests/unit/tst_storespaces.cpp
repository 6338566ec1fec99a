// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "storetestsupport.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace StoreTest;

namespace {

// Gives the order of the Spaces in a form that can be compared with a list of literals.
QStringList names(const Store &store)
{
    QStringList out;
    for (const Space &s : store.spaces())
        out.append(s.name);
    return out;
}

// For tests where only names and order matter: the Spaces have no entries and share the default
// colour, blue.
QList<Space> spacesNamed(const QStringList &list)
{
    QList<Space> out;
    for (const QString &n : list)
        out.append(space(n));
    return out;
}

} // namespace

// Checks how Spaces are added, renamed, coloured, deleted and reordered, and how the Store keeps
// its shown index, its signals and its pending save in step. A change is expected to leave a save
// pending and a refused or empty one is not, so isSavePending() serves as the test for "nothing
// happened". A rename also rewrites tags on real files in the background; such tests call settle()
// before they read the files. An Immutable guard makes a file refuse the write for as long as the
// guard lives.
class TestStoreSpaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Everything that belongs to the Space just left is set first, so that each check after the
    // switch has something to find if the reset missed it.
    void switchToResetsTheTransientState()
    {
        Fixture fx;
        auto store = fx.makeStore(spacesNamed({"A", "B", "C"}));
        store->setQuery(QStringLiteral("plan"));
        store->setIsSearchOpen(true);
        store->setSelectedResult(3);
        store->setIsAddingResource(true);
        store->setEditingResourceID(QUuid::createUuid());
        store->setShowSelector(true);
        store->dragBy(-40, 380);

        store->switchTo(2);
        QCOMPARE(store->activeIndex(), 2);
        QCOMPARE(store->query(), QString());
        QVERIFY(!store->isSearchOpen());
        QCOMPARE(store->selectedResult(), 0);
        QVERIFY(!store->isAddingResource());
        QVERIFY(store->editingResourceID().isNull());
        QVERIFY(!store->showSelector());
        QCOMPARE(store->rawDrag(), 0.0);
        QVERIFY(store->isSavePending());

        // Showing the Space already on show still saves: the index is part of the file.
        QVERIFY(store->saveNow());
        store->switchTo(2);
        QVERIFY(store->isSavePending());
    }

    // With three Spaces the valid indices are 0 to 2, so 3 is the nearest wrong one at the upper
    // end.
    void switchToOutOfRangeDoesNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("negative") << -1;
        QTest::newRow("one past the end") << 3;
        QTest::newRow("far past the end") << 5;
    }

    // The query must survive too: the index has to be checked before the reset starts, or a
    // refused switch would still wipe the user's text.
    void switchToOutOfRangeDoesNothing()
    {
        QFETCH(int, index);
        Fixture fx;
        auto store = fx.makeStore(spacesNamed({"A", "B", "C"}), 1);
        store->setQuery(QStringLiteral("x"));
        store->switchTo(index);
        QCOMPARE(store->activeIndex(), 1);
        QCOMPARE(store->query(), QStringLiteral("x"));
        QVERIFY(!store->isSavePending());
    }

    // The palette order is blue, orange, green, violet, pink, teal, yellow, red, indigo. With blue
    // and green in use the first free one is orange. Once all nine are in use, the number of
    // existing Spaces picks the colour: 9 mod 9 is 0, blue, and 10 mod 9 is 1, orange.
    void addSpace_data()
    {
        QTest::addColumn<QList<SpaceColor>>("colors");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<SpaceColor>("color");
        using C = SpaceColor;
        QTest::newRow("trimmed, first free palette colour")
            << QList<C>{C::blue, C::green} << QStringLiteral("  Work \n") << QStringLiteral("Work")
            << C::orange;
        QTest::newRow("graphite is never handed out")
            << QList<C>{C::graphite} << QStringLiteral("X") << QStringLiteral("X") << C::blue;
        QTest::newRow("all nine used: count mod 9")
            << QList<C>{C::blue, C::orange, C::green, C::violet, C::pink,
                        C::teal, C::yellow, C::red,   C::indigo}
            << QStringLiteral("Tenth") << QStringLiteral("Tenth") << C::blue;
        QTest::newRow("all nine used plus one more")
            << QList<C>{C::blue, C::orange, C::green, C::violet, C::pink,
                        C::teal, C::yellow, C::red,   C::indigo, C::blue}
            << QStringLiteral("Eleventh") << QStringLiteral("Eleventh") << C::orange;
    }

    void addSpace()
    {
        QFETCH(QList<SpaceColor>, colors);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(SpaceColor, color);
        QList<Space> spaces;
        // One Space per colour in the row, so the number of colours is also the index the new
        // Space must get.
        for (int i = 0; i < colors.size(); ++i)
            spaces.append(space(QString::number(i), {}, colors[i]));
        Fixture fx;
        auto store = fx.makeStore(spaces);
        // Attached after the Store is built, so it counts the signals of addSpace() alone.
        QSignalSpy inserted(store.get(), &Store::spaceInserted);

        store->addSpace(typed);
        QCOMPARE(store->spaces().size(), colors.size() + 1);
        const Space &added = store->spaces().last();
        QCOMPARE(added.name, name);
        // The tag starts out equal to the trimmed name, not to the text as typed.
        QCOMPARE(added.finderTag, name);
        QCOMPARE(added.color, color);
        QCOMPARE(added.appearanceOpacity, 0.55);
        // The new Space is put at the end and shown at once, so its index equals the old count.
        // The signal carries the same index.
        QCOMPARE(store->activeIndex(), colors.size());
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().first().toInt(), colors.size());
        QVERIFY(store->isSavePending());
    }

    // A name made of blanks, tabs and line breaks is empty once trimmed, and must not create a
    // Space without a name.
    void addSpaceWithABlankNameDoesNothing()
    {
        Fixture fx;
        auto store = fx.makeStore(spacesNamed({"A"}));
        store->addSpace(QStringLiteral(" \t\n "));
        QCOMPARE(store->spaces().size(), 1);
        QVERIFY(!store->isSavePending());
    }

    // A file tag cannot hold a comma: such a name would split into two tags, and the next sync
    // would drop every file of the Space. Neither adding nor renaming takes one.
    void namesWithACommaAreRefused()
    {
        Fixture fx;
        // The file really carries the tag and its entry is marked as tag-sourced, so a rename that
        // slipped through would show up on the file as well as in the list.
        const QString sourced = fx.makeFile(QStringLiteral("plan.pdf"), "Work");
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(sourced, true)})});
        // The returned text has to mention the comma, so the user learns what is wrong; an empty
        // text means that the name can be used.
        QVERIFY(Store::spaceNameProblem(QStringLiteral("Work, Home")).contains(u','));
        QCOMPARE(Store::spaceNameProblem(QStringLiteral("Work")), QString());
        store->renameSpace(store->spaces().first().id, QStringLiteral("Work, Home"));
        store->addSpace(QStringLiteral("A,B"));
        QCOMPARE(store->spaces().size(), 1);
        QCOMPARE(store->spaces().first().name, QStringLiteral("Work"));
        QCOMPARE(store->spaces().first().finderTag, QStringLiteral("Work"));
        QCOMPARE(FinderTags::names(sourced), QStringList{"Work"});
        QVERIFY(!store->isSavePending());
    }

    // Covers three kinds of entry in one Space: a file that is there because of its tag, a file
    // without the tag, and a link. The rename may touch the first alone, and other tags such as
    // "Red" have to survive.
    void renameMovesTheTagOnTagSourcedFilesOnly()
    {
        Fixture fx;
        const QString sourced = fx.makeFile(QStringLiteral("plan.pdf"), "Red,Work");
        // A file whose tagging failed (here at start-up) is not tag-sourced.
        const QString untagged = fx.makeFile(QStringLiteral("notes.txt"), "Red");
        // Declared outside the block so that the Store lives on after the guard is gone. The file
        // is locked only while the Store starts; by the time of the rename it could be written, so
        // its unchanged tags show that it was skipped and not that the write failed.
        std::unique_ptr<Store> store;
        {
            Immutable guard(untagged);
            QVERIFY(guard.ok());
            // Has to come before the call that logs. QTest also fails the test if the announced
            // message never arrives, so this checks that the tagging was tried and failed.
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Stowly: could not tag .*notes"));
            store = fx.makeStore(
                {space(QStringLiteral("Work"),
                       {file(sourced, true), file(untagged, false),
                        link(QStringLiteral("Docs"), QStringLiteral("https://example.org"))})});
        }
        QSignalSpy changed(store.get(), &Store::spaceChanged);

        store->renameSpace(store->spaces().first().id, QStringLiteral("  Projects "));
        QCOMPARE(store->spaces().first().name, QStringLiteral("Projects"));
        QCOMPARE(store->spaces().first().finderTag, QStringLiteral("Projects"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(store->isSavePending());
        // The files are written off the main thread; until the new tag is on, the record is
        // saved as not tag-sourced, so that stopping now would not drop it at the next start.
        QVERIFY(!store->spaces().first().resources.at(0).fromFinderTag);
        QVERIFY(settle(store.get()));
        // "Work" is gone, "Red" is kept and the new tag stands at the end.
        QCOMPARE(FinderTags::names(sourced), (QStringList{"Red", "Projects"}));
        QCOMPARE(FinderTags::names(untagged), QStringList{"Red"});
        // The mark is back once the new tag is on the file. The second entry never had it and does
        // not gain it from the rename.
        QVERIFY(store->spaces().first().resources.at(0).fromFinderTag);
        QVERIFY(!store->spaces().first().resources.at(1).fromFinderTag);
        QCOMPARE(store->toast(), QString());
    }

    // Tag names compare without case, so adding "WORK" to a file tagged "Work" would write
    // nothing and removing "Work" afterwards would leave it untagged. The file must end up
    // with the new spelling only, and stay in the Space.
    void caseOnlyRenameRespellsTheTag()
    {
        Fixture fx;
        const QString sourced = fx.makeFile(QStringLiteral("plan.pdf"), "Red,Work,Blue");
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(sourced, true)})});

        store->renameSpace(store->spaces().first().id, QStringLiteral("WORK"));
        QCOMPARE(store->spaces().first().finderTag, QStringLiteral("WORK"));
        QVERIFY(settle(store.get()));
        QVERIFY(store->spaces().first().resources.first().fromFinderTag);
        // Respelled in place: the other tags and the order stay as they were.
        QCOMPARE(rawTags(sourced), QByteArray("Red,WORK,Blue"));

        // Plays a sync in which the tag is reported as "work", in yet another spelling. It must
        // still be taken for the Space's tag "WORK", or the file would count as untagged and lose
        // its entry.
        store->syncFinderTaggedFiles({{QStringLiteral("work"), {sourced}}});
        QVERIFY(settle(store.get()));
        QCOMPARE(store->spaces().first().resources.size(), 1);
    }

    // The two rows part at the end: after a failed write the file still says "Work", which no
    // longer fits "Projects" but does fit "work", because tags compare without case.
    void renameFailureShowsAToastAndStillRenames_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::newRow("other name") << QStringLiteral("Projects");
        QTest::newRow("case only") << QStringLiteral("work");
    }

    // A file that cannot be written must not hold up the rename: the name and tag of the Space
    // change at once, the user gets a toast, and the entry stays.
    void renameFailureShowsAToastAndStillRenames()
    {
        QFETCH(QString, newName);
        Fixture fx;
        const QString locked = fx.makeFile(QStringLiteral("locked.txt"), "Work");
        auto store = fx.makeStore({space(QStringLiteral("Work"), {file(locked, true)})});
        {
            Immutable guard(locked);
            QVERIFY2(guard.ok(), "the test file system must support the immutable flag");
            QTest::ignoreMessage(
                QtInfoMsg,
                QRegularExpression("^Stowly: could not update the file tag of .*locked"));
            store->renameSpace(store->spaces().first().id, newName);
            // Has to happen inside the block. The write runs off the main thread, and if the guard
            // were released first it could still succeed.
            QVERIFY(settle(store.get()));
        }
        QCOMPARE(store->toast(), QStringLiteral("Could not update a file tag"));
        QCOMPARE(store->spaces().first().name, newName);
        QCOMPARE(store->spaces().first().finderTag, newName);
        // Reads the tags with their spelling, so that a change from "Work" to "work" would be
        // noticed.
        QCOMPARE(rawTags(locked), QByteArray("Work"));
        // The entry stays. A file without the new tag is no longer tag-sourced: no sync drops
        // it, and the next start tags it (a file that kept the old spelling keeps its tag).
        QCOMPARE(store->spaces().first().resources.size(), 1);
        // For "Projects" the comparison is not 0, so the mark is expected to be off. For "work" it
        // is 0 and the mark stays on.
        QCOMPARE(store->spaces().first().resources.first().fromFinderTag,
                 newName.compare(QStringLiteral("Work"), Qt::CaseInsensitive) == 0);
        // The empty map reports no tagged file at all, the hardest case for the entry, and it has
        // to remain in both rows.
        store->syncFinderTaggedFiles({});
        QVERIFY(settle(store.get()));
        QCOMPARE(store->spaces().first().resources.size(), 1);
    }

    // Both calls must end before anything is marked as changed: a blank name for a known Space,
    // then a good name for an id that no Space has.
    void renameIgnoresBlankNamesAndUnknownIds()
    {
        Fixture fx;
        auto store = fx.makeStore(spacesNamed({"A"}));
        store->renameSpace(store->spaces().first().id, QStringLiteral("   "));
        store->renameSpace(QUuid::createUuid(), QStringLiteral("B"));
        QCOMPARE(names(*store), QStringList{"A"});
        QVERIFY(!store->isSavePending());
    }

    // Values are limited to the range 0 to 1 before they are stored. The last row gives the value
    // a new Space already has, 0.55, and so must not cause a save.
    void setColorAndIntensity_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("saves");
        QTest::newRow("within range") << 0.3 << 0.3 << true;
        QTest::newRow("above one") << 1.7 << 1.0 << true;
        QTest::newRow("below zero") << -0.2 << 0.0 << true;
        QTest::newRow("unchanged") << 0.55 << 0.55 << false;
    }

    void setColorAndIntensity()
    {
        QFETCH(double, given);
        QFETCH(double, stored);
        QFETCH(bool, saves);
        Fixture fx;
        auto store = fx.makeStore(spacesNamed({"A", "B"}));
        // The second Space is used while the first is on show, so the setters have to go by the id
        // and not by the shown index.
        const QUuid b = store->spaces().at(1).id;
        store->setColorIntensity(given, b);
        QCOMPARE(store->spaces().at(1).appearanceOpacity, stored);
        QCOMPARE(store->isSavePending(), saves);

        // Clears what the intensity change left pending, so that the colour checks start clean. It
        // must also succeed in the row where there was nothing to save.
        QVERIFY(store->saveNow());
        store->setColor(SpaceColor::blue, b); // already blue
        QVERIFY(!store->isSavePending());
        // A new colour, but for an unknown id: this separates "no such Space" from "same colour"
        // in the check above.
        store->setColor(SpaceColor::teal, QUuid::createUuid());
        QVERIFY(!store->isSavePending());
        store->setColor(SpaceColor::teal, b);
        QCOMPARE(store->spaces().at(1).color, SpaceColor::teal);
        QVERIFY(store->isSavePending());
    }

    // Deleting the shown Space puts its successor on show at the same index: with B gone from A,
    // B, C, index 1 is C. If it was the last, the index drops by one, from 2 to 1. Deleting one
    // further up also lowers the index, but the same Space stays on show.
    void deleteSpace_data()
    {
        QTest::addColumn<QStringList>("spaces");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<int>("activeAfter");
        QTest::newRow("the shown one, last in the list")
            << QStringList{"A", "B", "C"} << 2 << 2 << "B" << 1;
        QTest::newRow("the shown one, in the middle")
            << QStringList{"A", "B", "C"} << 1 << 1 << "C" << 1;
        QTest::newRow("one before the shown one")
            << QStringList{"A", "B", "C"} << 2 << 0 << "C" << 1;
        QTest::newRow("one after the shown one")
            << QStringList{"A", "B", "C"} << 0 << 2 << "A" << 0;
        QTest::newRow("the only one is kept") << QStringList{"A"} << 0 << 0 << "A" << 0;
    }

    void deleteSpace()
    {
        QFETCH(QStringList, spaces);
        QFETCH(int, active);
        QFETCH(int, deleted);
        QFETCH(QString, shownAfter);
        QFETCH(int, activeAfter);
        Fixture fx;
        auto store = fx.makeStore(spacesNamed(spaces), active);
        QSignalSpy removed(store.get(), &Store::spaceRemoved);
        store->deleteSpace(store->spaces().at(deleted).id);
        QCOMPARE(store->activeIndex(), activeAfter);
        QCOMPARE(store->activeSpace().name, shownAfter);
        // The list may never become empty, because there is always a Space on show. The refused
        // call sends no signal and leaves no save pending.
        const bool refused = spaces.size() == 1;
        QCOMPARE(store->spaces().size(), refused ? 1 : spaces.size() - 1);
        QCOMPARE(removed.size(), refused ? 0 : 1);
        QCOMPARE(store->isSavePending(), !refused);
    }

    // The destination is a gap in the list as it was before the move, from 0 to the number of
    // Spaces, so 4 means the end. Moving offsets 0 and 3 to gap 2 takes A and D out and puts them,
    // in that order, before C: B, A, D, C. The shown C goes from index 2 to 3.
    void moveSpace_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("destination");
        QTest::addColumn<int>("active");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("activeAfter");
        QTest::newRow("shown one to the end")
            << QList<int>{0} << 4 << 0 << QStringList{"B", "C", "D", "A"} << 3;
        QTest::newRow("last to the front")
            << QList<int>{3} << 0 << 1 << QStringList{"D", "A", "B", "C"} << 2;
        QTest::newRow("two apart, before C")
            << QList<int>{0, 3} << 2 << 2 << QStringList{"B", "A", "D", "C"} << 3;
        QTest::newRow("onto itself")
            << QList<int>{1} << 1 << 1 << QStringList{"A", "B", "C", "D"} << 1;
    }

    void moveSpace()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(int, destination);
        QFETCH(int, active);
        QFETCH(QStringList, order);
        QFETCH(int, activeAfter);
        const QStringList before{"A", "B", "C", "D"};
        Fixture fx;
        auto store = fx.makeStore(spacesNamed(before), active);
        // Remembered by name, since the index may change while the Space on show may not.
        const QString shown = store->activeSpace().name;
        QSignalSpy moved(store.get(), &Store::spaceMoved);

        store->moveSpace(offsets, destination);
        QCOMPARE(names(*store), order);
        QCOMPARE(store->activeIndex(), activeAfter);
        QCOMPARE(store->activeSpace().name, shown);

        // A list model replaying the single moves ends in the same order.
        QStringList replay = before;
        for (const QList<QVariant> &step : moved)
            replay.move(step.at(0).toInt(), step.at(1).toInt());
        QCOMPARE(replay, order);
    }

    // With two Spaces the offsets are 0 and 1 and the gaps 0 to 2. The first call has a bad
    // offset, the second a bad destination, and the third a good destination but nothing to move.
    void moveSpaceIgnoresPositionsOutOfRange()
    {
        Fixture fx;
        auto store = fx.makeStore(spacesNamed({"A", "B"}));
        store->moveSpace({2}, 0);
        store->moveSpace({0}, 3);
        store->moveSpace({}, 1);
        QCOMPARE(names(*store), (QStringList{"A", "B"}));
        QVERIFY(!store->isSavePending());
    }

    void colorsAreAssignedOnceForListsThatPredateThem()
    {
        const QString flag = QStringLiteral("didAssignSpaceColors");
        const QList<Space> greys{space("A", {}, SpaceColor::graphite),
                                 space("B", {}, SpaceColor::graphite),
                                 space("C", {}, SpaceColor::graphite)};
        Fixture fx;
        // Puts the user in the state before the colours were assigned. The flag outlives a single
        // Store, which is why the later steps depend on what this first start leaves behind.
        UserDefaults::setFlag(flag, false);
        auto first = fx.makeStoreKeepingFlags(greys);
        QCOMPARE(first->spaces().at(0).color, SpaceColor::blue);
        QCOMPARE(first->spaces().at(1).color, SpaceColor::orange);
        QCOMPARE(first->spaces().at(2).color, SpaceColor::green);
        QVERIFY(UserDefaults::flag(flag));
        // The save runs by itself after the start. Waiting for the file and for the end of the
        // pending state makes sure the read below sees the finished list.
        QTRY_VERIFY(QFileInfo::exists(fx.spacesFile()) && !first->isSavePending());
        // Takes the second Space's colour from the saved file, which shows that the assigned
        // colours were stored and not just held in memory.
        QVERIFY(SnapshotCodec::decode([&] {
                    QFile f(fx.spacesFile());
                    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                }())
                    ->spaces.at(1)
                    .color == SpaceColor::orange);

        // Only once per user: a later start leaves grey Spaces grey.
        auto second = fx.makeStoreKeepingFlags(greys);
        QCOMPARE(second->spaces().at(0).color, SpaceColor::graphite);
        QVERIFY(!second->isSavePending());

        // A list where the user chose any colour is left alone, and the flag still gets set.
        UserDefaults::setFlag(flag, false);
        // One red Space among the grey ones is enough to leave the whole list alone, so the grey
        // one is not given a colour either.
        auto chosen = fx.makeStoreKeepingFlags(
            {space("A", {}, SpaceColor::graphite), space("B", {}, SpaceColor::red)});
        QCOMPARE(chosen->spaces().at(0).color, SpaceColor::graphite);
        QVERIFY(!chosen->isSavePending());
        QVERIFY(UserDefaults::flag(flag));
    }

    // The accent is the colour of the Space on show, so it changes in two ways: by showing another
    // Space and by recolouring the shown one. Recolouring a Space that is not on show must send no
    // signal, which is why the count stays at 1 in between.
    void accentFollowsTheSpaceOnShow()
    {
        Fixture fx;
        auto store =
            fx.makeStore({space("A", {}, SpaceColor::red), space("B", {}, SpaceColor::teal)});
        QSignalSpy accent(store.get(), &Store::accentColorChanged);
        QCOMPARE(store->accentColor(), SpaceColor::red);
        store->switchTo(1);
        QCOMPARE(store->accentColor(), SpaceColor::teal);
        QCOMPARE(accent.size(), 1);
        store->setColor(SpaceColor::pink, store->spaces().at(0).id); // not on show
        QCOMPARE(accent.size(), 1);
        store->setColor(SpaceColor::green, store->spaces().at(1).id);
        QCOMPARE(store->accentColor(), SpaceColor::green);
        QCOMPARE(accent.size(), 2);
    }
};

// As the class with Q_OBJECT stands in this .cpp, the .moc include has to follow it.
STOWLY_STORE_TEST_MAIN(TestStoreSpaces)
#include "tst_storespaces.moc"

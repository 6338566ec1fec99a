// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "storetestsupport.h"

using namespace StoreTest;

namespace {

// Keeps the order of the list, so comparing the result checks the ranking as well as which entries
// matched.
QStringList namesOf(const QList<Resource> &resources)
{
    QStringList out;
    for (const Resource &r : resources)
        out.append(r.name);
    return out;
}

// The example Space: two word matches, a prefix match and a match on the value only.
QList<Resource> planSpace()
{
    return {file(QStringLiteral("/docs/Project plan.pdf")), file(QStringLiteral("/docs/Plans")),
            file(QStringLiteral("/docs/Old planning notes")),
            link(QStringLiteral("GitHub"), QStringLiteral("https://github.com/me/plan"))};
}

} // namespace

// Checks search through the Store's public calls: a slot builds a Store from literal Spaces, sets
// a query or a selection, acts, and reads back results, flags or what a RecordingDesktop noted.
// Results are read straight after setQuery(), with no wait, while work on files needs QTRY_COMPARE
// or settle(). The later slots cover the keyboard: moving the selection, submitting, and closing
// layers with Escape. Slots ending in _data feed the rows of the slot with the same name, and each
// row gets its own Fixture and Store.
class TestStoreSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The columns hold the Space's entries, the typed text and the names expected back in order.
    // The scores noted beside the mixed list (100, 80, 60, 40, 10) explain the rows; the test
    // itself sees nothing but the order.
    void ranking_data()
    {
        QTest::addColumn<QList<Resource>>("resources");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        // "Project plan.pdf" and "Old planning notes" tie as word matches, so the one that comes
        // first in the Space stays first.
        QTest::newRow("rules in order, equal scores keep the Space's order")
            << planSpace() << QStringLiteral("plan")
            << QStringList{"Plans", "Project plan.pdf", "Old planning notes", "GitHub"};
        QTest::newRow("query is trimmed of blanks and lower-cased")
            << planSpace() << QStringLiteral(" \tPLAN ")
            << QStringList{"Plans", "Project plan.pdf", "Old planning notes", "GitHub"};
        // The letters p, p and d occur in that order in "Project plan.pdf": the P of Project, the
        // p of plan and the d of pdf. The other three entries have no such run, so they are left
        // out rather than ranked last.
        QTest::newRow("subsequence only")
            << planSpace() << QStringLiteral("ppd") << QStringList{"Project plan.pdf"};
        QTest::newRow("no match") << planSpace() << QStringLiteral("zzz") << QStringList{};
        QTest::newRow("blank query lists the whole Space")
            << planSpace() << QStringLiteral("   ")
            << QStringList{"Project plan.pdf", "Plans", "Old planning notes", "GitHub"};

        // Listed out of rank on purpose. Sorting by score gives 100, 80, 60, 40, 10, 10, and the
        // two entries with 10 points keep their order here, "a1b2c3" before "a-b-c". The entry
        // named "x" can be found through its folder "/abc" alone.
        const QList<Resource> mixed{
            file(QStringLiteral("/x/a1b2c3")),  // 10: a…b…c
            file(QStringLiteral("/x/xxabc")),   // 60: inside a word
            file(QStringLiteral("/abc/x")),     // 40: in the path only
            file(QStringLiteral("/x/one_abc")), // 80: "_" separates words
            file(QStringLiteral("/x/ABCdef")),  // 100: prefix, after lower-casing
            file(QStringLiteral("/x/a-b-c")),   // 10 ("-" is not in the query)
        };
        QTest::newRow("every rule")
            << mixed << QStringLiteral("abc")
            << QStringList{"ABCdef", "one_abc", "xxabc", "x", "a1b2c3", "a-b-c"};
        // The better match stands second in the Space, so it can come first only through its
        // score: "plan.pdf draft" begins with the whole query, while "my plan.pdf" has it further
        // in.
        QTest::newRow("a query that is not all letters cannot begin a word")
            << QList<Resource>{file(QStringLiteral("/x/my plan.pdf")),
                               file(QStringLiteral("/x/plan.pdf draft"))}
            << QStringLiteral("plan.pdf") << QStringList{"plan.pdf draft", "my plan.pdf"};

        // Unicode: letters of other scripts make words; digits too; surrogate pairs are whole.
        QTest::newRow("words in other scripts")
            << QList<Resource>{file(QStringLiteral("/x/Отчёт за год")),
                               file(QStringLiteral("/x/год"))}
            << QStringLiteral("ГОД") << QStringList{"год", "Отчёт за год"};
        // U+1D41B is a letter that takes two UTF-16 units. Read whole, it keeps "cd" inside a word
        // (60), below the word start in "zz cd" (80). Were its halves taken as separators, both
        // would score 80 and the Space's order would put this entry first.
        QTest::newRow("a letter outside the basic plane stays inside its word")
            << QList<Resource>{file(QString::fromUtf8("/x/a\U0001D41Bcd")),
                               file(QStringLiteral("/x/zz cd"))}
            << QStringLiteral("cd") << QStringList{"zz cd", QString::fromUtf8("a\U0001D41Bcd")};
        // The counterpart of the row above: U+1F600 is no letter, so "cd" after it begins a word
        // (80) and overtakes "xcd" (60), which stands first in the Space.
        QTest::newRow("a symbol outside the basic plane separates words")
            << QList<Resource>{file(QStringLiteral("/x/xcd")),
                               file(QString::fromUtf8("/x/a\U0001F600cd"))}
            << QStringLiteral("cd") << QStringList{QString::fromUtf8("a\U0001F600cd"), "xcd"};
        // "é" written as e + combining accent is one character: "e" alone does not match it.
        QTest::newRow("subsequence compares whole characters")
            << QList<Resource>{file(QString::fromUtf8("/x/cafe\u0301 x")),
                               file(QString::fromUtf8("/x/ca fe"))}
            << QString::fromUtf8("cfe\u0301") << QStringList{QString::fromUtf8("cafe\u0301 x")};
        // Compared unit by unit, c, e and s would all be found in order, because the accent is a
        // separate unit after a plain e. Compared by whole characters there is no "e" in the name,
        // so nothing matches.
        QTest::newRow("a base letter does not match its accented character")
            << QList<Resource>{file(QString::fromUtf8("/x/cafe\u0301s"))} << QStringLiteral("ces")
            << QStringList{};
    }

    void ranking()
    {
        QFETCH(QList<Resource>, resources);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Declared before the Store, so that it is destroyed after it. The other slots keep the
        // same order.
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("S"), resources)});
        store->setQuery(query);
        QCOMPARE(namesOf(store->results()), expected);
    }

    // Results must not be a snapshot taken when the query was set: renaming an entry has to bring
    // it in or drop it while the query stays the same.
    void resultsFollowEditsAndTheSpaceOnShow()
    {
        Fixture fx;
        auto store = fx.makeStore(
            {space(QStringLiteral("A"),
                   {link(QStringLiteral("Plan A"), QStringLiteral("https://a.org")),
                    link(QStringLiteral("Notes"), QStringLiteral("https://n.org"))}),
             space(QStringLiteral("B"),
                   {link(QStringLiteral("Plan B"), QStringLiteral("https://b.org"))})});
        store->setQuery(QStringLiteral("plan"));
        QCOMPARE(namesOf(store->results()), QStringList{"Plan A"});

        // This is a copy, so the Store sees the new name only when update() is called. The copy
        // carries the id of the stored entry.
        Resource notes = store->activeSpace().resources.at(1);
        notes.name = QStringLiteral("Planner");
        store->update(notes);
        // Both names now begin with "plan" and tie, so they come in the Space's order.
        QCOMPARE(namesOf(store->results()), (QStringList{"Plan A", "Planner"}));

        Resource first = store->activeSpace().resources.at(0);
        first.name = QStringLiteral("Old");
        store->update(first);
        QCOMPARE(namesOf(store->results()), QStringList{"Planner"});

        store->switchTo(1);
        // The query has to be set again, because switchTo() clears it.
        store->setQuery(QStringLiteral("PLAN"));
        QCOMPARE(namesOf(store->results()), QStringList{"Plan B"});
    }

    // Both files are named "plan", so the name could not tell which Space was searched. The test
    // compares the path instead, with the second Space on show.
    void onlyTheSpaceOnShowIsSearched()
    {
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("A"), {file(QStringLiteral("/a/plan"))}),
                                   space(QStringLiteral("B"), {file(QStringLiteral("/b/plan"))})},
                                  1);
        store->setQuery(QStringLiteral("plan"));
        QCOMPARE(store->results().size(), 1);
        QCOMPARE(store->results().first().value, QStringLiteral("/b/plan"));
    }

    // Only blanks and tabs are trimmed from a query. A lone line break therefore counts as text,
    // although names of Spaces do lose theirs.
    void isSearching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("searching");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces and tabs") << QStringLiteral(" \t ") << false;
        QTest::newRow("text") << QStringLiteral(" a ") << true;
        QTest::newRow("a line break is not trimmed") << QStringLiteral("\n") << true;
    }

    void isSearching()
    {
        QFETCH(QString, query);
        QFETCH(bool, searching);
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("A"))});
        store->setQuery(query);
        QCOMPARE(store->isSearching(), searching);
    }

    // The rows assume three results, so valid positions are 0 to 2. Going back 7 from 0 gives -7,
    // whose remainder by 3 is -1 in C++; it has to be lifted by 3 to land on 2.
    void moveSelectionWrapsAround_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("to");
        QTest::newRow("down from the last") << 2 << 1 << 0;
        QTest::newRow("up from the first") << 0 << -1 << 2;
        QTest::newRow("down") << 0 << 1 << 1;
        QTest::newRow("stale, past the end") << 5 << 1 << 0;
        QTest::newRow("large step back") << 0 << -7 << 2;
    }

    void moveSelectionWrapsAround()
    {
        QFETCH(int, from);
        QFETCH(int, step);
        QFETCH(int, to);
        Fixture fx;
        // With no query set, the results are the whole Space, here the first three entries.
        auto store = fx.makeStore({space(QStringLiteral("A"), planSpace().mid(0, 3))});
        store->setSelectedResult(from);
        store->moveSelection(step);
        QCOMPARE(store->selectedResult(), to);
    }

    // With an empty result list there is no count to wrap around, so the selection has to stay as
    // it is. It also shows that setSelectedResult() keeps a position no result has.
    void moveSelectionWithoutResultsDoesNothing()
    {
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("A"), planSpace())});
        store->setQuery(QStringLiteral("zzz"));
        store->setSelectedResult(1);
        store->moveSelection(1);
        QCOMPARE(store->selectedResult(), 1);
    }

    void keyboardActionsUseTheSelectedResult()
    {
        // The Store gets a pointer to it, so it is declared first and outlives the Store.
        RecordingDesktop desktop;
        Fixture fx;
        const QString a = fx.makeFile(QStringLiteral("alpha.txt"));
        const QString b = fx.makeFile(QStringLiteral("beta.txt"));
        auto store = fx.makeStore({space(QStringLiteral("A"), {file(a), file(b)})}, 0, &desktop);

        // A stale selection past the end acts on the last result.
        store->setSelectedResult(5);
        store->submitSearch();
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(b)});
        store->copySelected();
        QCOMPARE(desktop.copiedFiles, QStringList{b});
        // The Store also remembers the id of the copied entry, here the second one, which matches
        // the file that went to the desktop.
        QCOMPARE(store->copiedID(), store->spaces().first().resources.at(1).id);
        store->revealSelected();
        QCOMPARE(desktop.revealed, QStringList{b});

        store->setQuery(QStringLiteral("alp"));
        store->setSelectedResult(0);
        store->submitSearch();
        QCOMPARE(desktop.opened.last(), QUrl::fromLocalFile(a));
        // Opening a result leaves the query in place, whereas adding a typed link or path clears
        // it.
        QCOMPARE(store->query(), QStringLiteral("alp"));
    }

    void submitWithoutMatchesAddsTypedLinksOrPaths_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("added");
        QTest::newRow("a URL") << QStringLiteral("https://example.org/docs") << true;
        QTest::newRow("a bare domain") << QStringLiteral("example.org") << true;
        QTest::newRow("neither") << QStringLiteral("zzz") << false;
    }

    // The one entry matches none of the typed texts, so submitSearch() has no result to open and
    // looks at the text itself. A link is appended and the query cleared; other text stays in the
    // field for the user to correct, and the Space is unchanged. Nothing is opened in either case.
    void submitWithoutMatchesAddsTypedLinksOrPaths()
    {
        QFETCH(QString, typed);
        QFETCH(bool, added);
        RecordingDesktop desktop;
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("A"), {file(QStringLiteral("/x/notes"))})},
                                  0, &desktop);
        store->setQuery(typed);
        store->submitSearch();
        QCOMPARE(store->activeSpace().resources.size(), added ? 2 : 1);
        QCOMPARE(store->query(), added ? QString() : typed);
        QVERIFY(desktop.opened.isEmpty());
        if (added)
            QCOMPARE(store->activeSpace().resources.last().kind, ResourceKind::link);
    }

    void submitAddsAnExistingPath()
    {
        Fixture fx;
        const QString path = fx.makeFile(QStringLiteral("report.pdf"));
        auto store = fx.makeStore({space(QStringLiteral("Inbox"))});
        store->setQuery(path);
        store->submitSearch();
        // Looked up off the main thread.
        QTRY_COMPARE(store->activeSpace().resources.size(), 1);
        QCOMPARE(store->activeSpace().resources.first().value, path);
        QCOMPARE(store->query(), QString());
        // The entry can appear before its file carries the tag, so the tag is read only after the
        // background work has ended.
        QVERIFY(settle(store.get()));
        QCOMPARE(FinderTags::names(path), QStringList{"Inbox"});
    }

    // Opens all layers at once, then presses Escape until nothing is left. The expected order is
    // the edited entry, the selector, the adding form, the query text, and last the search field
    // with its focus. After each step the next layer is checked to be still open, so a press that
    // closed two would be caught.
    void escapeClosesOneLayerAtATime()
    {
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("A"))});
        store->setIsSearchOpen(true);
        store->setSearchFocused(true);
        store->setQuery(QStringLiteral("  "));
        store->setIsAddingResource(true);
        store->setShowSelector(true);
        store->setEditingResourceID(QUuid::createUuid());

        QVERIFY(store->handleEscape());
        QVERIFY(store->editingResourceID().isNull());
        QVERIFY(store->showSelector());

        QVERIFY(store->handleEscape());
        QVERIFY(!store->showSelector());
        QVERIFY(store->isAddingResource());

        QVERIFY(store->handleEscape());
        QVERIFY(!store->isAddingResource());
        QCOMPARE(store->query(), QStringLiteral("  "));

        // Blanks count here: the untrimmed text is cleared, and the field keeps the focus.
        const int focus = store->focusRequest();
        QVERIFY(store->handleEscape());
        QCOMPARE(store->query(), QString());
        QCOMPARE(store->focusRequest(), focus + 1);
        QVERIFY(store->isSearchOpen());

        QVERIFY(store->handleEscape());
        QVERIFY(!store->isSearchOpen());
        QVERIFY(!store->searchFocused());

        // False tells the caller that the key was not used, since no layer was left to close.
        QVERIFY(!store->handleEscape());
    }

    // Sets every piece of passing state away from its default, then checks that one call resets
    // all of it. The Space on show is no part of that: index 1 stays, and unlike switchTo() the
    // call leaves no save pending.
    void prepareForShowResetsTheTransientState()
    {
        Fixture fx;
        auto store = fx.makeStore({space(QStringLiteral("A")), space(QStringLiteral("B"))}, 1);
        store->setQuery(QStringLiteral("x"));
        store->setIsSearchOpen(true);
        store->setSelectedResult(2);
        store->setShowSelector(true);
        store->setIsAddingResource(true);
        store->setEditingResourceID(QUuid::createUuid());
        store->dragBy(30, 380);
        // The reset's signals go out while the Store says it prepares the show.
        QList<Store::Activity> seen;
        connect(store.get(), &Store::isSearchOpenChanged, this,
                [&] { seen.append(store->activity()); });
        connect(store.get(), &Store::editingResourceIDChanged, this,
                [&] { seen.append(store->activity()); });

        store->prepareForShow();
        // Two entries means that each of the two signals went out exactly once, both during the
        // preparation.
        QCOMPARE(seen, QList<Store::Activity>(2, Store::Activity::PreparingForShow));
        QCOMPARE(store->activity(), Store::Activity::None);
        QCOMPARE(store->query(), QString());
        QVERIFY(!store->isSearchOpen());
        QCOMPARE(store->selectedResult(), 0);
        QVERIFY(!store->showSelector());
        QVERIFY(!store->isAddingResource());
        QVERIFY(store->editingResourceID().isNull());
        QCOMPARE(store->rawDrag(), 0.0);
        QCOMPARE(store->activeIndex(), 1);
        QVERIFY(!store->isSavePending());
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
STOWLY_STORE_TEST_MAIN(TestStoreSearch)
#include "tst_storesearch.moc"

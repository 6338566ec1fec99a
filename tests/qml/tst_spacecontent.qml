// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Stowly.Panel

// The pages: the empty-Space text, the "Add" line and the add field, search results with their
// hints, "No matches" and the add line, and which page shows what.
PanelTestCase {
    id: testCase
    name: "SpaceContent"

    function spacesWith(resources) {
        return [{ name: "Inbox", color: "blue", resources: resources },
                { name: "Work", color: "orange", resources: [
                      { name: "Roadmap", value: "https://example.org/roadmap", kind: "link" }] }];
    }

    function planResources() {
        return [{ name: "Project plan.pdf", value: fixture.makeFile("Project plan.pdf") },
                { name: "Plans", value: fixture.makeFile("Plans") },
                { name: "Old planning notes", value: fixture.makeFile("notes.txt") },
                { name: "GitHub", value: "https://github.com/plan", kind: "link" }];
    }

    // The rows on show, top to bottom.
    function rowNames(from) {
        return shown("", from).filter(i => i.resourceId !== undefined && i.name !== undefined)
                              .sort((a, b) => a.mapToItem(null, 0, 0).y - b.mapToItem(null, 0, 0).y)
                              .map(i => i.name);
    }

    // The list creates its rows as it lays out, so the rows are waited for. A long list is
    // compared by the rows it shows first.
    function compareRows(from, expected) {
        const isLong = expected.length >= 7;
        const actual = () => isLong ? rowNames(from).slice(0, expected.length) : rowNames(from);
        tryVerify(() => JSON.stringify(actual()) === JSON.stringify(expected), 3000);
        compare(actual(), expected);
    }

    function test_emptySpace() {
        makePanel(spacesWith([]));
        const p = page(0);
        compare(shown("emptyText", p).length, 1);
        compare(shown("emptyText", p)[0].text, "Drop files or links here, or add one below.");
        compare(shown("addButton", p).length, 1);
        compare(shown("addField", p).length, 0);

        mouseClick(shown("addButton", p)[0]);
        verify(store.isAddingResource);
        compare(shown("emptyText", p).length, 0);
        compare(shown("addField", p).length, 1);
        tryVerify(() => shown("draftField", p)[0].activeFocus);
        // Only the page on show opens its field: the neighbour a swipe brings in has the line.
        fixture.dragBy(store, -100);
        tryVerify(() => page(1) !== undefined);
        compare(shown("addField", page(1)).length, 0);
        compare(shown("addButton", page(1)).length, 1);
        compare(shown("addField").length, 1);
    }

    function test_headingIsInCapitals() {
        makePanel(spacesWith([]));
        const labels = findAll("", page(0)).filter(i => i.text === "RESOURCES");
        compare(labels.length, 1);
    }

    function test_startAddingOffersALinkFromTheClipboard_data() {
        return [
            { tag: "a link", clip: "https://example.com/a?b=1", draft: "https://example.com/a?b=1" },
            { tag: "a bare domain", clip: "example.com", draft: "https://example.com" },
            { tag: "plain words", clip: "just some words", draft: "" },
        ];
    }

    function test_startAddingOffersALinkFromTheClipboard(data) {
        makePanel(spacesWith([]));
        fixture.setClipboardText(data.clip);
        mouseClick(shown("addButton", page(0))[0]);
        const field = shown("draftField", page(0))[0];
        compare(field.text, data.draft);
        // What was offered is selected: a reflex Ctrl+V replaces it rather than doubling it.
        tryVerify(() => field.activeFocus);
        compare(field.selectedText, data.draft);
    }

    // Pasting on the panel (Ctrl+V outside a text field): one line of text opens the add field with it,
    // selected, for Return to add; files and several lines are added at once, as if dropped.
    function test_pasteOnThePanel_data() {
        return [
            { tag: "a link", clip: "https://example.org/paper", field: "https://example.org/paper",
              added: [] },
            { tag: "a path", path: "some notes.txt", field: "", added: [] },
            { tag: "several links", clip: "https://a.example/\nhttps://b.example/", field: null,
              added: ["A", "B"] },
            { tag: "files", files: ["Budget.ods", "Notes.md"], field: null,
              added: ["Budget.ods", "Notes.md"] },
            { tag: "nothing", clip: "   ", field: null, added: [] },
        ];
    }

    function test_pasteOnThePanel(data) {
        makePanel(spacesWith([]));
        let offered = data.field;
        if (data.files) {
            fixture.setClipboardFiles(data.files.map(name => fixture.makeFile(name)));
        } else if (data.path) {
            offered = fixture.makeFile(data.path);
            fixture.setClipboardText("  " + offered + " \n");
        } else {
            fixture.setClipboardText(data.clip);
        }
        // The search is open but does not hold the keyboard: the paste is the panel's.
        store.isSearchOpen = true;
        tryVerify(() => find("searchInput").activeFocus);
        find("searchInput").focus = false;
        tryVerify(() => !store.searchFocused);
        // What the panel's Ctrl+V calls.
        panel.bridge.paste();
        if (offered !== null) {
            verify(store.isAddingResource);
            verify(!store.isSearchOpen);
            const field = shown("draftField", page(0))[0];
            compare(field.text, offered);
            tryVerify(() => field.activeFocus);
            compare(field.selectedText, offered);
            // Return adds what was offered.
            keyClick(Qt.Key_Return);
            tryVerify(() => rowNames(page(0)).length === 1);
        } else {
            verify(!store.isAddingResource);
            tryVerify(() => rowNames(page(0)).length === data.added.length);
            if (data.added.length > 0)
                compareRows(page(0), data.added);
        }
    }

    function test_returnInTheAddField() {
        makePanel(spacesWith([]));
        fixture.setClipboardText("");
        mouseClick(shown("addButton", page(0))[0]);
        const field = shown("draftField", page(0))[0];
        tryVerify(() => field.activeFocus);
        // Text that makes no resource: the field stays open with its text.
        typeText("zzz");
        keyClick(Qt.Key_Return);
        verify(store.isAddingResource);
        compare(field.text, "zzz");
        // A link: added, and the field turns back into the "Add" line.
        field.selectAll();
        typeText("example.com");
        keyClick(Qt.Key_Return);
        verify(!store.isAddingResource);
        tryVerify(() => rowNames(page(0)).length === 1);
        compareRows(page(0), ["Example"]);
        compare(shown("addButton", page(0)).length, 1);
    }

    function test_resultsWithHints() {
        makePanel(spacesWith(planResources()));
        store.isSearchOpen = true;
        store.query = "plan";
        const p = page(0);
        compare(shown("resultsLabel", p).length, 1);
        compare(shown("resultsLabel", p)[0].title, "Results");
        compare(shown("resultHints", p).length, 1);
        compareRows(p, ["Plans", "Project plan.pdf", "Old planning notes", "GitHub"]);
        compare(shown("addLine", p).length, 0);
        // The selection follows the Store.
        const rows = shown("", p).filter(i => i.resourceId !== undefined && i.isSelected !== undefined);
        compare(rows.filter(r => r.isSelected).map(r => r.name), ["Plans"]);
        store.selectedResult = 2;
        compare(rows.filter(r => r.isSelected).map(r => r.name), ["Old planning notes"]);
    }

    function test_noMatches_data() {
        return [
            { tag: "not a resource", query: "zzz", addLine: "" },
            { tag: "a domain", query: "example.com", addLine: "Add Example" },
        ];
    }

    function test_noMatches(data) {
        makePanel(spacesWith(planResources()));
        store.isSearchOpen = true;
        store.query = data.query;
        const p = page(0);
        compare(shown("resultsLabel", p)[0].title, "No matches");
        compare(shown("resultHints", p).length, 0);
        compareRows(p, []);
        const lines = shown("addLine", p);
        compare(lines.length, data.addLine === "" ? 0 : 1);
        if (data.addLine !== "") {
            compare(find("addLineTitle", lines[0]).text, data.addLine);
            // Clicking it submits the search: the link is added and the query emptied.
            mouseClick(lines[0]);
            compare(store.query, "");
            tryVerify(() => rowNames(page(0)).indexOf("Example") >= 0);
        }
    }

    function test_largeSearchShowsTheRanking() {
        // Enough rows that a new query is told to the list as a re-sort.
        const resources = [];
        for (let i = 0; i < 150; ++i)
            resources.push({ name: "Note " + i + (i % 10 === 7 ? " seven" : ""),
                             value: "https://example.org/" + i, kind: "link" });
        makePanel(spacesWith(resources));
        store.isSearchOpen = true;
        store.query = "seven";
        const p = page(0);
        compareRows(p, ["Note 7 seven", "Note 17 seven", "Note 27 seven", "Note 37 seven",
                        "Note 47 seven", "Note 57 seven", "Note 67 seven"]);
        store.query = "note 14";
        compareRows(p, ["Note 14", "Note 140", "Note 141", "Note 142", "Note 143", "Note 144",
                        "Note 145"]);
    }

    function test_blankQueryListsTheSpace() {
        makePanel(spacesWith(planResources()));
        store.isSearchOpen = true;
        store.query = "   ";
        compare(shown("resultsLabel", page(0)).length, 0);
        tryVerify(() => rowNames(page(0)).length === 4);
    }

    function test_onlyTheCurrentPageShowsResults() {
        makePanel(spacesWith(planResources()));
        store.isSearchOpen = true;
        store.query = "plan";
        // Swiping during a search shows the neighbour's plain list.
        fixture.dragBy(store, -100);
        tryVerify(() => page(1) !== undefined);
        compare(shown("resultsLabel", page(1)).length, 0);
        compareRows(page(1), ["Roadmap"]);
    }

    function test_pagerRowIsShiftedToTheSpaceOnShow() {
        makePanel(spacesWith([]), 1);
        const strip = find("pagerStrip");
        tryCompare(strip, "x", -380);
        panel.bridge.switchTo(0);
        tryCompare(strip, "x", 0);
        // A swipe moves the row with the finger, a quarter past the first page.
        fixture.dragBy(store, 200);
        tryCompare(strip, "x", 50);
        fixture.endDrag(store);
        tryCompare(strip, "x", 0);
        compare(store.activeIndex, 0);
    }

    function manySpaces(count, rowsInFirst) {
        const spaces = [];
        for (let i = 0; i < count; ++i)
            spaces.push({ name: "Space " + i, color: "blue", resources: [] });
        for (let r = 0; r < rowsInFirst; ++r)
            spaces[0].resources.push({ name: "Link " + r, value: "https://example.org/" + r,
                                       kind: "link" });
        return spaces;
    }

    function pagesIn(item) {
        return findAll("", item).filter(i => i.spaceIndex !== undefined
                                          && i.isActive !== undefined);
    }

    // The positions of the Spaces whose pages exist.
    function builtPages() {
        return pagesIn(find("pager")).map(p => p.spaceIndex).sort((a, b) => a - b);
    }

    // Every page under the row's position, whole or in part, exists.
    function seenPagesAreBuilt(strip) {
        const first = Math.floor(-strip.x / 380), last = Math.ceil((380 - strip.x) / 380) - 1;
        const built = builtPages();
        for (let i = first; i <= last; ++i) {
            if (!built.includes(i))
                return false;
        }
        return true;
    }

    function test_onlySeenPagesAreBuilt() {
        makePanel(manySpaces(9, 200));
        const strip = find("pagerStrip");
        // At rest only the page on show exists, not even its neighbour.
        compare(builtPages(), [0]);
        // A long list builds the rows in view, not one per resource.
        const rows = findAll("", page(0)).filter(i => i.resourceId !== undefined
                                                   && i.isSelected !== undefined);
        verify(rows.length > 0 && rows.length < 20, rows.length + " rows built");

        // Paging: the slide passes over pages 1 to 4 and builds each one it shows, then lets
        // them go.
        panel.bridge.switchTo(5);
        let missing = 0;
        tryVerify(() => {
            if (!seenPagesAreBuilt(strip))
                ++missing;
            return strip.x === -5 * 380;
        }, 3000);
        compare(missing, 0, "a page the slide showed was not built");
        compare(builtPages(), [5]);
        verify(page(5).isActive);

        // A swipe builds the neighbour as it starts and turns to it; the last Space has one
        // neighbour only.
        panel.bridge.switchTo(8);
        tryCompare(strip, "x", -8 * 380);
        compare(builtPages(), [8]);
        fixture.dragBy(store, 200);
        tryCompare(strip, "x", -8 * 380 + 200);
        verify(seenPagesAreBuilt(strip));
        compare(builtPages(), [7, 8]);
        verify(!page(7).isActive);
        fixture.endDrag(store);
        compare(store.activeIndex, 7);
        tryCompare(strip, "x", -7 * 380);
        compare(builtPages(), [7]);
        verify(page(7).isActive);

        // A swipe that springs back lets the neighbour go again.
        for (let i = 0; i < 20; ++i)
            fixture.dragBy(store, -2);
        tryVerify(() => builtPages().includes(8));
        fixture.endDrag(store);
        tryCompare(strip, "x", -7 * 380);
        compare(builtPages(), [7]);
        compare(store.activeIndex, 7);
    }

    // The page follows its Space when Spaces are added or moved, and goes with it.
    function test_pageFollowsItsSpace() {
        makePanel(manySpaces(3, 2), 1);
        const id = panel.spaceModel.idAt(1);
        compare(builtPages(), [1]);
        fixture.moveSpace(store, 1, 0);
        tryVerify(() => builtPages().length === 1 && page(0) !== undefined
                        && page(0).spaceId === id);
        compare(store.activeIndex, 0);
        tryCompare(find("pagerStrip"), "x", 0);
    }

    Component {
        id: hiddenPanel
        Window {
            id: hidden
            required property var viewStore
            required property var viewPrefs
            visible: false
            width: 380
            height: 340
            property alias view: view
            RootView {
                id: view
                store: hidden.viewStore
                prefs: hidden.viewPrefs
            }
        }
    }

    function rowsIn(item) {
        return findAll("", item).filter(i => i.resourceId !== undefined
                                          && i.isSelected !== undefined);
    }

    // A panel that has not been shown has its page on show ready, without rows, so no row asks
    // for an icon; the first show builds them.
    function test_noRowsBeforeTheFirstShow() {
        const hiddenStore = fixture.makeStore(manySpaces(3, 50), 0);
        const window = createTemporaryObject(hiddenPanel, testCase,
                                             { viewStore: hiddenStore,
                                               viewPrefs: fixture.makePrefs() });
        verify(window);
        wait(0);
        compare(pagesIn(window.view).length, 1);
        compare(rowsIn(window.view).length, 0);
        window.visible = true;
        tryVerify(() => rowsIn(window.view).length > 0);
        compare(pagesIn(window.view).length, 1);
        window.visible = false;
        // Built once, the rows stay for the next show.
        verify(rowsIn(window.view).length > 0);
    }
}

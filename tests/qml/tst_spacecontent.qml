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
        // Only the page on show opens its field.
        compare(shown("addField", page(1)).length, 0);
        compare(shown("addButton", page(1)).length, 1);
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
        compare(shown("resultsLabel", page(1)).length, 0);
        compareRows(page(1), ["Roadmap"]);
    }

    function test_pagerRowIsShiftedToTheSpaceOnShow() {
        makePanel(spacesWith([]), 1);
        const pager = find("pager");
        const strip = page(1).parent;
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
}

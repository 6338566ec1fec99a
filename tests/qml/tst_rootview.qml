import QtQuick
import QtTest
import Stowly.Panel

// The root view and its header: sizes, the search button and field with their focus rules,
// the drop overlay, and the surface.
PanelTestCase {
    id: testCase
    name: "RootView"

    function twoSpaces() {
        return [{ name: "Inbox", color: "blue", resources: [
                      { name: "Project plan.pdf", value: fixture.makeFile("Project plan.pdf") },
                      { name: "GitHub", value: "https://github.com/", kind: "link" }] },
                { name: "Work", color: "orange" }];
    }

    function test_sizeAndSurface() {
        makePanel(twoSpaces());
        compare(panel.width, 380);
        compare(panel.height, 340);
        const header = find("header");
        const footer = find("footer");
        compare(header.height, 45);
        compare(footer.height, 28);
        compare(find("pager").height, 340 - 45 - 1 - 28);
        compare(find("spaceName").text, "Inbox");
    }

    function test_opacityFactor_data() {
        return [
            { tag: "below the range", opacity: 0.2, factor: 0.15 },
            { tag: "lowest", opacity: 0.45, factor: 0.15 },
            { tag: "middle", opacity: 0.725, factor: 0.575 },
            { tag: "full", opacity: 1.0, factor: 1.0 },
            { tag: "above the range", opacity: 1.4, factor: 1.0 },
        ];
    }

    function test_opacityFactor(data) {
        fuzzyCompare(Theme.opacityFactor(data.opacity), data.factor, 1e-9);
    }

    function test_searchButtonOpensAndCloses() {
        makePanel(twoSpaces());
        const button = find("searchButton");
        const tip = find("searchTip");
        compare(tip.text, "Search this Space");
        verify(!store.isSearchOpen);

        mouseClick(button);
        verify(store.isSearchOpen);
        compare(store.focusRequest, 1);
        compare(tip.text, "Close search");
        tryVerify(() => store.searchFocused, 2000, "the field takes the focus");
        verify(find("searchInput").activeFocus);

        keyClick(Qt.Key_P);
        keyClick(Qt.Key_L);
        compare(store.query, "pl");
        mouseClick(button);
        verify(!store.isSearchOpen);
        compare(store.query, "");
        compare(store.focusRequest, 1);
        verify(!store.searchFocused);
        compare(tip.text, "Search this Space");
    }

    function test_focusRequestFocusesOnlyAnOpenSearch() {
        makePanel(twoSpaces());
        const input = find("searchInput");
        store.focusRequest = store.focusRequest + 1;
        wait(50);
        verify(!input.activeFocus);
        verify(!store.searchFocused);

        store.isSearchOpen = true;
        tryVerify(() => input.activeFocus);
        input.focus = false;
        tryVerify(() => !store.searchFocused);
        store.focusRequest = store.focusRequest + 1;
        tryVerify(() => input.activeFocus && store.searchFocused);
    }

    function test_clearButtonFromTheFirstCharacter() {
        makePanel(twoSpaces());
        store.isSearchOpen = true;
        const clear = find("clearButton");
        verify(!clear.visible);
        store.query = "g";
        verify(clear.visible);
        mouseClick(clear);
        compare(store.query, "");
        verify(!clear.visible);
        tryVerify(() => find("searchInput").activeFocus && store.searchFocused);
    }

    function test_editingTheQueryReselectsTheFirstResult() {
        makePanel(twoSpaces());
        store.isSearchOpen = true;
        store.query = "p";
        store.selectedResult = 1;
        store.query = "pl";
        compare(store.selectedResult, 0);
    }

    function test_closingTheSearchElsewhereClearsTheFocusFlag() {
        makePanel(twoSpaces());
        store.isSearchOpen = true;
        tryVerify(() => store.searchFocused);
        // Escape's way out: the Store closes the field.
        store.isSearchOpen = false;
        verify(!store.searchFocused);
        verify(!find("searchInput").activeFocus);
    }

    function test_dropOverlayWhileDragging() {
        makePanel(twoSpaces());
        const overlay = find("dropOverlay");
        const pager = find("pager");
        verify(!overlay.visible);
        store.isDropTargeted = true;
        tryCompare(overlay, "opacity", 1);
        tryCompare(pager, "scale", 0.985);
        tryCompare(pager, "opacity", 0.35);
        compare(find("dropTitle", overlay).text, "Drop into Inbox");
        store.isDropTargeted = false;
        tryVerify(() => !overlay.visible);
        tryCompare(pager, "scale", 1);
    }

    function test_chevronPointsUpWhileTheSelectorIsOpen() {
        makePanel(twoSpaces());
        const chevron = find("chevron");
        mouseClick(find("spaceButton"));
        verify(store.showSelector);
        tryCompare(chevron, "rotation", 180);
        mouseClick(find("spaceButton"));
        verify(!store.showSelector);
        tryCompare(chevron, "rotation", 0);
    }

    function test_closeDotAsksToClose() {
        makePanel(twoSpaces());
        const close = find("closeButton");
        compare(close.Accessible.name, "Close Stowly");
        // The Store's close request does nothing without a panel controller; it must not fail.
        mouseClick(close);
        verify(panel.visible);
    }

    // The page of the Space on show, as a list.
    function section() {
        return findAll("", page(0)).find(i => i.draft !== undefined);
    }

    // The tag sync changes the list without a transition: a row it inserts is where it belongs
    // and wholly there at once, so a click lands on the row under the pointer.
    function test_tagSyncChangesTheListWithoutTransition() {
        makePanel(twoSpaces());
        const list = section();
        tryVerify(() => list.populated);
        const tagged = fixture.makeFile("tagged.txt");
        fixture.syncTags(store, "Inbox", [tagged]);
        const added = findAll("", page(0)).find(i => i.name === "tagged.txt" && i.isSelected !== undefined);
        verify(added, "the synced row is laid out at once");
        verify(!list.add.running && !list.displaced.running);
        compare(added.opacity, 1);
        const above = findAll("", page(0)).find(i => i.name === "GitHub" && i.isSelected !== undefined);
        compare(added.y, above.y + above.height);
        wait(60);
        compare(added.opacity, 1);

        // The user's own add still slides in.
        panel.bridge.addFromText("https://example.org/new");
        list.forceLayout();
        verify(list.add.running, "a user's add is animated");
    }

    // Shown again, the panel is already in its closed state: the search field, the selector
    // and the row editor close without a transition.
    function test_reShowResetsWithoutTransition() {
        makePanel(twoSpaces());
        const field = find("searchField");
        const chevron = find("chevron");
        store.isSearchOpen = true;
        store.showSelector = true;
        tryCompare(field, "opacity", 1);
        tryCompare(chevron, "rotation", 180);
        store.showSelector = false;
        tryCompare(chevron, "rotation", 0);
        const list = section();
        const id = list.model.idAt(1);
        panel.resourceMenu.editRequested(id);
        const row = findAll("", page(0)).find(i => i.resourceId === id && i.isSelected !== undefined);
        tryVerify(() => row.editing);
        store.showSelector = true;
        tryCompare(find("selectorLoader"), "status", Loader.Ready);
        tryCompare(row.children[0], "opacity", 1);

        fixture.prepareForShow(store);
        compare(field.opacity, 0);
        verify(!field.visible);
        compare(chevron.rotation, 0);
        verify(!find("selectorLoader").active, "the selector is gone, not fading");
        verify(!row.editing);
        compare(row.children[0].opacity, 0, "the editor's fill is gone, not fading");

        // Closed by the user, the field still fades.
        store.isSearchOpen = true;
        tryCompare(field, "opacity", 1);
        store.isSearchOpen = false;
        verify(field.opacity > 0 && field.visible, "the user's close fades the field");
    }
}

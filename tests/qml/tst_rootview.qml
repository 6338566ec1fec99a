// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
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

    // WCAG 2: the relative luminance of an sRGB colour and the contrast ratio of two.
    function luminance(c) {
        const linear = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    }
    function contrast(a, b) {
        const la = luminance(a), lb = luminance(b);
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
    }
    // `top`, with its opacity, over the opaque `bottom`: what a compositor shows.
    function over(top, bottom) {
        const a = top.a;
        return Qt.rgba(top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a),
                       top.b * a + bottom.b * (1 - a), 1);
    }

    // Every Space colour at full intensity: the strongest glows the surface can have.
    function everyColour() {
        return ["graphite", "blue", "indigo", "violet", "pink", "red", "orange", "yellow", "green",
                "teal"].map(c => ({ name: c, color: c, appearanceOpacity: 1.0 }));
    }

    // Over a background that nothing blurs (a compositor without blur), the surface alone keeps
    // the texts readable, whatever lies behind it. Measured against the lightest fill any text
    // sits on: the top-left glow at its full strength over the base, over white and over black.
    function test_textContrastWithoutBlur_data() {
        return [
            { tag: "default window opacity", opacity: 1.0 },
            { tag: "lowest window opacity", opacity: 0.45 },
        ];
    }

    function test_textContrastWithoutBlur(data) {
        makePanel(everyColour());
        panel.prefs.windowOpacity = data.opacity;
        verify(!panel.blurBehind);
        verify(!Theme.blurBehind);
        const surface = find("surface");
        const texts = [["primary", Theme.primary, 7], ["secondary", Theme.secondary, 4.5],
                       ["tertiary", Theme.tertiary, 4.5]];
        const backgrounds = [["white", Qt.rgba(1, 1, 1, 1)], ["black", Qt.rgba(0, 0, 0, 1)]];
        const lowest = {};
        for (let i = 0; i < 10; ++i) {
            panel.bridge.switchTo(i);
            // The accent cross-fades to the new Space's colour.
            tryVerify(() => Qt.colorEqual(surface.color, panel.bridge.accent), 2000);
            for (const [bgName, bg] of backgrounds) {
                const fill = over(surface.upperGlow, over(surface.baseFill, bg));
                for (const [name, colour, target] of texts) {
                    const ratio = contrast(over(colour, fill), fill);
                    const key = name + " over " + bgName;
                    if (!(key in lowest) || ratio < lowest[key].ratio)
                        lowest[key] = { ratio: ratio, space: panel.bridge.activeSpaceName };
                    verify(ratio >= target, `${name} text ${ratio.toFixed(2)}:1 over ${bgName}`
                           + ` in ${panel.bridge.activeSpaceName}, below ${target}:1`);
                }
            }
        }
        const figures = Object.keys(lowest).map(
            key => `${key} ${lowest[key].ratio.toFixed(2)}:1 (${lowest[key].space})`);
        console.log(`contrast without blur at window opacity ${data.opacity}: `
                    + figures.join(", "));
    }

    // The opacity preference still shows where nothing blurs: at its lowest a white page behind
    // lightens the panel visibly.
    function test_windowOpacityShowsWithoutBlur() {
        makePanel(twoSpaces());
        const surface = find("surface");
        const white = Qt.rgba(1, 1, 1, 1);
        panel.prefs.windowOpacity = 1.0;
        const opaque = over(surface.baseFill, white);
        panel.prefs.windowOpacity = 0.45;
        const translucent = over(surface.baseFill, white);
        verify(contrast(opaque, translucent) > 1.3,
               `${contrast(opaque, translucent).toFixed(2)}:1 between the two fills`);
    }

    // Over a blur the surface and the faint text are as light as designed.
    function test_surfaceOverABlur() {
        makePanel([{ name: "Inbox", color: "blue", appearanceOpacity: 0.5 }]);
        panel.blurBehind = true;
        verify(Theme.blurBehind);
        const surface = find("surface");
        panel.prefs.windowOpacity = 0.725;
        fuzzyCompare(surface.baseFill.a, 0.7 * 0.575, 0.005);
        fuzzyCompare(surface.upperGlow.a, 0.5 * 0.38 * 0.575, 0.005);
        fuzzyCompare(surface.lowerGlow.a, 0.5 * 0.17 * 0.575, 0.005);
        fuzzyCompare(Theme.tertiary.a, 0.43, 0.005);
        panel.blurBehind = false;
        verify(!Theme.blurBehind);
        fuzzyCompare(Theme.tertiary.a, 0.55, 0.005);
        verify(surface.baseFill.a > 0.85);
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

    // A long Space name stays inside the dashed frame: it wraps, and only a name too long even
    // for three lines is cut.
    function test_dropOverlayLongNames_data() {
        const phrase = "Quarterly planning and budget review for 2026";
        return [ { tag: "short", name: "Inbox", lines: 1, cut: false },
                 { tag: "long", name: phrase, lines: 2, cut: false },
                 { tag: "one long word", name: "Quarterlyplanningandbudgetreviewfor2026andbeyond",
                   lines: 3, cut: false },
                 { tag: "far too long", name: (phrase + " ").repeat(6), lines: 3, cut: true } ];
    }

    function test_dropOverlayLongNames(data) {
        makePanel([{ name: data.name, color: "blue" }]);
        store.isDropTargeted = true;
        const overlay = find("dropOverlay");
        tryCompare(overlay, "opacity", 1);
        const title = find("dropTitle", overlay);
        compare(title.text, "Drop into " + data.name);
        compare(title.lineCount, data.lines);
        compare(title.truncated, data.cut);
        const box = title.mapToItem(panel, 0, 0);
        // Inside the frame (10 in from the panel's edges, its stroke and some air).
        verify(box.x >= 20 && box.x + title.width <= panel.width - 20,
               "from " + box.x + " to " + (box.x + title.width));
        verify(title.contentWidth <= title.width + 0.5, "text " + title.contentWidth);
        verify(box.y >= 20 && box.y + title.height <= panel.height - 20,
               "from " + box.y + " to " + (box.y + title.height));
        store.isDropTargeted = false;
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

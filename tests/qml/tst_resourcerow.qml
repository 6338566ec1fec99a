// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Stowly.Panel

// Resource rows: names and marks, the trailing item, the context menu, the editor's commit rules,
// and the footer's message and Space indicator.
PanelTestCase {
    id: testCase
    name: "ResourceRow"

    function rows(from) {
        return shown("", from === undefined ? page(store.activeIndex) : from)
            .filter(i => i.resourceId !== undefined && i.isSelected !== undefined);
    }

    function row(name) {
        let found = null;
        tryVerify(() => (found = rows().find(r => r.name === name)) !== undefined, 3000,
                  "row " + name);
        return found;
    }

    function standardSpaces() {
        return [{ name: "Inbox", color: "blue", resources: [
                      { name: "Report.pdf", value: fixture.makeFile("Report.pdf") },
                      { name: "Gone.txt", value: fixture.tempPath("never-there.txt") },
                      { name: "GitHub", value: "https://github.com/", kind: "link" },
                      { name: "Mail", value: "mailto:me@example.com", kind: "link" },
                      { name: "Tagged", value: fixture.makeFile("tagged.txt"),
                        fromFinderTag: true }] },
                { name: "Work", color: "orange" },
                { name: "Home", color: "green" }];
    }

    function test_namesAndMarks() {
        makePanel(standardSpaces());
        const gone = row("Gone.txt");
        tryVerify(() => !gone.fileExists, 5000, "a missing file is dimmed once looked at");
        verify(row("Report.pdf").fileExists);
        verify(row("GitHub").fileExists, "links are never shown as missing");
        verify(isShown(find("tagIcon", row("Tagged"))));
        verify(!isShown(find("tagIcon", row("GitHub"))));
        compare(row("Mail").isMail, true);
        compare(String(row("Mail").faviconUrl), "", "a mail link has no host to ask for");
        compare(String(row("GitHub").faviconUrl),
                "https://www.google.com/s2/favicons?domain=github.com&sz=64");
    }

    TextMetrics { id: metrics }

    // Names are shown as typed, markup and all, never read as rich text.
    function test_namesShownAsTyped() {
        makePanel([{ name: "<i>Inbox</i>", color: "blue", resources: [
                       { name: "<b>Bold</b>", value: "https://example.com/", kind: "link" }] }]);
        const name = find("rowName", row("<b>Bold</b>"));
        metrics.font = name.font;
        metrics.text = "<b>Bold</b>";
        verify(Math.abs(name.implicitWidth - metrics.advanceWidth) < 1,
               name.implicitWidth + " vs " + metrics.advanceWidth);
        const title = find("dropTitle");
        metrics.font = title.font;
        metrics.text = "Drop into <i>Inbox</i>";
        verify(Math.abs(title.implicitWidth - metrics.advanceWidth) < 1,
               title.implicitWidth + " vs " + metrics.advanceWidth);
    }

    function test_trailingItem() {
        makePanel(standardSpaces());
        const link = row("GitHub");
        verify(!isShown(find("rowPill", link)));
        mouseMove(link, 100, 17);
        tryVerify(() => isShown(find("rowPill", link)));
        compare(find("rowPill", link).title, "Copy");
        mouseMove(row("Report.pdf"), 100, 17);
        tryVerify(() => isShown(find("rowPill", row("Report.pdf"))));
        compare(find("rowPill", row("Report.pdf")).title, "Open");
        // The copied mark wins over the hover pill.
        panel.bridge.copy(row("Report.pdf").resourceId);
        compare(row("Report.pdf").trailing, "copied");
        tryVerify(() => isShown(find("copiedMark", row("Report.pdf"))));
        // A selected search result shows the key hint.
        mouseMove(panel, 370, 330);
        store.isSearchOpen = true;
        store.query = "git";
        tryVerify(() => rows().length === 1 && rows()[0].isSelected);
        tryVerify(() => isShown(find("rowHint", rows()[0])));
    }

    // The menu as built, read back from its actions: "—" for a separator.
    function menuTexts(entries) {
        return entries.map(e => e.separator ? "—" : e.text);
    }

    function test_contextMenu_data() {
        return [
            // Existing files take the Space's tag when the Store loads; a missing one cannot.
            { tag: "file", name: "Gone.txt", spaces: 3,
              texts: ["Open", "Copy", "Show in File Manager", "—", "Edit…", "Move to", "—", "Remove"] },
            { tag: "link", name: "GitHub", spaces: 3,
              texts: ["Open", "Copy URL", "—", "Edit…", "Move to", "—", "Remove"] },
            { tag: "tagged file", name: "Tagged", spaces: 3,
              texts: ["Open", "Copy", "Show in File Manager", "—", "Move to", "—", "Remove Tag"] },
            { tag: "one Space", name: "GitHub", spaces: 1,
              texts: ["Open", "Copy URL", "—", "Edit…", "—", "Remove"] },
        ];
    }

    function test_contextMenu(data) {
        makePanel(standardSpaces().slice(0, data.spaces));
        mouseClick(row(data.name), 100, 17, Qt.RightButton);
        const menu = panel.resourceMenu;
        tryVerify(() => menu.opened);
        const entries = menu.entries();
        compare(menuTexts(entries), data.texts);
        const removal = entries[entries.length - 1];
        verify(removal.destructive, "the removal is marked destructive");
        const moveIndex = data.texts.indexOf("Move to");
        if (moveIndex >= 0)
            compare(menuTexts(entries[moveIndex].submenu), ["Work", "Home"]);
        menu.close();
        tryVerify(() => !menu.opened);
    }

    function test_moveToAnotherSpace() {
        makePanel(standardSpaces());
        const github = row("GitHub");
        panel.resourceMenu.openFor(github.resourceId, true, false, panel.bridge.activeSpaceId,
                                   github, 10, 10);
        tryVerify(() => panel.resourceMenu.opened);
        verify(panel.resourceMenu.choose(["Move to", "Home"]));
        verify(!panel.resourceMenu.opened);
        compare(store.toast, "Moved to Home");
        tryVerify(() => rows().every(r => r.name !== "GitHub"));
        panel.bridge.switchTo(2);
        row("GitHub");
    }

    // The Menu key and Shift+F10 open the selected result's menu, from the search field.
    function test_keysOpenTheSelectedResultsMenu_data() {
        return [{ tag: "Menu", key: Qt.Key_Menu, modifiers: Qt.NoModifier },
                { tag: "Shift+F10", key: Qt.Key_F10, modifiers: Qt.ShiftModifier }];
    }

    function test_keysOpenTheSelectedResultsMenu(data) {
        makePanel(standardSpaces());
        store.isSearchOpen = true;
        tryVerify(() => store.searchFocused);
        typeText("git");
        tryCompare(panel.resultsModel, "count", 1);
        keyClick(data.key, data.modifiers);
        const menu = panel.resourceMenu;
        tryVerify(() => menu.opened);
        compare(menu.resourceId, panel.resultsModel.idAt(0));
        compare(menuTexts(menu.entries()), ["Open", "Copy URL", "—", "Edit…", "Move to", "—",
                                            "Remove"]);
        menu.close();
        tryVerify(() => !menu.opened);
    }

    // A row names its menu's actions for a screen reader, and runs them.
    function test_rowActions() {
        makePanel(standardSpaces());
        compare(row("Gone.txt").accessibleActions,
                ["Copy", "Show in File Manager", "Edit", "Remove", "ShowMenu"]);
        compare(row("Tagged").accessibleActions,
                ["Copy", "Show in File Manager", "Remove Tag", "ShowMenu"]);
        const github = row("GitHub");
        compare(github.accessibleActions, ["Copy URL", "Edit", "Remove", "ShowMenu"]);
        github.accessibleAction("Copy URL");
        compare(panel.bridge.copiedId, github.resourceId);
        github.accessibleAction("Edit");
        tryVerify(() => github.editing);
        github.accessibleAction("ShowMenu");
        tryVerify(() => panel.resourceMenu.opened);
        compare(panel.resourceMenu.resourceId, github.resourceId);
        panel.resourceMenu.close();
        row("Mail").accessibleAction("Remove");
        tryVerify(() => rows().every(r => r.name !== "Mail"));
    }

    // Names with a menu's special characters are shown and chosen as typed.
    function test_menuEntriesAsTyped() {
        makePanel([{ name: "Inbox", color: "blue", resources: [
                       { name: "GitHub", value: "https://github.com/", kind: "link" }] },
                   { name: "R&D\tlab", color: "green" }]);
        const github = row("GitHub");
        panel.resourceMenu.openFor(github.resourceId, true, false, panel.bridge.activeSpaceId,
                                   github, 10, 10);
        compare(panel.resourceMenu.entries()[4].submenu[0].text, "R&D lab");
        verify(panel.resourceMenu.choose(["Move to", "R&D lab"]));
        compare(store.toast, "Moved to R&D\tlab");
    }

    // A path longer than the panel is wide wraps inside it rather than running off its edge.
    function test_longTooltipWrapsInsideThePanel() {
        const deep = "/home/someone/Documents/Projects/Quarterly planning and budget review"
                     + "/2026/drafts/very/deep/folder/structure/report-final-final-v3.pdf";
        makePanel([{ name: "Inbox", color: "blue", resources: [
                       { name: "Report", value: deep }] }]);
        const r = row("Report");
        mouseMove(r, 100, 17);
        const tip = find("rowTip", r);
        tryVerify(() => tip.item && tip.item.opened, 3000);
        const box = tip.item.contentItem.mapToItem(panel, 0, 0);
        verify(box.x >= 0, "left edge " + box.x);
        verify(box.x + tip.item.contentItem.width <= panel.width, "right edge "
               + (box.x + tip.item.contentItem.width));
        verify(tip.item.contentItem.lineCount > 1, "it wraps");
        verify(!tip.item.contentItem.truncated, "the whole path is shown");
        compare(tip.item.text, deep);
        mouseMove(panel, 370, 330);
    }

    function test_editorCommitRules_data() {
        return [
            { tag: "a trimmed new name", name: "Gone.txt", newName: "  Annual report ",
              newValue: null, expectName: "Annual report", expectValue: "same" },
            { tag: "an empty name keeps the old", name: "Gone.txt", newName: "",
              newValue: null, expectName: "Gone.txt", expectValue: "same" },
            { tag: "a path with a tilde is expanded", name: "Gone.txt", newName: null,
              newValue: "~/docs/report.pdf", expectName: "Gone.txt", expectValue: "home:/docs/report.pdf" },
            { tag: "a link that does not parse keeps the URL", name: "GitHub", newName: "Code",
              newValue: "not a link at all", expectName: "Code", expectValue: "same" },
            { tag: "a bare domain becomes a URL", name: "GitHub", newName: null,
              newValue: "example.org/page", expectName: "GitHub", expectValue: "https://example.org/page" },
        ];
    }

    function test_editorCommitRules(data) {
        makePanel(standardSpaces());
        const before = row(data.name);
        const id = before.resourceId;
        const oldValue = before.value;
        panel.resourceMenu.editRequested(id);
        compare(panel.bridge.editingId, id);
        const editName = find("editName", before);
        const editValue = find("editValue", before);
        tryVerify(() => editName.activeFocus);
        compare(editName.text, data.name);
        compare(editValue.text, oldValue);
        compare(editValue.placeholder, before.isLink ? "URL" : "Path");
        if (data.newName !== null) {
            editName.selectAll();
            if (data.newName === "")
                keyClick(Qt.Key_Delete);
            else
                typeText(data.newName);
        }
        if (data.newValue !== null) {
            editValue.forceActiveFocus();
            editValue.selectAll();
            typeText(data.newValue);
        }
        keyClick(Qt.Key_Return);
        compare(panel.bridge.editingId, "");
        const after = rows().find(r => r.resourceId === id);
        compare(after.name, data.expectName);
        const expected = data.expectValue === "same" ? oldValue
                       : data.expectValue.replace("home:", fixture.homePath());
        compare(after.value, expected);
    }

    function test_cancelledEditLeavesNothingBehind() {
        makePanel(standardSpaces());
        const r = row("GitHub");
        panel.resourceMenu.editRequested(r.resourceId);
        tryVerify(() => find("editName", r).activeFocus);
        typeText("xyz");
        // What Escape does through the Store.
        panel.bridge.editingId = "";
        compare(r.name, "GitHub");
        tryVerify(() => findChild(r, "editName") === null);
        panel.resourceMenu.editRequested(r.resourceId);
        compare(find("editName", r).text, "GitHub");
    }

    // "Edit…" on a row below the fold scrolls the list until the whole editor shows.
    function test_editorOpensInView() {
        const links = [];
        for (let r = 0; r < 12; ++r)
            links.push({ name: "Link " + r, value: "https://example.org/" + r, kind: "link" });
        makePanel([{ name: "Inbox", color: "blue", resources: links }]);
        const list = findAll("", page(0)).find(i => i.draft !== undefined);
        const pager = find("pager");
        const id = list.model.idAt(11);
        panel.resourceMenu.editRequested(id);
        const inView = () => {
            const r = rows().find(i => i.resourceId === id);
            if (!r || !r.editing || !findChild(r, "editHint"))
                return false;
            const top = r.mapToItem(pager, 0, 0).y;
            return top >= 0 && top + r.height <= pager.height
                    && r.height === find("editHint", r).mapToItem(r, 0, 0).y
                                    + find("editHint", r).height + 8;
        };
        tryVerify(inView, 3000, "the editor of the last row wholly in view");
        tryVerify(() => find("editName", rows().find(i => i.resourceId === id)).activeFocus);
    }

    function test_footerIndicatorAndToast() {
        makePanel(standardSpaces(), 1);
        const indicator = find("indicator");
        const toast = find("toast");
        verify(isShown(indicator));
        verify(!isShown(toast));
        tryCompare(find("capsule1"), "width", 24);
        compare(find("capsule0").width, 14);
        // A few Spaces fit: nothing scrolls, the row is centred.
        verify(!find("capsuleStrip").scrolls);
        compare(find("capsuleStrip").contentX, 0);
        const footer = find("footer");
        const tips = find("capsuleTipLoader", footer);
        verify(tips.item === null, "the tip is made on the first hover");
        mouseMove(find("capsule1"));
        tryVerify(() => tips.item !== null);
        // The line is marked left to right and the name isolated in it, keeping its own
        // direction.
        compare(tips.item.text, "\u200e\u2068Work\u2069  Ctrl+2");
        mouseMove(find("capsule2"));
        compare(tips.item.text, "\u200e\u2068Home\u2069  Ctrl+3");
        mouseClick(find("capsule2"));
        compare(store.activeIndex, 2);

        // A short message gets a capsule around the whole of it, in the middle of the footer.
        fixture.showToast(store, "Saved");
        tryVerify(() => isShown(toast) && !isShown(indicator));
        verify(toast.width > find("toastText").implicitWidth + 20);
        verify(Math.abs(toast.x + toast.width / 2 - find("footer").width / 2) <= 1);

        fixture.showToast(store, "A rather long message that has to stay on one line all the same");
        tryVerify(() => isShown(toast) && !isShown(indicator));
        compare(find("toastText").lineCount, 1);
        // The message goes by itself, and the indicator comes back.
        tryVerify(() => !isShown(toast) && isShown(indicator), 5000);
    }

    // A long name gives way to the detail: a file's type and size stay whole, also with the
    // hover pill beside them; a link's address keeps a good part of the row.
    function test_longNameGivesWayToTheDetail_data() {
        return [ { tag: "file", link: false }, { tag: "link", link: true } ];
    }

    function test_longNameGivesWayToTheDetail(data) {
        const longName = "Quarterly planning notes for the whole department and partners, final";
        const resource = data.link
                ? { name: longName, kind: "link",
                    value: "https://example.org/a/rather/long/path/to/a/page/that/goes/on/and/on" }
                : { name: longName + ".md", value: fixture.makeFile("notes.md", "# Notes\n") };
        makePanel([{ name: "Inbox", color: "blue", resources: [resource] }]);
        const r = row(resource.name);
        const name = find("rowName", r);
        const detail = find("rowDetail", r);
        // A file's facts are looked up off the main thread.
        tryVerify(() => r.detail.indexOf(data.link ? "example.org" : "MD") === 0, 5000, r.detail);
        verify(name.truncated, "the name gives way");
        verify(detail.visible);
        if (data.link) {
            verify(detail.width >= 100, "the address keeps " + detail.width);
        } else {
            compare(detail.text, r.detail);
            verify(detail.contentWidth <= detail.width + 0.5);
        }
        mouseMove(r);
        tryCompare(r, "trailing", "pill");
        verify(detail.visible);
        if (!data.link) {
            compare(detail.text, r.detail);
            verify(detail.contentWidth <= detail.width + 0.5);
        }
        verify(name.width >= 60, "the name keeps " + name.width);
    }

    function manySpaces(count) {
        const colours = ["graphite", "blue", "indigo", "violet", "pink", "red", "orange", "yellow",
                         "green", "teal"];
        const list = [];
        for (let i = 0; i < count; ++i)
            list.push({ name: "Space " + (i + 1), color: colours[i % colours.length] });
        return list;
    }

    // Where a capsule shows in the footer's strip, and whether it is whole there.
    function shownRange(index) {
        const strip = find("capsuleStrip");
        const capsule = find("capsule" + index);
        const x = capsule.mapToItem(strip, 0, 0).x;
        return { left: x, right: x + capsule.width, whole: x >= -0.5 && x + capsule.width <= strip.width + 0.5 };
    }

    // However many Spaces there are, the indicator fits the panel, the Space on show is in its
    // middle (or as near as the row's ends allow), and every Space can be reached by the pointer:
    // clicking the last capsule in view brings the next ones in.
    function test_manySpacesInTheFooter_data() {
        return [ { tag: "20 Spaces, first on show", count: 20, active: 0 },
                 { tag: "50 Spaces, middle on show", count: 50, active: 25 },
                 { tag: "50 Spaces, last on show", count: 50, active: 49 },
                 { tag: "120 Spaces", count: 120, active: 60 } ];
    }

    function test_manySpacesInTheFooter(data) {
        makePanel(manySpaces(data.count), data.active);
        const footer = find("footer");
        const indicator = find("indicator");
        const strip = find("capsuleStrip");
        const box = indicator.mapToItem(panel, 0, 0);
        verify(box.x >= 12 - 0.5 && box.x + indicator.width <= panel.width - 12 + 0.5,
               `indicator from ${box.x} to ${box.x + indicator.width}`);
        tryVerify(() => shownRange(data.active).whole, 2000, "the Space on show in view");
        const middle = (shownRange(data.active).left + shownRange(data.active).right) / 2;
        const farthest = strip.contentWidth - strip.width;
        if (strip.contentX > 0.5 && strip.contentX < farthest - 0.5)
            verify(Math.abs(middle - strip.width / 2) <= 1, `centre at ${middle} of ${strip.width}`);

        // Walk to the last Space by clicking the rightmost whole capsule each time.
        let steps = 0;
        while (store.activeIndex < data.count - 1 && steps < data.count) {
            let last = store.activeIndex;
            for (let i = store.activeIndex; i < data.count && shownRange(i).whole; ++i)
                last = i;
            verify(last > store.activeIndex, "no capsule in view after the one on show");
            mouseClick(find("capsule" + last));
            compare(store.activeIndex, last);
            tryVerify(() => Math.abs(strip.contentX - indicator.centredOffset(last)) < 0.5, 2000,
                      "the row scrolled to the new Space on show");
            verify(shownRange(last).whole);
            ++steps;
        }
        compare(store.activeIndex, data.count - 1);
        // Hover anywhere still names the capsule under the pointer.
        const someIndex = data.count - 3;
        tryVerify(() => shownRange(someIndex).whole, 2000);
        mouseMove(find("capsule" + someIndex));
        const tips = find("capsuleTipLoader", footer);
        tryVerify(() => tips.item !== null);
        compare(tips.item.text,
                "\u200e\u2068Space " + (someIndex + 1) + "\u2069  Ctrl+" + (someIndex + 1));
        // One tip for the footer, none of a capsule's own.
        compare(findChild(find("capsule" + someIndex), "capsuleTip"), null);
    }

    // The wheel scrolls the row back to the first Spaces; the next show centres it again.
    function test_wheelScrollsTheCapsules() {
        makePanel(manySpaces(50), 40);
        const strip = find("capsuleStrip");
        verify(strip.scrolls);
        tryVerify(() => shownRange(40).whole);
        verify(!shownRange(0).whole);
        for (let i = 0; i < 20 && strip.contentX > 0; ++i)
            mouseWheel(find("capsuleArea"), 20, 7, 0, 120);
        compare(strip.contentX, 0);
        verify(shownRange(0).whole);
        // The edge with more beyond it fades; the one at the row's end does not.
        verify(find("capsule0").opacity === 1);
        const lastShown = [...Array(50).keys()].filter(i => shownRange(i).whole).pop();
        verify(find("capsule" + lastShown).opacity < 1);
        mouseClick(find("capsule0"));
        compare(store.activeIndex, 0);
        panel.bridge.switchTo(45);
        tryVerify(() => Math.abs(strip.contentX - find("indicator").centredOffset(45)) < 0.5, 2000);
        verify(shownRange(45).whole);
    }

    // A right-to-left name in a capsule's tooltip reads right to left and stays before its
    // shortcut: "עבודה  Ctrl+2", not the shortcut first.
    function test_rightToLeftNameInTheTooltip() {
        makePanel([{ name: "Inbox", color: "blue" }, { name: "עבודה", color: "green" }]);
        const tips = find("capsuleTipLoader", find("footer"));
        mouseMove(find("capsule1"));
        tryVerify(() => tips.item !== null);
        const text = tips.item.text;
        compare(text, "\u200e\u2068עבודה\u2069  Ctrl+2");
        // Laid out as the tip lays it out.
        const probe = Qt.createQmlObject("import QtQuick; TextEdit { textFormat: TextEdit.PlainText }",
                                         testCase);
        probe.font = tips.item.contentItem.font;
        probe.text = text;
        const shortcutX = probe.positionToRectangle(text.indexOf("Ctrl")).x;
        const first = text.indexOf("ע");
        for (let i = first; i < first + 5; ++i)
            verify(probe.positionToRectangle(i).x < shortcutX, "letter " + i + " after the shortcut");
        // Its letters run from right to left.
        verify(probe.positionToRectangle(first + 1).x > probe.positionToRectangle(first + 4).x);
        probe.destroy();
    }

    function test_oneSpaceIndicator() {
        makePanel([{ name: "Solo", color: "teal" }]);
        compare(find("capsule0").width, 24);
        compare(findChild(panel, "capsule1"), null);
    }
}

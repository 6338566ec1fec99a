// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Stowly.Panel

// The Space selector: rows, digit hints, switching, creating, renaming, deleting, closing.
PanelTestCase {
    id: testCase
    name: "SpaceSelector"

    function spaces(count) {
        const list = [];
        for (let i = 0; i < count; ++i)
            list.push({ name: "Space " + (i + 1), color: i % 2 ? "orange" : "blue" });
        return list;
    }

    function selector() {
        return find("selectorLoader").item;
    }

    // The rows of every Space, each brought into the list's view to be made.
    function spaceRows() {
        const list = find("spaceList", selector());
        const rows = [];
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain);
            rows.push(list.itemAtIndex(i).item);
        }
        return rows;
    }

    function test_rowsAndHintsUpToNine() {
        makePanel(spaces(11), 2);
        store.showSelector = true;
        const rows = spaceRows();
        compare(rows.length, 11);
        compare(rows.map(r => r.shortcut), ["Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5",
                                            "Ctrl+6", "Ctrl+7", "Ctrl+8", "Ctrl+9", "", ""]);
        compare(rows.map(r => r.title)[9], "Space 10");
        compare(rows.filter(r => r.isActive).map(r => r.title), ["Space 3"]);
        compare(find("newSpaceRow", selector()).title, "New Space");
        verify(find("newSpaceRow", selector()).muted);
    }

    function test_clickingARowSwitchesAndCloses_data() {
        return [ { tag: "another Space", row: 1 }, { tag: "the Space on show", row: 0 } ];
    }

    function test_clickingARowSwitchesAndCloses(data) {
        makePanel(spaces(3));
        store.showSelector = true;
        mouseClick(spaceRows()[data.row]);
        compare(store.activeIndex, data.row);
        verify(!store.showSelector);
        // It fades out, then goes.
        tryVerify(() => selector() === null);
    }

    function test_backdropCloses() {
        makePanel(spaces(2));
        store.showSelector = true;
        mouseClick(panel, 300, 300);
        verify(!store.showSelector);
        compare(store.activeIndex, 0);
    }

    function test_creatingASpace() {
        makePanel(spaces(2));
        store.showSelector = true;
        mouseClick(find("newSpaceRow", selector()));
        const field = find("createField", selector());
        tryVerify(() => field.input.activeFocus);
        compare(field.placeholder, "New Space");
        // Blank: nothing added, the row is back, the selector stays.
        typeText("   ");
        keyClick(Qt.Key_Return);
        compare(panel.spaceModel.count, 2);
        verify(store.showSelector);
        verify(find("newSpaceRow", selector()));
        // A name: added at the end (trimmed), shown, and the selector closes.
        mouseClick(find("newSpaceRow", selector()));
        tryVerify(() => find("createField", selector()).input.activeFocus);
        typeText(" Travel ");
        keyClick(Qt.Key_Return);
        compare(panel.spaceModel.count, 3);
        compare(panel.spaceModel.nameAt(2), "Travel");
        compare(store.activeIndex, 2);
        verify(!store.showSelector);
    }

    function test_renaming() {
        makePanel(spaces(2));
        store.showSelector = true;
        const s = selector();
        s.startRename(panel.spaceModel.idAt(1), panel.spaceModel.nameAt(1));
        const field = find("renameField", s);
        compare(field.text, "Space 2");
        compare(field.placeholder, "Space name");
        tryVerify(() => field.input.activeFocus);
        // Unchanged: the name stays.
        keyClick(Qt.Key_Return);
        compare(panel.spaceModel.nameAt(1), "Space 2");
        verify(store.showSelector);
        s.startRename(panel.spaceModel.idAt(1), panel.spaceModel.nameAt(1));
        const again = find("renameField", s);
        tryVerify(() => again.input.activeFocus);
        again.input.selectAll();
        typeText("Errands");
        keyClick(Qt.Key_Return);
        compare(panel.spaceModel.nameAt(1), "Errands");
        verify(store.showSelector);
        compare(findChild(s, "renameField"), null);
    }

    // The reason under a refused name is there whole: wrapped, inside the card, in the panel.
    function verifyMessageWhole(field) {
        const message = find("fieldMessage", field);
        verify(message.visible);
        verify(message.text.indexOf("comma") >= 0, message.text);
        compare(message.text, store.spaceNameProblem("A,B"));
        verify(!message.truncated);
        verify(message.lineCount >= 2, "lines: " + message.lineCount);
        const card = find("selectorCard", selector());
        const box = message.mapToItem(card, 0, 0);
        verify(box.x >= 0 && box.x + message.width <= card.width, `x ${box.x} + ${message.width}`);
        verify(message.contentWidth <= message.width + 0.5);
        tryVerify(() => {
            const b = message.mapToItem(card, 0, 0);
            return b.y >= 0 && b.y + message.height <= card.height;
        }, 2000, "the message inside the card");
        verify(card.mapToItem(panel, 0, card.height).y <= panel.height);
        return message;
    }

    // No file tag holds a comma: the field stays open with the reason under it, whole, and
    // nothing changes; editing the name takes the reason away.
    function test_commaNamesRefused_data() {
        return [ { tag: "2 Spaces", count: 2 }, { tag: "30 Spaces", count: 30 } ];
    }

    function test_commaNamesRefused(data) {
        makePanel(spaces(data.count));
        store.showSelector = true;
        const s = selector();
        const last = data.count - 1;
        // Renamed from its row's menu, the last row is in view.
        find("spaceList", s).positionViewAtIndex(last, ListView.End);
        s.startRename(panel.spaceModel.idAt(last), panel.spaceModel.nameAt(last));
        const field = find("renameField", s);
        tryVerify(() => field.input.activeFocus);
        field.input.selectAll();
        typeText("Work, Home");
        keyClick(Qt.Key_Return);
        compare(panel.spaceModel.nameAt(last), "Space " + data.count);
        const refused = find("renameField", s);
        verifyMessageWhole(refused);
        compare(store.toast, "");
        keyClick(Qt.Key_Backspace);
        verify(!find("fieldMessage", refused).visible);

        s.startRename("", "");
        mouseClick(find("newSpaceRow", s));
        const create = find("createField", s);
        tryVerify(() => create.input.activeFocus);
        typeText("A,B");
        keyClick(Qt.Key_Return);
        compare(panel.spaceModel.count, data.count);
        verify(findChild(s, "createField") !== null);
        verifyMessageWhole(create);
        // Fixed and submitted, the name is taken.
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Return);
        compare(panel.spaceModel.count, data.count + 1);
        compare(panel.spaceModel.nameAt(data.count), "A");
    }

    // A right-to-left name starts next to its dot, laid out right to left from there; the row's
    // dot, name and hint keep their places.
    function test_rightToLeftNames_data() {
        return [ { tag: "Hebrew", name: "עבודה" }, { tag: "Arabic", name: "العمل" },
                 { tag: "Latin", name: "Work" } ];
    }

    function test_rightToLeftNames(data) {
        makePanel([{ name: "Inbox", color: "blue" }, { name: data.name, color: "green" }]);
        store.showSelector = true;
        const row = find("spaceRow1", selector());
        const title = findAll("", row).find(i => i.text === data.name);
        verify(title, "the title");
        compare(title.effectiveHorizontalAlignment, Text.AlignLeft);
        const textLeft = title.mapToItem(row, 0, 0).x + title.leftPadding;
        // The glyphs start where the title starts, 8 after the 12-wide dot slot.
        compare(textLeft, 8 + 12 + 8);
        verify(title.contentWidth < title.width - 40, "a short name, with room to spare");
    }

    function test_contextMenu_data() {
        return [ { tag: "one Space", count: 1, canDelete: false },
                 { tag: "two Spaces", count: 2, canDelete: true } ];
    }

    function test_contextMenu(data) {
        makePanel(spaces(data.count));
        store.showSelector = true;
        mouseClick(spaceRows()[0], 20, 10, Qt.RightButton);
        const spaceMenu = findSpaceMenu();
        tryVerify(() => spaceMenu.opened);
        const entries = spaceMenu.entries();
        compare(entries.map(e => e.text), ["Rename…", "Delete Space"]);
        compare(entries[1].enabled, data.canDelete);
        verify(entries[1].destructive);
        if (data.canDelete) {
            verify(spaceMenu.choose(["Delete Space"]));
            compare(panel.spaceModel.count, data.count - 1);
            verify(store.showSelector);
        } else {
            verify(!spaceMenu.choose(["Delete Space"]), "a disabled entry cannot be chosen");
            verify(spaceMenu.choose(["Rename…"]));
            tryVerify(() => findChild(selector(), "renameField") !== null);
            compare(find("renameField", selector()).text, "Space 1");
        }
        spaceMenu.close();
    }

    function findSpaceMenu() {
        // The menu is not an item; it sits among the selector's other objects.
        const data = selector().data;
        for (let i = 0; i < data.length; ++i) {
            if (data[i] && data[i].canDelete !== undefined)
                return data[i];
        }
        return null;
    }

    // The rows of the page under the selector.
    function resourceRows() {
        return findAll("", find("pager")).filter(i => i.resourceId !== undefined
                                                      && i.hovering !== undefined);
    }

    function withResources() {
        const list = spaces(2);
        list[0].resources = [];
        for (let i = 0; i < 8; ++i)
            list[0].resources.push({ name: "Link " + i, value: "https://example.com/" + i,
                                     kind: "link" });
        return list;
    }

    // Where the pointer rests on the selector, nothing under it reacts: no hover fill, no pill,
    // no tooltip over the card.
    function test_hoverStopsAtTheSelector_data() {
        return [ { tag: "card padding" }, { tag: "divider" }, { tag: "new space field" },
                 { tag: "backdrop" } ];
    }

    function test_hoverStopsAtTheSelector(data) {
        makePanel(withResources());
        // First the rows do react to the pointer where the card is about to be.
        const under = resourceRows().find(r => r.mapToItem(panel, 0, 0).y > 100);
        const spot = under.mapToItem(panel, 15, 17);
        mouseMove(panel, spot.x, spot.y);
        tryVerify(() => under.hovering);
        mouseMove(panel, 379, 339);
        tryVerify(() => !under.hovering);

        store.showSelector = true;
        const s = selector();
        let point;
        if (data.tag === "card padding") {
            point = find("selectorCard", s).mapToItem(panel, 2, 80);
        } else if (data.tag === "divider") {
            const divider = find("selectorDivider", s);
            point = divider.mapToItem(panel, 40, divider.height / 2);
        } else if (data.tag === "new space field") {
            mouseClick(find("newSpaceRow", s));
            const field = find("createField", s);
            point = field.mapToItem(panel, 60, 14);
        } else {
            point = Qt.point(300, 150);
        }
        // Something lies under that point.
        verify(resourceRows().some(r => {
            const p = r.mapFromItem(panel, point.x, point.y);
            return r.visible && p.x >= 0 && p.x < r.width && p.y >= 0 && p.y < r.height;
        }), "a row lies under " + point);
        mouseMove(panel, point.x, point.y);
        wait(50);
        mouseMove(panel, point.x + 1, point.y);
        wait(700);  // longer than a tooltip's delay
        const hovered = resourceRows().filter(r => r.hovering).map(r => r.name);
        compare(hovered, []);
        verify(resourceRows().every(r => !isShown(find("rowPill", r))));
        verify(resourceRows().every(r => !find("rowTip", r).item
                                         || !find("rowTip", r).item.visible));
        // The selector's own rows still follow the pointer.
        const second = spaceRows()[1];
        mouseMove(second, 30, 14);
        tryVerify(() => second.hovering);
        mouseMove(panel, 379, 339);
    }

    // Beyond what fits, the Spaces scroll inside the card: it ends inside the panel, the Space
    // on show is in view, and "New Space" can be reached.
    function test_manySpacesScrollInsideTheCard_data() {
        return [ { tag: "eight", count: 8, active: 7, scrolls: false },
                 { tag: "eleven, last on show", count: 11, active: 10, scrolls: true },
                 { tag: "thirty, middle on show", count: 30, active: 14, scrolls: true },
                 { tag: "thirty, first on show", count: 30, active: 0, scrolls: true } ];
    }

    function test_manySpacesScrollInsideTheCard(data) {
        makePanel(spaces(data.count), data.active);
        store.showSelector = true;
        const s = selector();
        const card = find("selectorCard", s);
        const list = find("spaceList", s);
        tryVerify(() => card.y + card.height <= panel.height - 10, 2000,
                  "the card ends inside the panel: " + (card.y + card.height));
        compare(list.interactive, data.scrolls);
        const inView = (item) => {
            const top = item.mapToItem(list, 0, 0).y;
            return top >= 0 && top + item.height <= list.height;
        };
        tryVerify(() => inView(find("spaceRow" + data.active, s)), 2000, "the active row is in view");
        const newRow = find("newSpaceRow", s);
        const bottom = newRow.mapToItem(panel, 0, newRow.height).y;
        verify(bottom <= panel.height - 10, "New Space ends at " + bottom);
        mouseClick(newRow);
        tryVerify(() => find("createField", s).input.activeFocus);
        if (data.scrolls) {
            // The wheel scrolls the list, not the page under it.
            const before = list.contentY;
            const delta = data.active === 0 ? -120 : 120;
            wait(100);  // a wheel turn right on the click's heels reads as no movement
            mouseWheel(list, 50, 50, 0, delta);
            tryVerify(() => list.contentY !== before, 2000, "the list scrolls");
        }
        // Opened again after scrolling, it starts with the Space on show in view.
        store.showSelector = false;
        tryVerify(() => selector() === null);
        store.showSelector = true;
        const again = find("spaceList", selector());
        tryVerify(() => {
            const row = findChild(selector(), "spaceRow" + data.active);
            const top = row ? row.mapToItem(again, 0, 0).y : -1;
            return row && top >= 0 && top + row.height <= again.height;
        }, 2000, "the active row is in view again");
    }

    function test_closingDiscardsWhatWasTyped() {
        makePanel(spaces(2));
        store.showSelector = true;
        mouseClick(find("newSpaceRow", selector()));
        tryVerify(() => find("createField", selector()).input.activeFocus);
        typeText("Half");
        store.showSelector = false;
        tryVerify(() => selector() === null);
        store.showSelector = true;
        verify(find("newSpaceRow", selector()));
        compare(findChild(selector(), "createField"), null);
        compare(selector().newName, "");
    }
}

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

    function spaceRows() {
        const rows = [];
        for (let i = 0; ; ++i) {
            const row = findChild(selector(), "spaceRow" + i);
            if (!row)
                return rows;
            rows.push(row);
        }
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

    // No file tag holds a comma: the field stays open, the toast says why, nothing changes.
    function test_commaNamesRefused() {
        makePanel(spaces(2));
        store.showSelector = true;
        const s = selector();
        s.startRename(panel.spaceModel.idAt(1), panel.spaceModel.nameAt(1));
        const field = find("renameField", s);
        tryVerify(() => field.input.activeFocus);
        field.input.selectAll();
        typeText("Work, Home");
        keyClick(Qt.Key_Return);
        compare(panel.spaceModel.nameAt(1), "Space 2");
        verify(findChild(s, "renameField") !== null);
        verify(store.toast.indexOf("comma") >= 0, store.toast);

        s.startRename("", "");
        mouseClick(find("newSpaceRow", s));
        const create = find("createField", s);
        tryVerify(() => create.input.activeFocus);
        typeText("A,B");
        keyClick(Qt.Key_Return);
        compare(panel.spaceModel.count, 2);
        verify(findChild(s, "createField") !== null);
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
        compare(spaceMenu.count, 2);
        compare(spaceMenu.itemAt(0).text, "Rename…");
        compare(spaceMenu.itemAt(1).text, "Delete Space");
        compare(spaceMenu.itemAt(1).enabled, data.canDelete);
        if (data.canDelete) {
            spaceMenu.itemAt(1).triggered();
            compare(panel.spaceModel.count, data.count - 1);
            verify(store.showSelector);
        } else {
            spaceMenu.itemAt(0).triggered();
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

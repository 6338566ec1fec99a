// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel
import Stowly.Settings

// The Spaces: pick one to edit its name, colour and intensity or to delete it, drag rows to
// reorder them, and create new ones. Every change goes through the Store at once.
Column {
    id: root

    required property SettingsBridge bridge

    // Asks the window to scroll `item` into view (a message that appeared out of sight).
    signal revealRequested(Item item)

    property string newName: ""
    property string selectedID: ""
    property string name: ""
    property bool showingDeleteConfirmation: false
    // Why the last name typed was refused (a comma), shown under its field.
    property string nameError: ""
    property string createError: ""

    readonly property var spaces: bridge.spaces
    // The Space being edited: the selected one, else the active one.
    readonly property var selected: {
        const list = spaces;
        for (const s of list) {
            if (s.id === selectedID)
                return s;
        }
        for (const s of list) {
            if (s.id === bridge.activeSpaceId)
                return s;
        }
        return list.length > 0 ? list[0] : ({ id: "", name: "", color: "graphite", count: 0,
                                              intensity: 0.55 });
    }
    readonly property color selectedColor: bridge.colorOf(selected.color, Chrome.dark)
    readonly property int listHeight: spaces.length * 38 + 8

    spacing: 18

    Component.onCompleted: loadFromActive()
    Component.onDestruction: commitName()
    Connections {
        target: root.bridge
        function onClosing() { root.commitName(); }
    }

    function loadFromActive(): void {
        selectedID = bridge.activeSpaceId;
        name = selected.name;
        nameError = "";
    }

    function trimmed(text: string): string {
        return text.replace(/^\s+|\s+$/g, "");
    }

    // Saves the name field's text as the selected Space's name; a blank name is put back, and
    // one no file tag can hold is refused with its reason.
    function commitName(): void {
        if (selectedID.length === 0)
            return;
        const t = trimmed(name);
        if (t.length === 0) {
            name = selected.name;
            nameError = "";
            return;
        }
        const problem = bridge.nameProblem(t);
        if (problem.length > 0) {
            nameError = problem;
            return;
        }
        nameError = "";
        if (t !== selected.name)
            bridge.renameSpace(selectedID, t);
    }

    function select(spaceId: string): void {
        commitName();
        if (nameError.length > 0) {
            // The refused text is not kept for another Space.
            nameError = "";
        }
        selectedID = spaceId;
        name = selected.name;
    }

    function create(): void {
        const t = trimmed(newName);
        if (t.length === 0)
            return;
        const problem = bridge.nameProblem(t);
        if (problem.length > 0) {
            createError = problem;
            root.revealRequested(createCard);
            return;
        }
        createError = "";
        bridge.addSpace(t);
        selectedID = bridge.activeSpaceId;
        name = selected.name;
        nameError = "";
        newName = "";
    }

    // The row of the Space `spaceId` in the list, if there is one.
    function rowOf(spaceId: string): Item {
        return spaceList.rowOf(spaceId);
    }

    function deleteSelected(): void {
        if (spaces.length <= 1)
            return;
        bridge.deleteSpace(selected.id);
        loadFromActive();
    }

    SpaceList {
        id: spaceList
        width: root.width
        pane: root
    }
    SpaceThemeEditor {
        id: themeEditor
        width: root.width
        pane: root
        onDeleteRequested: confirmation.ask()
    }
    Text {
        width: root.width
        leftPadding: 2
        rightPadding: 2
        text: "Each Space uses a file tag with the same name. Files tagged in your file manager "
              + "appear here, and files added here receive the tag. Drag Spaces to reorder them "
              + "for Ctrl+1 … Ctrl+9."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Chrome.secondary
        font.pointSize: Theme.pt(11)
    }
    CreateSpaceCard {
        id: createCard
        width: root.width
        pane: root
    }
    DeleteConfirmation {
        id: confirmation
        pane: root
    }
}

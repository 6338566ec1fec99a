// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel
import Stowly.Settings

// The "Spaces" group: one row per Space, in the Store's order. A click or Space selects a row
// for editing; dragging a row or Alt+Up and Alt+Down move it; Up and Down walk the rows.
Column {
    id: root

    // The Spaces pane whose list this is (its Spaces, selection and bridge).
    required property Item pane

    // The row of the Space `spaceId`, if it is in the list.
    function rowOf(spaceId: string): Item {
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i);
            if (row && row.modelData.id === spaceId)
                return row;
        }
        return null;
    }

    // The rows are made afresh whenever the Spaces change: the focus is put back on the row of
    // the same Space once they are.
    function focusLater(spaceId: string): void {
        Qt.callLater(() => {
            const row = root.rowOf(spaceId);
            if (row)
                row.forceActiveFocus(Qt.TabFocusReason);
        });
    }

    function move(index: int, delta: int): void {
        const spaceId = root.pane.spaces[index].id;
        // The Store's move takes the place before which the Space goes.
        root.pane.bridge.moveSpace(index, delta < 0 ? index - 1 : index + 2);
        focusLater(spaceId);
    }

    function step(index: int, delta: int): void {
        const to = index + delta;
        if (to < 0 || to >= rows.count)
            return;
        const spaceId = root.pane.spaces[to].id;
        root.pane.select(spaceId);
        // Selecting may rename the Space left (its name field committed), which remakes the rows.
        const row = rowOf(spaceId);
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason);
        focusLater(spaceId);
    }

    GroupLabel { label: "Spaces" }
    Card {
        width: root.width
        Item {
            id: listArea
            objectName: "spaceList"
            width: parent.width
            height: root.pane.listHeight
            Accessible.role: Accessible.List
            Accessible.name: "Spaces"

            // Where a dragged row would land (its index in the list), or -1.
            property int dropIndex: -1
            property int dragIndex: -1

            Rectangle {
                objectName: "dropMarker"
                visible: listArea.dragIndex >= 0 && listArea.dropIndex >= 0
                         && listArea.dropIndex !== listArea.dragIndex
                x: 12
                width: listArea.width - 24
                height: 2
                radius: 1
                color: Chrome.accent
                y: 4 + (listArea.dropIndex > listArea.dragIndex ? listArea.dropIndex + 1
                                                                : listArea.dropIndex) * 38 - 2
                z: 4
            }

            Repeater {
                id: rows
                model: root.pane.spaces
                SpaceListRow {
                    pane: root.pane
                    area: listArea
                    onMoveRequested: (delta) => root.move(index, delta)
                    onStepRequested: (delta) => root.step(index, delta)
                }
            }
        }
    }
}

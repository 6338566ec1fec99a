// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel
import Stowly.Settings

// One Space in the list: its colour dot, its name (laid out in its own writing direction, next to
// the dot), its item count and a chevron. While dragged it is lifted: opaque, outlined and above
// its neighbours.
Item {
    id: row

    required property var modelData
    required property int index
    required property Item pane
    // The list's item: the drag's shared state (dragIndex, dropIndex) lives there.
    required property Item area

    readonly property bool isSelected: modelData.id === pane.selected.id
    readonly property color spaceColor: pane.bridge.colorOf(modelData.color, Chrome.dark)
    readonly property bool dragging: drag.active

    // Alt+Up (-1) or Alt+Down (+1): move this Space; Up or Down: go to the next row.
    signal moveRequested(int delta)
    signal stepRequested(int delta)

    objectName: "spaceRow" + index
    x: 4
    y: 4 + index * 38 + (drag.active ? drag.offset : 0)
    z: drag.active ? 3 : 1
    width: area.width - 8
    height: 36
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: modelData.name + ", " + pane.bridge.itemCountText(modelData.count)
    Accessible.selected: isSelected
    Accessible.focusable: true
    Accessible.onPressAction: pane.select(modelData.id)
    Keys.onSpacePressed: pane.select(modelData.id)
    Keys.onReturnPressed: pane.select(modelData.id)
    Keys.onEnterPressed: pane.select(modelData.id)
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
            return;
        const delta = event.key === Qt.Key_Up ? -1 : 1;
        const to = index + delta;
        event.accepted = true;
        if (to < 0 || to >= pane.spaces.length)
            return;
        if (event.modifiers & Qt.AltModifier)
            row.moveRequested(delta);
        else if (event.modifiers === Qt.NoModifier)
            row.stepRequested(delta);
    }

    // Lifted while dragged: what it passes over stays hidden under it.
    SmoothRect {
        objectName: "dragFace"
        anchors.fill: parent
        visible: drag.active
        radius: 8
        fillColor: Chrome.card
        strokeColor: Chrome.controlBorder
        strokeWidth: 1
    }
    SmoothRect {
        anchors.fill: parent
        radius: 8
        fillColor: row.isSelected ? Chrome.withAlpha(row.spaceColor, 0.16)
                 : drag.active ? Chrome.withAlpha(Chrome.label, 0.06) : "transparent"
    }
    FocusRing {
        anchors.margins: 0
        shown: row.activeFocus
    }
    Rectangle {
        objectName: "rowDot"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        radius: 6
        color: row.spaceColor
    }
    Text {
        objectName: "rowName"
        x: 34
        anchors.verticalCenter: parent.verticalCenter
        width: countText.x - x - 10
        text: row.modelData.name
        textFormat: Text.PlainText
        // Set, not implied: a right-to-left name keeps its own direction but stays beside the
        // dot instead of going to the row's far end.
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        color: Chrome.label
        font.pointSize: Theme.pt(13)
        font.weight: row.isSelected ? Font.DemiBold : Font.Normal
    }
    Text {
        id: countText
        objectName: "rowCount"
        x: chevron.x - 10 - width
        anchors.verticalCenter: parent.verticalCenter
        text: row.pane.bridge.itemCountText(row.modelData.count)
        textFormat: Text.PlainText
        color: Chrome.secondary
        font.pointSize: Theme.pt(11)
    }
    Icon {
        id: chevron
        x: row.width - 12 - width
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron"
        size: 9
        weight: "semibold"
        color: Chrome.secondary
        rotation: -90
    }
    MouseArea {
        id: drag
        anchors.fill: parent
        property real startY: 0
        property real offset: 0
        property bool active: false
        preventStealing: true
        onPressed: (mouse) => {
            startY = mapToItem(row.area, mouse.x, mouse.y).y;
            offset = 0;
        }
        onPositionChanged: (mouse) => {
            const y = mapToItem(row.area, mouse.x, mouse.y).y;
            offset = y - startY;
            if (!active && Math.abs(offset) > 4) {
                active = true;
                row.area.dragIndex = row.index;
            }
            if (active) {
                const target = Math.round((row.index * 38 + offset) / 38);
                row.area.dropIndex = Math.max(0, Math.min(row.pane.spaces.length - 1, target));
            }
        }
        onReleased: {
            if (active) {
                const from = row.index;
                const to = row.area.dropIndex;
                active = false;
                offset = 0;
                row.area.dragIndex = -1;
                row.area.dropIndex = -1;
                if (to >= 0 && to !== from)
                    row.pane.bridge.moveSpace(from, to > from ? to + 1 : to);
            } else {
                row.pane.select(row.modelData.id);
            }
        }
        onCanceled: {
            active = false;
            offset = 0;
            row.area.dragIndex = -1;
            row.area.dropIndex = -1;
        }
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// One entry of the settings sidebar: the pane's icon and title, tinted when selected.
Item {
    id: root

    required property string title
    required property string icon
    required property bool isSelected
    required property color accent
    readonly property bool hovering: mouse.containsMouse

    signal clicked()
    // Up (-1) or Down (+1) pressed on the row.
    signal stepped(int delta)

    width: parent ? parent.width : 160
    height: 28
    activeFocusOnTab: true
    Accessible.role: Accessible.PageTab
    Accessible.name: root.title
    Accessible.selected: root.isSelected
    Accessible.focusable: true
    Accessible.onPressAction: root.clicked()
    Keys.onSpacePressed: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Keys.onUpPressed: root.stepped(-1)
    Keys.onDownPressed: root.stepped(1)

    SmoothRect {
        anchors.fill: parent
        radius: 8
        fillColor: root.isSelected ? Chrome.withAlpha(root.accent, 0.18)
                 : root.hovering ? Chrome.withAlpha(Chrome.label, 0.06)
                 : "transparent"
    }
    // Apart from the selection's tint, so that the focused row shows on the selected one too.
    FocusRing {
        anchors.margins: 0
        shown: root.activeFocus
    }
    Row {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Item {
            width: 16
            height: 16
            Icon {
                anchors.centerIn: parent
                name: root.icon
                size: 12
                weight: "medium"
                color: root.isSelected ? root.accent : Chrome.secondary
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textFormat: Text.PlainText
            color: Chrome.label
            font.pointSize: Theme.pt(13)
            font.weight: root.isSelected ? Font.Medium : Font.Normal
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}

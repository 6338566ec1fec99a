// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The wide "add" line at the foot of a Space's list.
Item {
    id: root

    required property string title
    readonly property bool hovering: hover.hovered

    signal clicked()

    implicitHeight: 28
    height: 28
    Accessible.role: Accessible.Button
    Accessible.name: root.title
    Accessible.onPressAction: root.clicked()

    Row {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            Icon {
                anchors.centerIn: parent
                name: "plus"
                size: 10.5
                weight: "semibold"
                color: root.hovering ? Theme.secondary : Theme.tertiary
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            font.pointSize: Theme.pt(12.5)
            color: root.hovering ? Theme.secondary : Theme.tertiary
        }
    }

    HoverHandler {
        id: hover
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A small capsule button.
Item {
    id: root

    required property string title
    property string systemImage: ""
    property bool hovering: hover.hovered

    signal clicked()

    implicitWidth: content.implicitWidth + 16
    implicitHeight: 20
    height: 20
    Accessible.role: Accessible.Button
    Accessible.name: root.title
    Accessible.onPressAction: root.clicked()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, root.hovering ? 0.2 : 0.1)
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.systemImage.length > 0
            name: root.systemImage
            size: 9.5
            weight: "semibold"
            color: Theme.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            font.pointSize: Theme.pt(11)
            font.weight: Font.Medium
            color: Theme.primary
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.ArrowCursor
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}

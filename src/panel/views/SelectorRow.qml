// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// One clickable row of the Space selector: a Space (with its colour dot and digit hint) or the
// "New Space" entry.
Item {
    id: root

    required property string title
    required property bool isActive
    property string systemImage: ""
    property color dot: "transparent"
    property bool hasDot: false
    property string shortcut: ""
    property bool muted: false
    property color accent: Theme.primary
    readonly property bool hovering: hover.hovered

    signal clicked()
    // A secondary click at `x`, `y` of the row.
    signal contextMenuRequested(real x, real y)

    implicitHeight: 28
    height: 28
    // A Space is an entry of the list, selected when on show; "New Space" is a button.
    Accessible.role: root.hasDot ? Accessible.ListItem : Accessible.Button
    Accessible.name: root.title
    Accessible.description: root.shortcut
    Accessible.selectable: root.hasDot
    Accessible.selected: root.isActive
    Accessible.onPressAction: root.clicked()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.isActive ? Theme.withAlpha(root.accent, 0.18)
                             : root.hovering ? Theme.selected : "transparent"
    }

    Item {
        id: glyph
        x: 8
        width: 12
        height: parent.height

        Icon {
            anchors.centerIn: parent
            visible: root.systemImage.length > 0
            name: root.systemImage
            size: 10.5
            weight: "semibold"
            color: root.muted ? Theme.secondary : Theme.primary
        }
        Rectangle {
            anchors.centerIn: parent
            visible: root.systemImage.length === 0 && root.hasDot
            width: 7
            height: 7
            radius: 3.5
            color: root.dot
            opacity: root.isActive ? 1.0 : 0.55
        }
        Icon {
            anchors.centerIn: parent
            visible: root.systemImage.length === 0 && !root.hasDot
            name: "check"
            size: 9.5
            weight: "bold"
            color: root.muted ? Theme.secondary : Theme.primary
            opacity: root.isActive ? 1 : 0
        }
    }

    Text {
        id: titleText
        x: glyph.x + glyph.width + 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, (hint.visible ? hint.x - 8 : parent.width - 8) - x)
        text: root.title
        textFormat: Text.PlainText
        // Beside its dot whatever its direction: a right-to-left name is laid out right to
        // left from there, not pushed to the far side.
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pointSize: Theme.pt(13)
        font.weight: root.isActive ? Font.DemiBold : Font.Normal
        color: root.muted ? Theme.secondary : Theme.primary
    }

    Text {
        id: hint
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: root.shortcut.length > 0
        text: root.shortcut
        font.pointSize: Theme.pt(11)
        color: Theme.tertiary
    }

    HoverHandler {
        id: hover
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (event) => {
            if (event.button === Qt.RightButton)
                root.contextMenuRequested(event.x, event.y);
            else
                root.clicked();
        }
    }
}

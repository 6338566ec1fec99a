// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// A miniature of the panel in a Space's theme, always dark, drawn with the panel's own surface.
Item {
    id: root

    required property string name
    // The Space's colour as the (dark) panel draws it.
    required property color spaceColor
    required property real intensity
    required property real windowOpacity

    implicitHeight: Math.max(114, content.implicitHeight + 32)
    Accessible.role: Accessible.Graphic
    Accessible.name: "Preview of " + root.name

    // The desktop material the panel's surface lies on.
    SmoothRect {
        anchors.fill: parent
        radius: 13
        fillColor: Qt.rgba(0.17, 0.18, 0.21, 1)
    }
    SpaceSurface {
        objectName: "previewSurface"
        anchors.fill: parent
        color: root.spaceColor
        colorIntensity: root.intensity
        windowOpacity: root.windowOpacity
        radius: 13
    }
    Column {
        id: content
        x: 16
        y: 16
        width: root.width - 32
        spacing: 11
        Row {
            width: parent.width
            spacing: 8
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: root.spaceColor
            }
            Text {
                objectName: "previewName"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 8 - 12 - 16
                text: root.name
                textFormat: Text.PlainText
                // Beside the dot whatever the name's own writing direction.
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                color: "white"
                font.pointSize: Theme.pt(16)
                font.weight: Font.DemiBold
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 12
                color: "white"
            }
        }
        Item {
            width: parent.width
            height: 24
            SmoothRect {
                anchors.fill: parent
                radius: 6
                fillColor: Qt.rgba(1, 1, 1, 0.11)
            }
            Row {
                x: 9
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "globe"
                    size: 9
                    color: Qt.rgba(1, 1, 1, 0.75)
                }
                Text {
                    text: "Resources"
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font.pointSize: Theme.pt(10)
                }
            }
        }
    }
    SmoothRect {
        anchors.fill: parent
        radius: 13
        strokeColor: Qt.rgba(1, 1, 1, 0.16)
        strokeWidth: 1
    }
}

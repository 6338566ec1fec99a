// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// What the panel shows while files, links or text are dragged over it.
Item {
    id: root

    required property string spaceName
    required property color accent

    Accessible.role: Accessible.StaticText
    Accessible.name: "Drop into " + root.spaceName

    SmoothRect {
        anchors.fill: parent
        anchors.margins: 10
        radius: 12
        fillColor: Theme.withAlpha(root.accent, 0.07)
        strokeColor: Theme.withAlpha(root.accent, 0.6)
        strokeWidth: 1.5
        dashPattern: [6, 5]
    }

    Column {
        anchors.centerIn: parent
        spacing: 10

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44
            height: 44
            radius: 22
            color: Theme.withAlpha(root.accent, 0.15)

            Icon {
                anchors.centerIn: parent
                name: "arrow-down"
                size: 20
                weight: "medium"
                color: root.accent
            }
        }
        // A long name wraps inside the dashed frame; one too long even for three lines is cut
        // at the end of the last.
        Text {
            objectName: "dropTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 2 * (10 + 16))
            text: "Drop into " + root.spaceName
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pointSize: Theme.pt(13)
            font.weight: Font.DemiBold
            color: Theme.primary
        }
    }
}

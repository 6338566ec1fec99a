// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A list heading in small capitals, with optional content at its right end.
Item {
    id: root

    required property string title
    default property alias trailing: trailingRow.data

    implicitHeight: 10 + Math.max(label.implicitHeight, trailingRow.implicitHeight) + 4
    implicitWidth: 8 + label.implicitWidth + 8 + trailingRow.implicitWidth + 8

    Text {
        id: label
        x: 8
        y: 10
        height: parent.height - 14
        verticalAlignment: Text.AlignVCenter
        // JavaScript's upper-casing is the locale-independent default mapping.
        text: root.title.toUpperCase()
        // Read as written: a screen reader would spell out the capitals.
        Accessible.role: Accessible.Heading
        Accessible.name: root.title
        font.pointSize: Theme.pt(10.5)
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
        color: Theme.tertiary
    }

    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 10
        height: parent.height - 14
    }
}

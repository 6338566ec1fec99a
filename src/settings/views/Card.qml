// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// A rounded container for rows: its content stacked, on the card colour, with a hairline border.
Item {
    id: root

    default property alias content: column.data

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    SmoothRect {
        anchors.fill: parent
        radius: 12
        fillColor: Chrome.card
    }
    Column {
        id: column
        width: root.width
    }
    SmoothRect {
        anchors.fill: parent
        radius: 12
        strokeColor: Chrome.hairline
        strokeWidth: 1
    }
}

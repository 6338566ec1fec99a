// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A key cap showing a key or binding, such as "↩".
Rectangle {
    id: root

    required property string text

    implicitWidth: Math.max(18, label.implicitWidth + 10)
    implicitHeight: 17
    width: implicitWidth
    height: implicitHeight
    radius: 4
    color: Qt.rgba(1, 1, 1, 0.08)

    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        font.pointSize: Theme.pt(10.5)
        font.weight: Font.Medium
        color: Theme.secondary
    }
}

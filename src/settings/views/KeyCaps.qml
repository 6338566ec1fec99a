// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// A row of key caps for keys that cannot be changed.
Row {
    id: root

    required property var keys

    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: root.keys.join(" ")

    Repeater {
        model: root.keys
        Rectangle {
            id: cap
            required property string modelData
            objectName: "keyCap"
            readonly property string text: modelData
            width: capText.implicitWidth + 10
            height: Math.max(19, capText.implicitHeight)
            radius: 4
            color: Chrome.withAlpha(Chrome.label, 0.06)
            Text {
                id: capText
                anchors.centerIn: parent
                text: cap.modelData
                textFormat: Text.PlainText
                color: Chrome.secondary
                font.pointSize: Theme.pt(11)
                font.weight: Font.Medium
            }
        }
    }
}

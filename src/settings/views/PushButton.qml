// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Stowly.Panel
import Stowly.Settings

// The settings' push button in the small size: an outlined face that reads against the card and
// the window ground, a faded look while disabled, and the focus ring when reached by keyboard.
// Return and Enter press it as Space does.
Button {
    id: root

    property bool destructive: false

    font.pointSize: Theme.pt(11)
    padding: 4
    leftPadding: 10
    rightPadding: 10
    Accessible.name: root.text
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    contentItem: Text {
        objectName: "buttonText"
        text: root.text
        font: root.font
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !root.enabled ? Chrome.disabledText
             : root.destructive ? Chrome.destructive : Chrome.label
    }
    background: Item {
        implicitWidth: 24
        implicitHeight: 24
        Rectangle {
            objectName: "buttonFace"
            anchors.fill: parent
            radius: 6
            color: !root.enabled ? "transparent" : root.down ? Chrome.buttonPressed : Chrome.button
            border.width: 1
            border.color: root.enabled ? Chrome.buttonBorder : Chrome.disabledBorder
        }
        FocusRing {
            shown: root.visualFocus
        }
    }
}

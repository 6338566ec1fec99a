// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The Space selector's field for a new or changed Space name, with the reason below it when
// the name was refused.
Item {
    id: root

    property alias text: input.text
    required property string placeholder
    // Why the name was refused; shown under the field, whole.
    property string message: ""
    readonly property alias input: input

    signal accepted()

    implicitHeight: field.height + (message.length > 0 ? messageText.implicitHeight + 8 : 0)
    height: implicitHeight

    Rectangle {
        id: field
        width: parent.width
        height: 28
        radius: 6
        color: Theme.selected

        PlainField {
            id: input
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            placeholder: root.placeholder
            font.pointSize: Theme.pt(13)
            onAccepted: root.accepted()
        }
    }

    Text {
        id: messageText
        objectName: "fieldMessage"
        x: 6
        y: field.height + 4
        width: parent.width - 12
        visible: root.message.length > 0
        text: root.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pointSize: Theme.pt(11.5)
        color: Theme.destructive
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.message
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The Space selector's field for a new or changed Space name.
Rectangle {
    id: root

    property alias text: input.text
    required property string placeholder
    readonly property alias input: input

    signal accepted()

    implicitHeight: 28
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

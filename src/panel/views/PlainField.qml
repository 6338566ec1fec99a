// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A borderless single-line text field with a prompt shown while it is empty.
TextInput {
    id: root

    property string placeholder: ""
    property color placeholderColor: Theme.tertiary

    color: Theme.primary
    selectionColor: Qt.rgba(0.36, 0.56, 0.98, 0.55)
    selectedTextColor: Theme.primary
    selectByMouse: true
    clip: true
    verticalAlignment: TextInput.AlignVCenter
    activeFocusOnTab: true
    // A screen reader names the field by its prompt unless the view names it otherwise.
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholder

    Text {
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        visible: root.text.length === 0 && root.preeditText.length === 0
        text: root.placeholder
        font: root.font
        color: root.placeholderColor
        elide: Text.ElideRight
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Stowly.Panel
import Stowly.Settings

// The "Add a Space" group: a name field and "Add", with the reason a name was refused shown
// under the row, across the card, in the same red as the rename field's.
Column {
    id: root

    // The Spaces pane that creates the Space (its newName, createError and create()).
    required property Item pane

    GroupLabel { label: "Add a Space" }
    Card {
        width: root.width
        SettingRow {
            id: createRow
            objectName: "createRow"
            title: "Create a Space"
            detail: "Added to the end of the list."
            Row {
                spacing: 8
                TextField {
                    id: createField
                    objectName: "createField"
                    // Narrower in a narrow window, so that the row's title keeps its room.
                    width: Math.max(96, Math.min(150, createRow.width - 28 - 20 - titleMetrics.width
                                                      - addButton.implicitWidth - 8))
                    height: 24
                    padding: 2
                    leftPadding: 8
                    text: root.pane.newName
                    placeholderText: "Name"
                    font.pointSize: Theme.pt(11)
                    color: Chrome.label
                    placeholderTextColor: Chrome.secondary
                    Accessible.name: "New Space name"
                    background: Rectangle {
                        radius: 6
                        color: Chrome.control
                        border.width: createField.activeFocus ? 2 : 1
                        border.color: createField.activeFocus ? Chrome.focusRing
                                                              : Chrome.controlBorder
                    }
                    onTextEdited: {
                        root.pane.newName = text;
                        root.pane.createError = "";
                    }
                    onAccepted: root.pane.create()
                }
                PushButton {
                    id: addButton
                    objectName: "addButton"
                    text: "Add"
                    height: 24
                    padding: 2
                    leftPadding: 12
                    rightPadding: 12
                    enabled: root.pane.newName.replace(/^[ \t]+|[ \t]+$/g, "").length > 0
                    onClicked: root.pane.create()
                }
            }
        }
        Text {
            objectName: "createError"
            visible: root.pane.createError.length > 0
            width: parent.width
            leftPadding: 14
            rightPadding: 14
            bottomPadding: 11
            text: root.pane.createError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Chrome.destructive
            font.pointSize: Theme.pt(11)
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
    TextMetrics {
        id: titleMetrics
        font.pointSize: Theme.pt(13)
        text: createRow.title
    }
}

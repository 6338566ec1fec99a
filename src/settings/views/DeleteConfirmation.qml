// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Stowly.Panel
import Stowly.Settings

// The question before a Space is deleted. It opens on "Cancel"; when it closes, the keyboard
// focus goes back to where it was before it opened.
Popup {
    id: confirmation

    // The Spaces pane (its selection, showingDeleteConfirmation and deleteSelected()).
    required property Item pane
    property Item returnFocusTo: null

    // Opens the dialog, noting where the focus is now.
    function ask(): void {
        returnFocusTo = confirmation.pane.Window.activeFocusItem;
        confirmation.pane.showingDeleteConfirmation = true;
    }

    function restoreFocus(): void {
        let target = returnFocusTo;
        returnFocusTo = null;
        // Where it came from is gone or disabled by now (the last but one Space deleted): the
        // row of the Space now selected.
        if (!target || !target.visible || !target.enabled)
            target = pane.rowOf(pane.selected.id);
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason);
    }

    objectName: "deleteConfirmation"
    parent: pane.Window.contentItem
    modal: true
    focus: true
    visible: pane.showingDeleteConfirmation
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: 320
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onOpened: cancelButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        pane.showingDeleteConfirmation = false;
        // After the popup's own focus handling, and after a deletion the rows were remade.
        Qt.callLater(restoreFocus);
    }
    background: SmoothRect {
        radius: 12
        fillColor: Chrome.card
        strokeColor: Chrome.hairline
        strokeWidth: 1
    }
    contentItem: Column {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: "Delete " + confirmation.pane.selected.name + "?"
        Text {
            objectName: "confirmTitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: 280
            text: "Delete " + confirmation.pane.selected.name + "?"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Chrome.label
            font.pointSize: Theme.pt(13)
            font.weight: Font.DemiBold
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: 280
            text: "This removes the Space and its resources from Stowly. Files remain on disk."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Chrome.secondary
            font.pointSize: Theme.pt(11)
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            PushButton {
                objectName: "confirmDelete"
                text: "Delete Space"
                destructive: true
                onClicked: {
                    confirmation.close();
                    confirmation.pane.deleteSelected();
                }
            }
            PushButton {
                id: cancelButton
                objectName: "confirmCancel"
                text: "Cancel"
                onClicked: confirmation.close()
            }
        }
    }
}

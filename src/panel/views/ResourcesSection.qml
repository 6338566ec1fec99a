// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// A Space's resources: the heading, the rows, and the "Add" line or the add field at the end.
ListView {
    id: root

    required property string spaceId
    required property Store store
    required property PanelBridge bridge
    required property ResourceMenu menu
    required property color accent
    // Without it the list holds its heading and "Add" line but builds no rows.
    property bool showsRows: true

    // The add field's text; kept while the section is on screen.
    property string draft: ""
    readonly property bool adding: store.isAddingResource && bridge.activeSpaceId === spaceId

    // The add field was opened, or given new text: it takes the keyboard with its text
    // selected, so typing or pasting replaces what was offered.
    signal draftOffered()

    function startAdding(): void {
        offerDraft(bridge.startAddingDraft());
    }

    function offerDraft(text: string): void {
        draft = text;
        store.isAddingResource = true;
        draftOffered();
    }

    // A typed path is looked up off the main thread: the field closes once the text was added.
    function submitDraft(): void {
        bridge.addFromText(draft);
    }
    Connections {
        target: root.bridge
        function onAddedFromText(text: string) {
            if (root.adding && text === root.draft) {
                root.draft = "";
                root.store.isAddingResource = false;
            }
        }
    }

    // Rows present when the list appears are shown at once; only later changes animate.
    property bool populated: false
    Component.onCompleted: Qt.callLater(() => root.populated = true)

    // Set while the Store changes things by itself (the tag sync, the reset before a show). The
    // list lays those changes out before it is released, so they land without transitions: a
    // row a sync inserts must not slide under the pointer.
    property bool quiet: false
    Connections {
        target: root.bridge
        function onAnimatesChanged() {
            if (!root.bridge.animates) {
                root.quiet = true;
            } else {
                root.forceLayout();
                root.quiet = false;
            }
        }
    }

    // Keeps the open row editor wholly in view, when it opens and as it grows.
    function revealRow(row: int): void {
        Qt.callLater(() => {
            if (row >= 0 && row < count)
                root.positionViewAtIndex(row, ListView.Contain);
        });
    }

    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.List
    Accessible.name: "Resources"
    bottomMargin: 10
    reuseItems: true

    ResourceListModel {
        id: resourceModel
        store: root.store
        spaceId: root.spaceId
    }
    model: showsRows ? resourceModel : null

    Connections {
        target: root.bridge
        function onRefreshRequested() { resourceModel.refreshFileState(); }
        // Pasted onto the panel: the Space on show takes it.
        function onAddRequested(text: string) {
            if (root.bridge.activeSpaceId === root.spaceId)
                root.offerDraft(text);
        }
    }

    header: Column {
        width: ListView.view ? ListView.view.width : 0

        SectionLabel {
            width: parent.width
            title: "Resources"
        }
        Text {
            objectName: "emptyText"
            width: parent.width
            height: 34
            visible: resourceModel.count === 0 && !root.adding
            leftPadding: 8
            rightPadding: 8
            verticalAlignment: Text.AlignVCenter
            text: "Drop files or links here, or add one below."
            font.pointSize: Theme.pt(12)
            color: Theme.tertiary
            elide: Text.ElideRight
        }
    }

    delegate: ResourceRow {
        id: row
        required property int index
        ListView.onPooled: pooled = true
        ListView.onReused: pooled = false
        onEditingChanged: if (editing) root.revealRow(index)
        onHeightChanged: if (editing) root.revealRow(index)
        width: ListView.view.width
        spaceId: root.spaceId
        bridge: root.bridge
        menu: root.menu
        accent: root.accent
        isSelected: false
    }

    footer: Loader {
        width: ListView.view ? ListView.view.width : 0
        sourceComponent: root.adding ? addField : addLine
    }

    Component {
        id: addLine
        AddButton {
            objectName: "addButton"
            title: "Add"
            onClicked: root.startAdding()
        }
    }

    Component {
        id: addField
        Rectangle {
            objectName: "addField"
            height: 34
            radius: 10
            color: Theme.hover

            Item {
                id: plusSlot
                x: 8
                width: 20
                height: parent.height
                Icon {
                    anchors.centerIn: parent
                    name: "plus"
                    size: 11
                    weight: "semibold"
                    color: Theme.tertiary
                }
            }
            PlainField {
                id: draftField
                objectName: "draftField"
                anchors.left: plusSlot.right
                anchors.leftMargin: 8
                anchors.right: choose.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: 20
                text: root.draft
                placeholder: "Paste a link or file path"
                font.pointSize: Theme.pt(13)
                onTextEdited: root.draft = text
                onAccepted: root.submitDraft()
                function takeKeyboard(): void {
                    forceActiveFocus();
                    selectAll();
                }
                Component.onCompleted: takeKeyboard()
                Connections {
                    target: root
                    function onDraftOffered() { draftField.takeKeyboard(); }
                }
            }
            PillButton {
                id: choose
                objectName: "chooseButton"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                title: "Choose…"
                onClicked: root.bridge.requestChooseFiles()
            }
        }
    }

    // New rows fade and slide in from the top, removed ones leave the same way.
    add: Transition {
        enabled: root.populated && !root.quiet
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.springDuration(0.24)
                              easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.spring }
            NumberAnimation { property: "y"; from: ViewTransition.destination.y - 34; duration: Theme.springDuration(0.24)
                              easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.spring }
        }
    }
    remove: Transition {
        enabled: root.populated && !root.quiet
        ParallelAnimation {
            NumberAnimation { property: "opacity"; to: 0; duration: Theme.springDuration(0.22)
                              easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.spring }
            NumberAnimation { property: "y"; to: ViewTransition.item ? ViewTransition.item.y - 34 : 0; duration: Theme.springDuration(0.22)
                              easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.spring }
        }
    }
    displaced: Transition {
        enabled: root.populated && !root.quiet
        NumberAnimation { properties: "x,y"; duration: Theme.springDuration(0.22)
                          easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.spring }
        NumberAnimation { property: "opacity"; to: 1; duration: 0 }
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// The search results of the Space on show, best first, with the selection, the key hints and,
// when nothing matches, the line that adds the typed text as a resource.
ListView {
    id: root

    required property Store store
    required property PanelBridge bridge
    required property ResourceListModel results
    required property ResourceMenu menu
    required property color accent

    // What the typed text would add, when it makes a resource: {name, detail}. A typed path is
    // looked up off the main thread; `filesAnswered` changes when the answer is in.
    readonly property var candidate: bridge.isSearching && results.count === 0
                                     && bridge.filesAnswered >= 0
                                     ? bridge.resourceFromText(store.query) : ({})
    readonly property bool showsAddLine: candidate.name !== undefined

    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.List
    Accessible.name: "Results"
    bottomMargin: 10
    // Rows are made once and handed new resources as the results change with every key.
    reuseItems: true
    model: results

    Connections {
        target: root.store
        function onSelectedResultChanged() {
            if (root.store.selectedResult < root.count)
                root.positionViewAtIndex(root.store.selectedResult, ListView.Contain);
        }
    }

    function revealRow(row: int): void {
        if (row >= 0 && row < count)
            positionViewAtIndex(row, ListView.Contain);
    }

    // The Menu key or Shift+F10 (see RootView): the selected result's context menu.
    Connections {
        target: root.menu
        function onKeyboardRequested() {
            const row = root.store.selectedResult;
            if (row < 0 || row >= root.count)
                return;
            root.positionViewAtIndex(row, ListView.Contain);
            const item = root.itemAtIndex(row);
            if (item)
                item.openMenu();
        }
    }

    header: SectionLabel {
        objectName: "resultsLabel"
        width: ListView.view ? ListView.view.width : 0
        title: root.results.count > 0 ? "Results" : "No matches"

        Row {
            objectName: "resultHints"
            visible: root.results.count > 0
            spacing: 4
            height: parent.height

            KeyHint {
                anchors.verticalCenter: parent.verticalCenter
                text: "↩"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "open"
                font.pointSize: Theme.pt(10.5)
                color: Theme.tertiary
            }
            // The second key cap keeps 4 more of space on its left.
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 4 + copyHint.width
                height: copyHint.height
                KeyHint {
                    id: copyHint
                    x: 4
                    text: "Ctrl+↩"
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "copy"
                font.pointSize: Theme.pt(10.5)
                color: Theme.tertiary
            }
        }
    }

    delegate: ResourceRow {
        required property int index
        ListView.onPooled: pooled = true
        ListView.onReused: pooled = false
        // The open row editor stays wholly in view, as in the Space's list.
        onEditingChanged: if (editing) Qt.callLater(root.revealRow, index)
        onHeightChanged: if (editing) Qt.callLater(root.revealRow, index)
        width: ListView.view.width
        spaceId: root.bridge.activeSpaceId
        bridge: root.bridge
        menu: root.menu
        accent: root.accent
        isSelected: index === root.store.selectedResult
    }

    footer: Item {
        width: ListView.view ? ListView.view.width : 0
        height: root.showsAddLine ? 34 : 0
        visible: root.showsAddLine

        Rectangle {
            objectName: "addLine"
            anchors.fill: parent
            radius: 10
            color: Theme.withAlpha(root.accent, 0.16)
            // What Return does with no match, as a screen reader offers it.
            Accessible.role: Accessible.Button
            Accessible.name: addTitle.text
            Accessible.description: root.candidate.detail ?? ""
            Accessible.ignored: !root.showsAddLine
            Accessible.onPressAction: root.bridge.submitSearch()

            Item {
                id: addIcon
                x: 8
                width: 20
                height: parent.height
                Icon {
                    anchors.centerIn: parent
                    name: "plus-circle"
                    size: 14
                    color: root.accent
                }
            }
            Text {
                id: addTitle
                objectName: "addLineTitle"
                x: addIcon.x + addIcon.width + 10
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - x - 8 - addHint.width - 10)
                text: "Add " + (root.candidate.name ?? "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pointSize: Theme.pt(13)
                font.weight: Font.Medium
                color: Theme.primary
            }
            Text {
                x: addTitle.x + addTitle.width + 10
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, addHint.x - 10 - x)
                visible: width > 8
                text: root.candidate.detail ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pointSize: Theme.pt(12)
                color: Theme.tertiary
            }
            KeyHint {
                id: addHint
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "↩"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.bridge.submitSearch()
            }
        }
    }
}

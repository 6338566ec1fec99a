// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// The top row of the panel: close dot, the Space button that opens the selector, the search
// button and field, and the empty rest that moves the panel.
Item {
    id: root

    required property Store store
    required property PanelBridge bridge
    required property color accent

    // Whether the search field has the keyboard; mirrored into the Store.
    property bool searchFocused: false

    readonly property int rowHeight: 27
    readonly property int spacing: 6

    implicitHeight: 10 + rowHeight + 8
    height: implicitHeight

    function focusSearchField(): void {
        if (store.isSearchOpen)
            searchInput.forceActiveFocus();
    }

    function toggleSearch(): void {
        store.isSearchOpen = !store.isSearchOpen;
        if (!store.isSearchOpen)
            store.query = "";
        if (store.isSearchOpen)
            store.focusRequest = store.focusRequest + 1;
    }

    onSearchFocusedChanged: {
        if (store.searchFocused !== searchFocused)
            store.searchFocused = searchFocused;
    }

    Connections {
        target: root.store
        function onFocusRequestChanged() {
            if (root.store.isSearchOpen)
                Qt.callLater(root.focusSearchField);
        }
        function onQueryChanged() {
            root.store.selectedResult = 0;
        }
        function onIsSearchOpenChanged() {
            if (root.store.isSearchOpen)
                Qt.callLater(root.focusSearchField);
            else if (root.store.searchFocused)
                root.store.searchFocused = false;
        }
    }

    Item {
        id: row
        x: 12
        y: 10
        width: parent.width - 24
        height: root.rowHeight

        // Widths the row hands out: fixed parts first, then the Space button (shrinking its name
        // when short of room), then the search field and the drag area share what is left.
        readonly property real fixedWidth: closeButton.width + searchButton.width
                                           + root.spacing * (root.store.isSearchOpen ? 4 : 3)
        readonly property real spaceButtonWidth: Math.min(spaceButton.implicitWidth,
            width - fixedWidth - (root.store.isSearchOpen ? 80 : 0))
        readonly property real rest: width - fixedWidth - spaceButtonWidth
        readonly property real fieldWidth: Math.max(80, Math.min(145, rest / 2))

        // 1. Close dot.
        Item {
            id: closeButton
            objectName: "closeButton"
            width: 24
            height: parent.height
            Accessible.role: Accessible.Button
            Accessible.name: "Close Stowly"
            Accessible.onPressAction: root.bridge.requestClosePanel()

            Rectangle {
                anchors.centerIn: parent
                width: 12
                height: 12
                radius: 6
                color: Theme.closeDot
            }
            HoverHandler { id: closeHover }
            HoverTip {
                text: "Close Stowly"
                shown: closeHover.hovered
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.bridge.requestClosePanel()
            }
        }

        // 2. The Space button.
        Item {
            id: spaceButton
            objectName: "spaceButton"
            x: closeButton.width + root.spacing
            width: row.spaceButtonWidth
            height: parent.height
            implicitWidth: 10 + 7 + 6 + nameText.implicitWidth + 6 + chevron.width + 10
            // Named after the Space on show; pressing it opens the list of Spaces.
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: root.bridge.activeSpaceName
            Accessible.description: "Choose a Space"
            Accessible.onPressAction: root.store.showSelector = !root.store.showSelector

            FloatingControl {
                anchors.fill: parent
                tint: root.accent
                radius: 9
            }
            Row {
                id: spaceLabel
                x: 10
                width: parent.width - 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                clip: true

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7
                    height: 7
                    radius: 3.5
                    color: root.accent
                }
                Item {
                    id: nameSlot
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, spaceButton.width - 20 - 7 - 6 - 6 - chevron.width)
                    height: nameText.implicitHeight

                    // The name cross-fades when another Space comes on show.
                    Text {
                        id: fadingName
                        width: parent.width
                        opacity: 0
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        font: nameText.font
                        color: Theme.primary
                    }
                    Text {
                        id: nameText
                        objectName: "spaceName"
                        width: parent.width
                        text: root.bridge.activeSpaceName
                        textFormat: Text.PlainText
                        // Next to the dot, also when the name reads right to left.
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pointSize: Theme.pt(13)
                        font.weight: Font.DemiBold
                        color: Theme.primary
                        property string shown: text
                        onTextChanged: {
                            fadingName.text = shown;
                            shown = text;
                            crossFade.restart();
                        }
                    }
                    ParallelAnimation {
                        id: crossFade
                        NumberAnimation { target: fadingName; property: "opacity"; from: 1; to: 0; duration: 280
                                          easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOut }
                        NumberAnimation { target: nameText; property: "opacity"; from: 0; to: 1; duration: 280
                                          easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOut }
                    }
                }
                Icon {
                    id: chevron
                    objectName: "chevron"
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron"
                    size: 8.5
                    weight: "bold"
                    color: Theme.tertiary
                    rotation: root.store.showSelector ? 180 : 0
                    Behavior on rotation {
                        enabled: root.bridge.animates
                        NumberAnimation { duration: Theme.springDuration(0.2)
                                          easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.spring }
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.store.showSelector = !root.store.showSelector
            }
        }

        // 3. The search button.
        Item {
            id: searchButton
            objectName: "searchButton"
            x: spaceButton.x + spaceButton.width + root.spacing
            width: 27
            height: parent.height
            Accessible.role: Accessible.Button
            Accessible.name: root.store.isSearchOpen ? "Close search" : "Search this Space"
            Accessible.onPressAction: root.toggleSearch()

            FloatingControl {
                anchors.fill: parent
                tint: root.accent
                radius: 9
            }
            Icon {
                anchors.centerIn: parent
                name: "search"
                size: 12
                weight: "medium"
                color: Theme.secondary
            }
            HoverHandler { id: searchHover }
            HoverTip {
                objectName: "searchTip"
                text: root.store.isSearchOpen ? "Close search" : "Search this Space"
                shown: searchHover.hovered
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.toggleSearch()
            }
        }

        // 4. The search field, only while search is open.
        Rectangle {
            id: searchBox
            objectName: "searchField"
            x: searchButton.x + searchButton.width + root.spacing
            anchors.verticalCenter: parent.verticalCenter
            width: row.fieldWidth
            height: Math.max(22, searchInput.implicitHeight)
            radius: 8
            color: Theme.withAlpha(root.accent, 0.11)
            border.width: 0.7
            border.color: Theme.border
            visible: root.store.isSearchOpen || opacity > 0
            opacity: root.store.isSearchOpen ? 1 : 0
            // The reset before a show closes the field at once: it is closed when the panel appears.
            Behavior on opacity {
                enabled: root.bridge.animates
                NumberAnimation { duration: 160; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
            }

            PlainField {
                id: searchInput
                objectName: "searchInput"
                x: 7
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 14 - (clearButton.visible ? clearButton.width + 4 : 0)
                height: 18
                enabled: root.store.isSearchOpen
                text: root.store.query
                placeholder: "Search"
                font.pointSize: Theme.pt(12)
                Accessible.name: "Search"
                onTextEdited: root.store.query = text
                onAccepted: root.bridge.submitSearch()
                onActiveFocusChanged: root.searchFocused = activeFocus
            }
            Item {
                id: clearButton
                objectName: "clearButton"
                anchors.right: parent.right
                anchors.rightMargin: 7
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 16
                visible: root.store.query.length > 0
                Accessible.role: Accessible.Button
                Accessible.name: "Clear search"
                Accessible.onPressAction: {
                    root.store.query = "";
                    searchInput.forceActiveFocus();
                }

                Icon {
                    anchors.centerIn: parent
                    name: "clear"
                    size: 10
                    color: Theme.tertiary
                }
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -3
                    onClicked: {
                        root.store.query = "";
                        searchInput.forceActiveFocus();
                    }
                }
            }
        }

        // 5. The rest of the row moves the panel.
        PanelDragHandle {
            objectName: "dragHandle"
            x: (root.store.isSearchOpen ? searchBox.x + searchBox.width : searchButton.x + searchButton.width) + root.spacing
            width: Math.max(0, row.width - x)
            height: parent.height
        }
    }
}

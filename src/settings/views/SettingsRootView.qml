// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Stowly.Panel
import Stowly.Settings

// The settings window's content: the sidebar of panes and the scrolling detail area with the
// selected pane under its heading. Selecting a pane makes it afresh.
Control {
    id: root

    required property SettingsBridge bridge
    property string pane: "general"
    readonly property var panes: [
        { id: "general", title: "General", icon: "gear",
          subtitle: "How Stowly starts up and behaves." },
        { id: "spaces", title: "Spaces", icon: "stack",
          subtitle: "Choose a theme for each Space." },
        { id: "shortcuts", title: "Shortcuts", icon: "command",
          subtitle: "Click a shortcut, then press the keys you want." },
    ]
    readonly property var current: panes.find(p => p.id === pane) || panes[0]
    readonly property Item paneItem: paneLoader.item

    implicitWidth: 680
    implicitHeight: 560
    padding: 0
    focusPolicy: Qt.NoFocus

    Binding {
        target: Chrome
        property: "dark"
        value: root.bridge.dark
    }

    // The controls' own colours, from the window's palette.
    palette.window: Chrome.ground
    palette.windowText: Chrome.label
    palette.base: Chrome.card
    palette.alternateBase: Chrome.sidebar
    palette.text: Chrome.label
    palette.button: Chrome.dark ? Qt.rgba(0.24, 0.24, 0.26, 1) : Qt.rgba(0.97, 0.97, 0.98, 1)
    palette.buttonText: Chrome.label
    palette.brightText: Chrome.label
    palette.highlight: Chrome.accent
    palette.highlightedText: "white"
    palette.light: Chrome.dark ? Qt.rgba(0.3, 0.3, 0.32, 1) : Qt.rgba(1, 1, 1, 1)
    palette.midlight: Chrome.dark ? Qt.rgba(0.28, 0.28, 0.3, 1) : Qt.rgba(0.9, 0.9, 0.92, 1)
    palette.mid: Chrome.dark ? Qt.rgba(0.4, 0.4, 0.42, 1) : Qt.rgba(0.78, 0.78, 0.8, 1)
    palette.dark: Chrome.accent
    palette.shadow: Chrome.dark ? "black" : Qt.rgba(0.5, 0.5, 0.5, 1)
    palette.toolTipBase: Chrome.card
    palette.toolTipText: Chrome.label

    // A new pane shows from its top.
    onPaneChanged: {
        pendingReveal = null;
        detail.contentItem.contentY = 0;
    }

    // The sidebar's rows in order: Up and Down move the focus, and the pane with it.
    function step(from: int, delta: int): void {
        const to = from + delta;
        if (to < 0 || to >= panes.length)
            return;
        pane = panes[to].id;
        sidebarRows.itemAt(to).forceActiveFocus(Qt.TabFocusReason);
    }

    // Scrolls the detail area just enough to show `item` whole (or its top, when it is taller
    // than the area), with a little room around it. Items outside the detail area are left be.
    property Item pendingReveal: null
    function reveal(item: Item): void {
        const flick = detail.contentItem;
        // The pane itself takes the focus while it is replaced: nothing to show then.
        if (!item || !flick || item === paneLoader || item === paneLoader.item)
            return;
        let inside = false;
        for (let p = item.parent; p; p = p.parent) {
            if (p === detailColumn) {
                inside = true;
                break;
            }
        }
        if (!inside)
            return;
        const margin = 12;
        const box = item.mapToItem(detailColumn, 0, 0, item.width, item.height);
        const viewHeight = flick.height;
        let y = flick.contentY;
        if (box.y + box.height + margin > y + viewHeight)
            y = box.y + box.height + margin - viewHeight;
        if (box.y - margin < y)
            y = box.y - margin;
        // A pane that grew just now may not be laid out yet: the rest of the way once it is.
        const bottom = detailColumn.height - viewHeight;
        pendingReveal = y > bottom ? item : null;
        flick.contentY = Math.max(0, Math.min(y, bottom));
    }

    // The keyboard never works out of sight: whatever takes the focus in the pane is scrolled
    // into view.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            root.reveal(root.Window.activeFocusItem);
        }
    }

    background: Rectangle {
        objectName: "ground"
        color: Chrome.ground
    }

    contentItem: Item {
        Rectangle {
            id: sidebar
            objectName: "sidebar"
            width: 176
            height: parent.height
            color: Chrome.sidebar
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeWidth: -1
                    strokeColor: "transparent"
                    fillGradient: LinearGradient {
                        x1: 0; y1: 0
                        x2: sidebar.width; y2: sidebar.height
                        GradientStop { position: 0; color: Chrome.withAlpha(root.bridge.accent, 0.14) }
                        GradientStop { position: 1; color: Chrome.withAlpha(root.bridge.accent, 0) }
                    }
                    startX: 0; startY: 0
                    PathLine { x: sidebar.width; y: 0 }
                    PathLine { x: sidebar.width; y: sidebar.height }
                    PathLine { x: 0; y: sidebar.height }
                    PathLine { x: 0; y: 0 }
                }
            }
            Column {
                x: 8
                y: 40
                width: parent.width - 16
                spacing: 2
                Accessible.role: Accessible.PageTabList
                Accessible.name: "Settings"
                Repeater {
                    id: sidebarRows
                    model: root.panes
                    SidebarRow {
                        required property var modelData
                        required property int index
                        objectName: "sidebar_" + modelData.id
                        title: modelData.title
                        icon: modelData.icon
                        isSelected: root.pane === modelData.id
                        accent: root.bridge.accent
                        onClicked: root.pane = modelData.id
                        onStepped: (delta) => root.step(index, delta)
                    }
                }
            }
        }
        Rectangle {
            x: sidebar.width
            width: 1
            height: parent.height
            color: Chrome.hairline
        }
        ScrollView {
            id: detail
            objectName: "detail"
            x: sidebar.width + 1
            width: parent.width - x
            height: parent.height
            contentWidth: availableWidth
            contentHeight: detailColumn.height
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            Accessible.role: Accessible.Pane
            Accessible.name: root.current.title

            Column {
                id: detailColumn
                width: detail.availableWidth
                onHeightChanged: {
                    if (root.pendingReveal)
                        root.reveal(root.pendingReveal);
                }
                topPadding: 34
                bottomPadding: 26
                leftPadding: 26
                rightPadding: 26
                spacing: 22
                Column {
                    spacing: 3
                    Text {
                        objectName: "paneTitle"
                        text: root.current.title
                        textFormat: Text.PlainText
                        color: Chrome.label
                        font.pointSize: Theme.pt(19)
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        objectName: "paneSubtitle"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: root.current.subtitle
                        textFormat: Text.PlainText
                        color: Chrome.secondary
                        font.pointSize: Theme.pt(12)
                    }
                }
                Loader {
                    id: paneLoader
                    objectName: "paneLoader"
                    width: detail.availableWidth - 52
                    sourceComponent: root.pane === "spaces" ? spacesPane
                                   : root.pane === "shortcuts" ? shortcutsPane : generalPane
                }
            }
        }
    }

    Component {
        id: generalPane
        GeneralPane { objectName: "generalPane"; bridge: root.bridge }
    }
    Component {
        id: spacesPane
        SpacesPane {
            objectName: "spacesPane"
            bridge: root.bridge
            // What was asked for may still be growing (a message just set): kept in view
            // through the next layout too.
            onRevealRequested: (item) => {
                root.reveal(item);
                root.pendingReveal = item;
            }
        }
    }
    Component {
        id: shortcutsPane
        ShortcutsPane { objectName: "shortcutsPane"; bridge: root.bridge }
    }
}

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
                    model: root.panes
                    SidebarRow {
                        required property var modelData
                        objectName: "sidebar_" + modelData.id
                        title: modelData.title
                        icon: modelData.icon
                        isSelected: root.pane === modelData.id
                        accent: root.bridge.accent
                        onClicked: root.pane = modelData.id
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
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            Accessible.role: Accessible.Pane
            Accessible.name: root.current.title

            Column {
                width: detail.availableWidth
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
        SpacesPane { objectName: "spacesPane"; bridge: root.bridge }
    }
    Component {
        id: shortcutsPane
        ShortcutsPane { objectName: "shortcutsPane"; bridge: root.bridge }
    }
}

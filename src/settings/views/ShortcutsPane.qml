// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Stowly.Panel
import Stowly.Settings

// Every key binding: the global one, those of the panel, and the fixed keys; each configurable
// one edited in place, with the actions that share a binding named in its row.
Column {
    id: root

    required property SettingsBridge bridge
    readonly property var rows: bridge.shortcutRows
    readonly property var fixedKeys: [
        { title: "Move the selection", keys: ["↑", "↓"] },
        { title: "Jump to a Space", keys: ["Ctrl+1", "…", "Ctrl+9"] },
        { title: "Cycle Spaces", keys: ["Ctrl+Tab", "Ctrl+Shift+Tab"] },
        { title: "Clear search, then close", keys: ["Esc"] },
    ]

    spacing: 18

    component BindingRow: SettingRow {
        id: bindingRow
        required property var row
        property bool divided: false
        objectName: "shortcutRow" + row.binding
        title: row.title
        detail: row.detail
        showsDivider: divided
        ShortcutRecorder {
            objectName: "recorder" + bindingRow.row.binding
            bridge: root.bridge
            shortcutText: bindingRow.row.display
            binding: bindingRow.row.binding
            actionTitle: bindingRow.row.title
            requiresModifier: bindingRow.row.requiresModifier
        }
    }

    Column {
        width: root.width
        GroupLabel { label: "Global" }
        Card {
            width: parent.width
            BindingRow {
                row: root.rows[0]
                divided: gnomeRow.visible
            }
            // Where GNOME registers no shortcut for apps: its own keyboard settings run
            // `stowly toggle` instead, with the user's consent.
            SettingRow {
                id: gnomeRow
                objectName: "gnomeRow"
                visible: root.bridge.gnomeState.length > 0
                height: visible ? implicitHeight : 0
                title: "GNOME keyboard settings"
                detail: root.bridge.gnomeText
                Row {
                    spacing: 6
                    PushButton {
                        objectName: "gnomeSetUp"
                        visible: root.bridge.gnomeState === "offer"
                        text: "Add to GNOME"
                        onClicked: root.bridge.setUpGnomeShortcut()
                    }
                    PushButton {
                        objectName: "gnomeUseSuggestion"
                        visible: root.bridge.gnomeState === "clash"
                                 && root.bridge.gnomeSuggestion.length > 0
                        text: "Use " + root.bridge.gnomeSuggestion
                        onClicked: root.bridge.useGnomeSuggestion()
                    }
                    PushButton {
                        objectName: "gnomeTake"
                        visible: root.bridge.gnomeState === "clash"
                                 && root.bridge.gnomeText.indexOf("away from GNOME") >= 0
                        text: "Take " + root.bridge.gnomeTaken + " from GNOME"
                        onClicked: root.bridge.takeFromGnome()
                    }
                    PushButton {
                        objectName: "gnomeRemove"
                        visible: root.bridge.gnomeState === "set"
                        text: "Remove from GNOME"
                        onClicked: root.bridge.removeGnomeShortcut()
                    }
                }
            }
        }
    }
    Column {
        width: root.width
        GroupLabel { label: "In the panel" }
        Card {
            width: parent.width
            Repeater {
                model: root.rows.length - 1
                BindingRow {
                    required property int index
                    row: root.rows[index + 1]
                    divided: index < root.rows.length - 2
                }
            }
        }
    }
    Column {
        width: root.width
        GroupLabel { label: "Fixed" }
        Card {
            width: parent.width
            Repeater {
                model: root.fixedKeys
                SettingRow {
                    required property var modelData
                    required property int index
                    objectName: "fixedRow" + index
                    title: modelData.title
                    detail: "Not configurable."
                    showsDivider: index < root.fixedKeys.length - 1
                    KeyCaps { keys: modelData.keys }
                }
            }
        }
    }
    PushButton {
        objectName: "restoreDefaults"
        text: "Restore Defaults"
        onClicked: root.bridge.restoreDefaults()
    }
}

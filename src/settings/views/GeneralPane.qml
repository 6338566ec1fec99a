// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Stowly.Panel
import Stowly.Settings

// The panel's opacity, starting at login, and where the spaces file lives.
Column {
    id: root

    required property SettingsBridge bridge

    // Read afresh each time the pane is made.
    property bool launchAtLogin: bridge.launchAtLogin()
    property string loginError: ""

    spacing: 18

    // The switch turned by the user: change the autostart entry, or say why not and show what
    // is really in force.
    function applyLaunchAtLogin(enabled: bool): void {
        if (enabled === bridge.launchAtLogin()) {
            launchAtLogin = enabled;
            return;
        }
        if (bridge.setLaunchAtLogin(enabled)) {
            loginError = "";
            launchAtLogin = enabled;
        } else {
            loginError = "Couldn't change this — Stowly could not update its autostart entry.";
            launchAtLogin = bridge.launchAtLogin();
        }
    }

    Column {
        width: root.width
        GroupLabel { label: "Appearance" }
        Card {
            width: parent.width
            Column {
                width: parent.width
                padding: 14
                spacing: 8
                Item {
                    width: parent.width - 28
                    height: opacityTitle.implicitHeight
                    Text {
                        id: opacityTitle
                        text: "Window background opacity"
                        textFormat: Text.PlainText
                        color: Chrome.label
                        font.pointSize: Theme.pt(13)
                    }
                    Text {
                        objectName: "opacityPercent"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.bridge.percentText(root.bridge.prefs.windowOpacity)
                        textFormat: Text.PlainText
                        color: Chrome.secondary
                        font.pointSize: Theme.pt(11)
                        font.family: "monospace"
                    }
                }
                Slider {
                    objectName: "opacitySlider"
                    width: parent.width - 28
                    from: 0.45
                    to: 1.0
                    value: root.bridge.prefs.windowOpacity
                    Accessible.name: "Window background opacity"
                    onMoved: root.bridge.prefs.windowOpacity = Math.min(1.0, Math.max(0.45, value))
                }
                Text {
                    width: parent.width - 28
                    text: "Makes the panel more see-through while its blur and controls stay clear."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Chrome.secondary
                    font.pointSize: Theme.pt(11)
                }
            }
        }
    }
    Column {
        width: root.width
        GroupLabel { label: "Startup" }
        Card {
            width: parent.width
            SettingRow {
                objectName: "launchRow"
                title: "Launch at Login"
                detail: root.loginError.length > 0
                        ? root.loginError : "Stowly lives in the system tray with no taskbar entry."
                Switch {
                    id: loginSwitch
                    objectName: "launchSwitch"
                    checked: root.launchAtLogin
                    padding: 0
                    Accessible.name: "Launch at Login"
                    Accessible.description: root.loginError
                    // Turned by a click, a key or an assistive technology's toggle action.
                    onCheckedChanged: {
                        if (checked === root.launchAtLogin)
                            return;
                        root.applyLaunchAtLogin(checked);
                        checked = Qt.binding(() => root.launchAtLogin);
                    }
                }
            }
        }
    }
    Column {
        width: root.width
        GroupLabel { label: "Data" }
        Card {
            width: parent.width
            SettingRow {
                objectName: "dataRow"
                title: "Spaces file"
                detail: root.bridge.spacesFileText
                PushButton {
                    objectName: "revealButton"
                    text: "Show in File Manager"
                    onClicked: root.bridge.revealSpacesFile()
                }
            }
        }
    }
}

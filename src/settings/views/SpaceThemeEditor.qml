// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Stowly.Panel
import Stowly.Settings

// The "Theme" group for the selected Space: its preview, name, colour and intensity, and the
// button that deletes it (after a confirmation the pane shows).
Column {
    id: root

    // The Spaces pane being edited (its selection, name state and bridge).
    required property Item pane

    // "Delete Space" pressed while there is more than one Space.
    signal deleteRequested()

    GroupLabel { label: "Theme" }
    Card {
        width: root.width
        Column {
            width: parent.width
            padding: 14
            spacing: 16
            readonly property real inner: width - 28

            SpaceThemePreview {
                objectName: "themePreview"
                width: parent.inner
                name: root.pane.selected.name
                spaceColor: root.pane.bridge.colorOf(root.pane.selected.color, true)
                intensity: root.pane.selected.intensity
                windowOpacity: root.pane.bridge.prefs ? root.pane.bridge.prefs.windowOpacity : 1
            }
            Column {
                width: parent.inner
                spacing: 4
                TextField {
                    id: nameField
                    objectName: "nameField"
                    width: parent.width
                    text: root.pane.name
                    placeholderText: "Space name"
                    font.pointSize: Theme.pt(13)
                    color: Chrome.label
                    placeholderTextColor: Chrome.secondary
                    Accessible.name: "Space name"
                    background: Rectangle {
                        radius: 6
                        color: Chrome.control
                        border.width: nameField.activeFocus ? 2 : 1
                        border.color: nameField.activeFocus ? Chrome.focusRing : Chrome.controlBorder
                    }
                    onTextEdited: root.pane.name = text
                    onAccepted: root.pane.commitName()
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            root.pane.commitName();
                    }
                }
                Text {
                    objectName: "nameError"
                    visible: root.pane.nameError.length > 0
                    width: parent.width
                    text: root.pane.nameError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Chrome.destructive
                    font.pointSize: Theme.pt(11)
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
            }
            Column {
                width: parent.inner
                spacing: 9
                Text {
                    text: "Color"
                    textFormat: Text.PlainText
                    color: Chrome.label
                    font.pointSize: Theme.pt(12)
                    font.weight: Font.Medium
                }
                // Wraps onto a second line where the card is too narrow for every colour.
                Flow {
                    objectName: "swatches"
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: root.pane.bridge.colors
                        ColorSwatch {
                            fill: root.pane.bridge.colorOf(modelData.name, Chrome.dark)
                            current: modelData.name === root.pane.selected.color
                            onChosen: root.pane.bridge.setColor(modelData.name,
                                                                root.pane.selected.id)
                        }
                    }
                }
            }
            Column {
                width: parent.inner
                spacing: 5
                Item {
                    width: parent.width
                    height: intensityTitle.implicitHeight
                    Text {
                        id: intensityTitle
                        text: "Color intensity"
                        textFormat: Text.PlainText
                        color: Chrome.label
                        font.pointSize: Theme.pt(12)
                        font.weight: Font.Medium
                    }
                    Text {
                        objectName: "intensityPercent"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.pane.bridge.percentText(root.pane.selected.intensity)
                        textFormat: Text.PlainText
                        color: Chrome.secondary
                        font.pointSize: Theme.pt(11)
                        font.family: "monospace"
                    }
                }
                Slider {
                    id: intensitySlider
                    objectName: "intensitySlider"
                    width: parent.width
                    from: 0
                    to: 1
                    value: root.pane.selected.intensity
                    Accessible.name: "Color intensity"
                    palette.dark: root.pane.selectedColor
                    onMoved: root.pane.bridge.setColorIntensity(value, root.pane.selected.id)
                }
                Text {
                    width: parent.width
                    text: "Adjusts how strongly this Space's color appears."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Chrome.secondary
                    font.pointSize: Theme.pt(11)
                }
            }
            Rectangle {
                width: parent.inner
                height: 1
                color: Chrome.hairline
            }
            Item {
                id: deleteButton
                objectName: "deleteButton"
                readonly property bool enabledNow: root.pane.spaces.length > 1
                readonly property string tooltip: enabledNow ? "Delete " + root.pane.selected.name
                                                             : "Keep at least one Space"
                enabled: enabledNow
                width: deleteRow.implicitWidth + 8
                height: 24
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Delete Space"
                Accessible.description: tooltip
                Accessible.focusable: true
                Accessible.onPressAction: press()
                Keys.onSpacePressed: press()
                Keys.onReturnPressed: press()
                Keys.onEnterPressed: press()
                function press(): void {
                    if (enabledNow)
                        root.deleteRequested();
                }
                Row {
                    id: deleteRow
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "trash"
                        size: 12
                        color: deleteLabel.color
                    }
                    Text {
                        id: deleteLabel
                        text: "Delete Space"
                        textFormat: Text.PlainText
                        color: deleteButton.enabledNow ? Chrome.destructive : Chrome.secondary
                        font.pointSize: Theme.pt(12)
                    }
                }
                FocusRing {
                    anchors.margins: 0
                    radius: 6
                    shown: deleteButton.activeFocus
                }
                MouseArea {
                    id: deleteMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    // Disabled items get no hover; the tooltip is wanted all the same.
                    enabled: true
                    onClicked: deleteButton.press()
                }
                ToolTip.visible: deleteMouse.containsMouse
                ToolTip.delay: 600
                ToolTip.text: tooltip
            }
        }
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel
import Stowly.Settings

// The key-cap button of a binding: a click starts recording, the next acceptable key press
// becomes the binding, Escape or a second click cancels, and a refused key flashes the border.
Item {
    id: root

    required property SettingsBridge bridge
    // What the button shows while not recording ("Alt+Space").
    required property string shortcutText
    // The binding a recording replaces (Shortcuts::Binding).
    required property int binding
    required property string actionTitle
    property bool requiresModifier: false
    readonly property alias recording: recorder.recording
    readonly property alias rejected: recorder.rejected
    readonly property bool hovering: mouse.containsMouse
    readonly property alias recorder: recorder
    readonly property string shownText: recording ? "Press keys…" : shortcutText

    width: Math.max(74, label.implicitWidth + 20)
    height: 24
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.shownText
    Accessible.description: "Shortcut for " + root.actionTitle
    Accessible.focusable: true
    Accessible.onPressAction: recorder.toggle()
    Keys.onSpacePressed: recorder.toggle()
    Keys.onReturnPressed: recorder.toggle()
    Keys.onEnterPressed: recorder.toggle()

    KeyRecorder {
        id: recorder
        bridge: root.bridge
        binding: root.binding
        requiresModifier: root.requiresModifier
    }

    // No recording outlives the button.
    Component.onDestruction: recorder.stop()

    SmoothRect {
        anchors.fill: parent
        radius: 8
        fillColor: root.recording ? Chrome.withAlpha(Chrome.accent, 0.1)
                                  : Chrome.withAlpha(Chrome.label, root.hovering ? 0.1 : 0.06)
        Behavior on fillColor { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    SmoothRect {
        objectName: "recorderBorder"
        anchors.fill: parent
        radius: 8
        strokeWidth: 1
        strokeColor: root.rejected ? Qt.rgba(1, 0, 0, 0.7)
                   : root.recording ? Chrome.withAlpha(Chrome.accent, 0.8) : "transparent"
        Behavior on strokeColor { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    FocusRing {
        radius: 10
        shown: root.activeFocus && !root.recording
    }
    Text {
        id: label
        objectName: "recorderText"
        anchors.centerIn: parent
        text: root.shownText
        textFormat: Text.PlainText
        color: root.recording ? Chrome.accent : Chrome.label
        font.pointSize: Theme.pt(12)
        font.weight: Font.Medium
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            root.forceActiveFocus();
            recorder.toggle();
        }
    }
}

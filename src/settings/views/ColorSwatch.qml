// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Stowly.Panel
import Stowly.Settings

// One colour to pick for a Space: a dot, ringed when it is the Space's colour, with the focus
// ring apart from that.
Item {
    id: swatch

    // {name, displayName} of the colour.
    required property var modelData
    required property color fill
    required property bool current

    signal chosen()

    objectName: "swatch_" + modelData.name
    width: 28
    height: 28
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: modelData.displayName + " theme"
    Accessible.checkable: true
    Accessible.checked: current
    Accessible.focusable: true
    Accessible.onPressAction: swatch.chosen()
    Keys.onSpacePressed: swatch.chosen()
    Keys.onReturnPressed: swatch.chosen()
    Keys.onEnterPressed: swatch.chosen()

    Rectangle {
        anchors.centerIn: parent
        width: 22
        height: 22
        radius: 11
        color: swatch.fill
    }
    Rectangle {
        objectName: "ring"
        anchors.centerIn: parent
        width: 22
        height: 22
        radius: 11
        color: "transparent"
        border.width: 1.5
        border.color: swatch.current ? Chrome.withAlpha(Chrome.label, 0.8) : "transparent"
    }
    FocusRing {
        anchors.margins: 0
        radius: 14
        shown: swatch.activeFocus
    }
    MouseArea {
        id: swatchMouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: swatch.chosen()
    }
    ToolTip.visible: swatchMouse.containsMouse
    ToolTip.delay: 600
    ToolTip.text: modelData.displayName
}

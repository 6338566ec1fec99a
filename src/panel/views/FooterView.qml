// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// The bottom strip: one capsule per Space showing which is on show (click to switch), or the
// Store's transient message in its place.
Item {
    id: root

    required property Store store
    required property PanelBridge bridge
    required property SpaceListModel spaceModel
    required property color accent

    readonly property bool showsToast: store.toast.length > 0
    // The last message, kept while it fades out.
    property string toastText: ""

    implicitHeight: 28
    height: 28

    Connections {
        target: root.store
        function onToastChanged() {
            if (root.store.toast.length > 0)
                root.toastText = root.store.toast;
        }
    }

    // --- the message -------------------------------------------------------------------------
    Item {
        id: toast
        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        // Measured from the text alone: the text's own width follows the capsule's.
        width: Math.min(toastIcon.width + toastRow.spacing + toastText.implicitWidth + 20,
                        root.width - 16)
        height: 22
        y: root.showsToast ? (root.height - height) / 2 : root.height
        opacity: root.showsToast ? 1 : 0
        visible: opacity > 0
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.showsToast ? root.toastText : ""

        Behavior on y {
            NumberAnimation {
                duration: root.showsToast ? Theme.springDuration(0.22) : 250
                easing.type: Easing.BezierSpline
                easing.bezierCurve: root.showsToast ? Theme.spring : Theme.easeOut
            }
        }
        Behavior on opacity {
            NumberAnimation {
                duration: root.showsToast ? Theme.springDuration(0.22) : 250
                easing.type: Easing.BezierSpline
                easing.bezierCurve: root.showsToast ? Theme.spring : Theme.easeOut
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        Row {
            id: toastRow
            anchors.centerIn: parent
            spacing: 6

            Icon {
                id: toastIcon
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                size: 9.5
                weight: "bold"
                color: Theme.success
            }
            Text {
                id: toastText
                objectName: "toastText"
                anchors.verticalCenter: parent.verticalCenter
                width: toast.width - 20 - toastIcon.width - toastRow.spacing
                text: root.toastText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pointSize: Theme.pt(11.5)
                font.weight: Font.Medium
                color: Theme.primary
            }
        }
    }

    // --- the Space indicator -----------------------------------------------------------------
    Item {
        id: indicator
        objectName: "indicator"
        anchors.centerIn: parent
        width: capsules.width + 14
        height: capsules.height + 6
        opacity: root.showsToast ? 0 : 1
        visible: opacity > 0
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Spaces"

        Behavior on opacity {
            NumberAnimation {
                duration: root.showsToast ? Theme.springDuration(0.22) : 250
                easing.type: Easing.BezierSpline
                easing.bezierCurve: root.showsToast ? Theme.spring : Theme.easeOut
            }
        }

        FloatingControl {
            anchors.fill: parent
            tint: root.accent
            radius: 12
        }

        Row {
            id: capsules
            anchors.centerIn: parent
            spacing: 2

            Repeater {
                model: root.spaceModel

                Item {
                    id: item
                    required property int index
                    required property string name
                    required property color spaceColor
                    readonly property bool active: index === root.store.activeIndex

                    objectName: "capsule" + index
                    width: capsule.width + 8
                    height: 14
                    Accessible.role: Accessible.PageTab
                    Accessible.name: item.name
                    Accessible.description: "Ctrl+" + (item.index + 1)
                    Accessible.selectable: true
                    Accessible.selected: item.active
                    Accessible.onPressAction: root.bridge.switchTo(item.index)

                    Rectangle {
                        id: capsule
                        anchors.centerIn: parent
                        width: item.active ? 16 : 6
                        height: 6
                        radius: 3
                        color: item.active ? item.spaceColor : Qt.rgba(1, 1, 1, 0.22)

                        Behavior on width {
                            NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOut }
                        }
                        Behavior on color {
                            ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOut }
                        }
                    }

                    HoverHandler { id: capsuleHover }
                    // Made on first hover only: with many Spaces, a tip per capsule is costly.
                    Loader {
                        id: tip
                        // Inside the loader, "item" names what it loaded, not the capsule.
                        readonly property string text: parent.name + "  Ctrl+" + (parent.index + 1)
                        anchors.fill: parent
                        active: capsuleHover.hovered
                        sourceComponent: HoverTip {
                            objectName: "capsuleTip"
                            text: tip.text
                            shown: capsuleHover.hovered
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.bridge.switchTo(item.index)
                    }
                }
            }
        }
    }
}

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
    // One capsule per Space. With more Spaces than the panel is wide, the row scrolls inside the
    // indicator (wheel, drag), the Space on show kept in the middle; the capsules at an edge
    // with more beyond fade out. One tooltip serves every capsule.
    Item {
        id: indicator
        objectName: "indicator"
        anchors.centerIn: parent
        // Room for about twenty capsules; the footer keeps 12 free at either side.
        readonly property real maxWidth: root.width - 24
        width: Math.min(capsules.width + 14, maxWidth)
        height: capsules.height + 6
        opacity: root.showsToast ? 0 : 1
        visible: opacity > 0
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Spaces"

        // The capsule under the pointer, or -1.
        property int hoveredIndex: -1
        // Measures of the row: a capsule's slot and spacing, and the wider one on show.
        readonly property int slot: 14
        readonly property int spacing: 2
        readonly property int activeSlot: 24
        // A switch of Space: the capsule left grows back to a dot and loses its colour while
        // the one on show grows and takes its colour, in one animation all capsules share.
        readonly property color restColor: Qt.rgba(1, 1, 1, 0.22)
        // The Space on show, and the one shown before it while the switch runs.
        property int shownIndex: -1
        property int previousIndex: -1
        property real switchProgress: 1
        function mix(color: color, weight: real): color {
            const rest = restColor;
            return Qt.rgba(rest.r + (color.r - rest.r) * weight,
                           rest.g + (color.g - rest.g) * weight,
                           rest.b + (color.b - rest.b) * weight,
                           rest.a + (color.a - rest.a) * weight);
        }
        NumberAnimation {
            id: switching
            target: indicator
            property: "switchProgress"
            from: 0
            to: 1
            duration: 200
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.easeInOut
        }

        // Where the row is scrolled to show `index` in the middle, within its ends.
        function centredOffset(index: int): real {
            const count = root.spaceModel.count;
            const full = count * (slot + spacing) - spacing + (activeSlot - slot);
            const centre = index * (slot + spacing) + activeSlot / 2;
            return Math.max(0, Math.min(centre - strip.width / 2, full - strip.width));
        }
        function recentre(animated: bool): void {
            scroll.stop();
            const target = centredOffset(root.store.activeIndex);
            if (animated && root.bridge.animates && Math.abs(target - strip.contentX) > 0.5) {
                scroll.to = target;
                scroll.start();
            } else {
                strip.contentX = target;
            }
        }

        Connections {
            target: root.store
            function onActiveIndexChanged() {
                indicator.previousIndex = indicator.shownIndex;
                indicator.shownIndex = root.store.activeIndex;
                if (root.bridge.animates && indicator.previousIndex >= 0) {
                    switching.restart();
                } else {
                    switching.stop();
                    indicator.switchProgress = 1;
                }
                indicator.recentre(true);
            }
        }
        Connections {
            target: root.spaceModel
            function onCountChanged() { Qt.callLater(indicator.recentre, false); }
        }
        // Shown again, the Space on show is in the middle whatever was scrolled before.
        Connections {
            target: root.Window.window
            function onVisibleChanged() {
                if (root.Window.window && root.Window.window.visible)
                    indicator.recentre(false);
            }
        }
        onMaxWidthChanged: Qt.callLater(indicator.recentre, false)
        Component.onCompleted: {
            shownIndex = root.store.activeIndex;
            Qt.callLater(indicator.recentre, false);
        }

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

        Flickable {
            id: strip
            objectName: "capsuleStrip"
            x: 7
            y: 3
            width: parent.width - 14
            height: capsules.height
            clip: true
            contentWidth: capsules.width
            contentHeight: capsules.height
            // Scrolled by the wheel (below) and kept on the Space on show; not dragged, so a
            // press on a capsule is always a click.
            interactive: false
            readonly property bool scrolls: contentWidth > width + 0.5
            // Fades start this far from an edge that hides more capsules.
            readonly property real fadeReach: 28
            readonly property bool moreBefore: contentX > 0.5
            readonly property bool moreAfter: contentX + width < contentWidth - 0.5

            NumberAnimation {
                id: scroll
                target: strip
                property: "contentX"
                duration: 200
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.easeInOut
            }

            Row {
                id: capsules
                spacing: indicator.spacing

                Repeater {
                    id: capsuleRepeater
                    model: root.spaceModel

                    Item {
                        id: item
                        required property int index
                        required property string name
                        required property color spaceColor
                        readonly property bool active: index === root.store.activeIndex
                        // How far this capsule is towards the one on show (0 to 1): only the
                        // capsules of the switch under way read the shared animation.
                        readonly property real weight: active
                                ? indicator.switchProgress
                                : (index === indicator.previousIndex ? 1 - indicator.switchProgress : 0)

                        objectName: "capsule" + index
                        width: capsule.width + 8
                        height: 14
                        opacity: {
                            // Where it sits in the visible part of the row.
                            const shownX = x - strip.contentX;
                            let o = 1;
                            if (strip.moreBefore)
                                o = Math.min(o, (shownX + width) / strip.fadeReach);
                            if (strip.moreAfter)
                                o = Math.min(o, (strip.width - shownX) / strip.fadeReach);
                            return Math.max(0.2, Math.min(1, o));
                        }
                        Accessible.role: Accessible.PageTab
                        Accessible.name: item.name
                        Accessible.description: "Ctrl+" + (item.index + 1)
                        Accessible.selectable: true
                        Accessible.selected: item.active
                        Accessible.onPressAction: root.bridge.switchTo(item.index)

                        Rectangle {
                            id: capsule
                            x: 4
                            y: 4
                            width: 6 + 10 * item.weight
                            height: 6
                            radius: 3
                            color: item.weight > 0 ? indicator.mix(item.spaceColor, item.weight)
                                                   : indicator.restColor
                        }
                    }
                }
            }
        }

        // One area over the whole row takes the clicks, the hover and the wheel: nothing
        // per capsule beyond what it draws.
        MouseArea {
            id: capsuleArea
            objectName: "capsuleArea"
            x: strip.x
            y: strip.y
            width: strip.width
            height: strip.height
            hoverEnabled: true

            // The capsule under `x` of this area, or -1.
            function indexAt(x: real): int {
                // The gaps between capsules belong to the nearer one.
                for (const dx of [0, -indicator.spacing / 2 - 0.5, indicator.spacing / 2 + 0.5]) {
                    const hit = capsules.childAt(x + strip.contentX + dx, capsules.height / 2);
                    if (hit && hit.index !== undefined)
                        return hit.index;
                }
                return -1;
            }
            // Entering reports no move, only the new position.
            onMouseXChanged: {
                if (containsMouse)
                    indicator.hoveredIndex = indexAt(mouseX);
            }
            onContainsMouseChanged: indicator.hoveredIndex = containsMouse ? indexAt(mouseX) : -1
            onClicked: (mouse) => {
                const index = indexAt(mouse.x);
                if (index >= 0)
                    root.bridge.switchTo(index);
            }
            onWheel: (wheel) => {
                if (!strip.scrolls) {
                    wheel.accepted = false;
                    return;
                }
                // A notch moves the row by three capsules; a touchpad by its own distance.
                const delta = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
                        ? (wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.pixelDelta.x)
                        : (wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : wheel.angleDelta.x)
                          / 120 * 3 * (indicator.slot + indicator.spacing);
                scroll.stop();
                strip.contentX = Math.max(0, Math.min(strip.contentX - delta,
                                                      strip.contentWidth - strip.width));
                indicator.hoveredIndex = indexAt(mouseX);
            }
        }

        // Where the tooltip points: over the hovered capsule as it shows now.
        Item {
            id: tipAnchor
            readonly property Item capsule: indicator.hoveredIndex >= 0
                                            ? capsuleRepeater.itemAt(indicator.hoveredIndex)
                                            : null
            x: capsule ? strip.x + capsule.x - strip.contentX : 0
            y: strip.y
            width: capsule ? capsule.width : 0
            height: strip.height
        }
        // Made on first hover, then shared by all the capsules.
        Loader {
            id: tip
            objectName: "capsuleTipLoader"
            active: false
            Connections {
                target: indicator
                function onHoveredIndexChanged() {
                    if (indicator.hoveredIndex >= 0)
                        tip.active = true;
                }
            }
            sourceComponent: HoverTip {
                objectName: "capsuleTip"
                parent: tipAnchor
                // The line runs left to right (the mark), the name in it keeps its own
                // direction (the isolate), and the shortcut stays after it.
                text: tipAnchor.capsule
                      ? "\u200e\u2068" + tipAnchor.capsule.name + "\u2069  Ctrl+" + (tipAnchor.capsule.index + 1)
                      : ""
                shown: indicator.hoveredIndex >= 0
            }
        }
    }
}

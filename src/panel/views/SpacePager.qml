import QtQuick
import Stowly.Panel

// The pages of all Spaces side by side, showing the Space on show. A swipe moves the row with
// the finger; a change of the Space on show slides it to the new page, and a swipe that turns no
// page springs back.
Item {
    id: root

    required property Store store
    required property PanelBridge bridge
    required property SpaceListModel spaceModel
    required property ResourceListModel results
    required property ResourceMenu menu
    required property color accent

    readonly property real pageOffset: -width * store.activeIndex
    readonly property real targetX: pageOffset + bridge.dragOffset
    // What the row was last settled for.
    property int settledIndex: store.activeIndex
    property real settledDrag: 0

    clip: true

    onTargetXChanged: Qt.callLater(settle)
    onWidthChanged: strip.x = targetX

    function settle(): void {
        const index = store.activeIndex;
        const drag = bridge.dragOffset;
        slide.stop();
        if (index !== settledIndex) {
            slide.to = targetX;
            slide.duration = 280;
            slide.easing.bezierCurve = Theme.easeInOut;
            slide.start();
        } else if (drag === 0 && settledDrag !== 0) {
            slide.to = targetX;
            slide.duration = Theme.springDuration(0.22);
            slide.easing.bezierCurve = Theme.spring;
            slide.start();
        } else {
            strip.x = targetX;
        }
        settledIndex = index;
        settledDrag = drag;
    }

    NumberAnimation {
        id: slide
        target: strip
        property: "x"
        easing.type: Easing.BezierSpline
    }

    Item {
        id: strip
        x: root.targetX
        width: root.width * Math.max(1, root.spaceModel.count)
        height: root.height

        Repeater {
            model: root.spaceModel

            SpaceContent {
                required property int index
                x: index * root.width
                width: root.width
                height: root.height
                isActive: index === root.store.activeIndex
                store: root.store
                bridge: root.bridge
                results: root.results
                menu: root.menu
                accent: root.accent
            }
        }
    }
}

import QtQuick
import Stowly.Panel

// The pages of all Spaces side by side, showing the Space on show. A swipe moves the row with
// the finger; a change of the Space on show slides it to the new page, and a swipe that turns no
// page springs back. Only the pages that can be seen are built: the one on show, its neighbours
// (what a swipe reveals) and those a slide passes over; the others are released, so a library
// of many Spaces costs no more than one.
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

    // The pages under the row's current position, as it slides.
    readonly property int firstSeen: width > 0 ? Math.floor(-strip.x / width) : 0
    readonly property int lastSeen: width > 0 ? Math.ceil((width - strip.x) / width) - 1 : 0
    function isReachable(index: int): bool {
        return Math.abs(index - store.activeIndex) <= 1 || (index >= firstSeen && index <= lastSeen);
    }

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
        objectName: "pagerStrip"
        x: root.targetX
        width: root.width * Math.max(1, root.spaceModel.count)
        height: root.height

        Repeater {
            model: root.spaceModel

            // A light slot per Space; its page exists only while it can be seen.
            Loader {
                id: slot
                required property int index
                required property string spaceId
                objectName: "pageSlot"
                x: index * root.width
                width: root.width
                height: root.height
                active: root.isReachable(index)
                sourceComponent: SpaceContent {
                    spaceId: slot.spaceId
                    isActive: slot.index === root.store.activeIndex
                    store: root.store
                    bridge: root.bridge
                    results: root.results
                    menu: root.menu
                    accent: root.accent
                }
            }
        }
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// The pages of all Spaces side by side, showing the Space on show. A swipe moves the row with
// the finger; a change of the Space on show slides it to the new page, and a swipe that turns no
// page springs back. Pages exist only while they can be seen: the one on show, and, while the
// row moves, those it brings into view (a swipe builds the neighbour as it starts, a slide the
// pages it passes over). Nothing stands for the other Spaces, so a library of many Spaces costs
// no more than one. Before the panel is first shown, the page on show is there without its rows
// (so no file icons and no favicon requests for a panel nobody has seen).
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

    // Latched by the first show: until then the page on show builds no rows.
    readonly property bool windowShown: Window.window !== null && Window.window.visible
    property bool hasBeenShown: false
    onWindowShownChanged: if (windowShown) hasBeenShown = true

    // The pages under the row's current position, as it slides.
    readonly property int firstSeen: width > 0 ? Math.floor(-strip.x / width) : 0
    readonly property int lastSeen: width > 0 ? Math.ceil((width - strip.x) / width) - 1 : 0

    clip: true

    onTargetXChanged: Qt.callLater(settle)
    onWidthChanged: strip.x = targetX
    onFirstSeenChanged: updatePages()
    onLastSeenChanged: updatePages()
    onHasBeenShownChanged: updatePages()
    Component.onCompleted: {
        hasBeenShown = windowShown;
        updatePages();
    }
    Connections {
        target: root.store
        function onActiveIndexChanged() { root.updatePages(); }
    }
    Connections {
        target: root.spaceModel
        function onRowsInserted() { root.updatePages(); }
        function onRowsRemoved() { root.updatePages(); }
        function onRowsMoved() { root.updatePages(); }
        function onModelReset() { root.updatePages(); }
    }

    // Makes `pages` hold exactly the Spaces that can be seen, each with its current position.
    // Pages that stay keep their state (scroll position, the add field's text).
    function updatePages(): void {
        const count = spaceModel.count;
        const wanted = {};
        if (count > 0) {
            if (hasBeenShown) {
                const first = Math.max(0, Math.min(firstSeen, count - 1));
                const last = Math.max(0, Math.min(lastSeen, count - 1));
                for (let i = first; i <= last; ++i)
                    wanted[spaceModel.idAt(i)] = i;
            }
            const active = Math.max(0, Math.min(store.activeIndex, count - 1));
            wanted[spaceModel.idAt(active)] = active;
        }
        for (let row = pages.count - 1; row >= 0; --row) {
            const id = pages.get(row).spaceId;
            if (wanted[id] === undefined) {
                pages.remove(row);
            } else {
                if (pages.get(row).spaceIndex !== wanted[id])
                    pages.setProperty(row, "spaceIndex", wanted[id]);
                delete wanted[id];
            }
        }
        for (const id in wanted)
            pages.append({ spaceId: id, spaceIndex: wanted[id] });
    }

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

    ListModel {
        id: pages
        objectName: "pages"
    }

    Item {
        id: strip
        objectName: "pagerStrip"
        x: root.targetX
        width: root.width * Math.max(1, root.spaceModel.count)
        height: root.height

        Repeater {
            model: pages

            SpaceContent {
                required property int spaceIndex
                x: spaceIndex * root.width
                width: root.width
                height: root.height
                isActive: spaceIndex === root.store.activeIndex
                showsRows: root.hasBeenShown
                store: root.store
                bridge: root.bridge
                results: root.results
                menu: root.menu
                accent: root.accent
            }
        }
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The empty part of the header: pressing it lets the window manager move the panel.
Item {
    id: root

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        property point grab
        property bool manual: false

        onPressed: (event) => {
            const window = root.Window.window;
            // The window manager moves it; where it cannot, the panel follows the pointer itself.
            manual = !(window && window.startSystemMove());
            grab = Qt.point(event.x, event.y);
        }
        onPositionChanged: (event) => {
            if (!manual || !pressed)
                return;
            const window = root.Window.window;
            if (window) {
                window.x += event.x - grab.x;
                window.y += event.y - grab.y;
            }
        }
        onReleased: manual = false
    }

    HoverTip {
        text: "Drag to move Stowly"
        shown: area.containsMouse && !area.pressed
    }
}

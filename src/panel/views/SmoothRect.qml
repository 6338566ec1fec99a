// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Shapes

// A rounded rectangle with continuous (smoothed) corners, filled and/or stroked on its inside.
// Used where a plain circular radius would show: the panel, the selector card, the drop frame.
Shape {
    id: root

    property real radius: 0
    property color fillColor: "transparent"
    property color strokeColor: "transparent"
    property real strokeWidth: 0
    property var dashPattern: []

    readonly property real inset: strokeWidth / 2

    ShapePath {
        fillColor: root.fillColor
        strokeColor: root.strokeWidth > 0 ? root.strokeColor : "transparent"
        strokeWidth: root.strokeWidth > 0 ? root.strokeWidth : -1
        strokeStyle: root.dashPattern.length > 0 ? ShapePath.DashLine : ShapePath.SolidLine
        dashPattern: root.dashPattern.length > 0
                     ? root.dashPattern.map(v => v / Math.max(root.strokeWidth, 0.01)) : [1, 0]
        joinStyle: ShapePath.RoundJoin
        PathSvg {
            path: Theme.continuousRectPath(root.inset, root.inset, root.width - 2 * root.inset,
                                           root.height - 2 * root.inset,
                                           Math.max(0, root.radius - root.inset))
        }
    }
}

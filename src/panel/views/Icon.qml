// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// One of the panel's own monochrome icons, `size` points square, in one colour.
Image {
    id: root

    required property string name
    property color color: Theme.primary
    // "regular", "medium", "semibold" or "bold"
    property string weight: "regular"
    property real size: 12

    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1

    width: size
    height: size
    fillMode: Image.PreserveAspectFit
    smooth: true
    sourceSize: Qt.size(Math.ceil(size * pixelRatio), Math.ceil(size * pixelRatio))
    source: name.length > 0
            ? "image://icon/" + name + "?color=" + encodeURIComponent(color.toString())
              + "&weight=" + weight
            : ""
}

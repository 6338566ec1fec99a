// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Shapes

// The tinted, translucent surface behind the panel: a dark base with a glow of the Space's colour
// from the top-left corner and a fainter one from the bottom-right, clipped to the corner radius.
Shape {
    id: root

    required property color color
    required property real colorIntensity
    required property real windowOpacity
    required property real radius
    // Whether the desktop blurs what lies behind the surface.
    property bool blurBehind: Theme.blurBehind

    readonly property real glowFactor: Theme.surfaceGlowFactor(windowOpacity, blurBehind)
    readonly property string outline: Theme.continuousRectPath(0, 0, width, height, radius)
    // The three layers' colours, bottom to top (the glows' at their centres).
    readonly property color baseFill:
        Theme.withAlpha(Theme.surfaceBase, Theme.surfaceBaseOpacity(windowOpacity, blurBehind))
    readonly property color upperGlow: Theme.withAlpha(color, colorIntensity * 0.38 * glowFactor)
    readonly property color lowerGlow: Theme.withAlpha(color, colorIntensity * 0.17 * glowFactor)

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillColor: root.baseFill
        PathSvg { path: root.outline }
    }
    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: RadialGradient {
            centerX: 0; centerY: 0; centerRadius: 350
            focalX: 0; focalY: 0; focalRadius: 10
            GradientStop { position: 0; color: root.upperGlow }
            GradientStop { position: 1; color: Theme.withAlpha(root.color, 0) }
        }
        PathSvg { path: root.outline }
    }
    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: RadialGradient {
            centerX: root.width; centerY: root.height; centerRadius: 300
            focalX: root.width; focalY: root.height; focalRadius: 0
            GradientStop { position: 0; color: root.lowerGlow }
            GradientStop { position: 1; color: Theme.withAlpha(root.color, 0) }
        }
        PathSvg { path: root.outline }
    }
}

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

    readonly property real factor: Theme.opacityFactor(windowOpacity)
    readonly property string outline: Theme.continuousRectPath(0, 0, width, height, radius)

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillColor: Theme.withAlpha(Theme.surfaceBase, 0.7 * root.factor)
        PathSvg { path: root.outline }
    }
    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: RadialGradient {
            centerX: 0; centerY: 0; centerRadius: 350
            focalX: 0; focalY: 0; focalRadius: 10
            GradientStop {
                position: 0
                color: Theme.withAlpha(root.color, root.colorIntensity * 0.38 * root.factor)
            }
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
            GradientStop {
                position: 0
                color: Theme.withAlpha(root.color, root.colorIntensity * 0.17 * root.factor)
            }
            GradientStop { position: 1; color: Theme.withAlpha(root.color, 0) }
        }
        PathSvg { path: root.outline }
    }
}

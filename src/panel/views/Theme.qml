// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
pragma Singleton
import QtQuick

// The panel's shared looks: its fixed palette, the Space colours as drawn on the dark panel and
// the measures the views share.
QtObject {
    // Whether the desktop blurs what lies behind the panel (set by the root view from the
    // window). Where nothing blurs, a light page shows through the surface unsoftened: the
    // surface then carries the contrast itself, and the faintest text is a step brighter.
    property bool blurBehind: false

    readonly property color primary: Qt.rgba(1, 1, 1, 0.95)
    readonly property color secondary: Qt.rgba(1, 1, 1, 0.64)
    readonly property color tertiary: Qt.rgba(1, 1, 1, blurBehind ? 0.43 : 0.55)
    readonly property color hairline: Qt.rgba(1, 1, 1, 0.10)
    readonly property color border: Qt.rgba(1, 1, 1, 0.20)
    readonly property color hover: Qt.rgba(1, 1, 1, 0.075)
    readonly property color selected: Qt.rgba(1, 1, 1, 0.13)
    readonly property color success: Qt.rgba(0.42, 0.85, 0.56, 1.0)

    // The surface's base fill before the window-opacity factor.
    readonly property color surfaceBase: Qt.rgba(0.045, 0.055, 0.085, 1.0)

    readonly property int pageWidth: 380
    readonly property int panelWidth: 380
    readonly property int panelHeight: 340
    readonly property int panelRadius: 22

    // Translucent fills standing in for the desktop materials the panel cannot blur behind:
    // the header controls' thin one and the selector card's regular one.
    readonly property color thinMaterial: Qt.rgba(1, 1, 1, 0.07)
    readonly property color regularMaterial: Qt.rgba(0.115, 0.125, 0.155, 0.97)
    readonly property color closeDot: Qt.rgba(1.0, 0.38, 0.35, 1)
    readonly property color destructive: Qt.rgba(1.0, 0.42, 0.40, 1)
    readonly property color tooltipFill: Qt.rgba(0.16, 0.17, 0.2, 0.97)

    // Timing curves as cubic Béziers: the standard ease curves, and a spring with a damping
    // fraction of 0.85 (which barely overshoots) fitted to one segment.
    readonly property var easeOut: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
    readonly property var easeIn: [0.42, 0.0, 1.0, 1.0, 1.0, 1.0]
    readonly property var easeInOut: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]
    readonly property var spring: [0.24, 0.192, 0.151, 1.154, 1.0, 1.0]

    // Fonts are measured in points of 1/72 inch; the design's sizes are in device-independent
    // pixels, often fractional, so they are converted with the screen's logical resolution.
    readonly property real logicalDpi: Qt.application.screens.length > 0
                                       ? Qt.application.screens[0].logicalPixelDensity * 25.4 : 96
    function pt(pixels: real): real {
        return pixels * 72 / logicalDpi;
    }

    // How long a spring of this response (in seconds) takes to settle, in milliseconds.
    function springDuration(response: real): int {
        return Math.round(1110 * response);
    }

    // The surface's factor for a window opacity: 0.15 at 0.45 or less, 1 at 1 or more.
    function opacityFactor(windowOpacity: real): real {
        const t = (windowOpacity - 0.45) / 0.55;
        return t <= 0 ? 0.15 : 0.15 + 0.85 * Math.min(t, 1);
    }

    // The opacity of the surface's dark base. Over a blur it follows the factor (0.105 to 0.7).
    // Over an unblurred background it stays between 0.85 and 0.97, dark enough for the texts'
    // contrast over white (primary 7:1, the others 4.5:1) at every setting, while the window
    // opacity still shows: at 0.45 a white page behind reads as a lighter grey.
    function surfaceBaseOpacity(windowOpacity: real, blurred: bool): real {
        if (blurred)
            return 0.7 * opacityFactor(windowOpacity);
        const t = Math.max(0, Math.min(1, (windowOpacity - 0.45) / 0.55));
        return 0.85 + 0.12 * t;
    }

    // How strong the Space colour's glows are. Without a blur they are halved: a full-strength
    // yellow glow would lighten the corner under the header's texts too much.
    function surfaceGlowFactor(windowOpacity: real, blurred: bool): real {
        return opacityFactor(windowOpacity) * (blurred ? 1 : 0.5);
    }

    // SVG path data of a rectangle whose corners have continuous curvature (as a squircle) rather
    // than circular arcs; the curve starts about 1.53 radii before each corner.
    function continuousRectPath(x: real, y: real, w: real, h: real, radius: real): string {
        if (w <= 0 || h <= 0)
            return "";
        const r = Math.max(0, Math.min(radius, Math.min(w, h) / 2 / 1.52866483));
        const x1 = x + w, y1 = y + h;
        const a = 1.52866483 * r, b = 1.08849323 * r, c = 0.86840689 * r;
        const d = 0.63149399 * r, e = 0.07491100 * r, f = 0.37282392 * r, g = 0.16905777 * r;
        const p = (px, py) => px.toFixed(3) + " " + py.toFixed(3);
        return "M " + p(x + a, y)
            + " L " + p(x1 - a, y)
            + " C " + p(x1 - b, y) + " " + p(x1 - c, y) + " " + p(x1 - d, y + e)
            + " C " + p(x1 - f, y + g) + " " + p(x1 - g, y + f) + " " + p(x1 - e, y + d)
            + " C " + p(x1, y + c) + " " + p(x1, y + b) + " " + p(x1, y + a)
            + " L " + p(x1, y1 - a)
            + " C " + p(x1, y1 - b) + " " + p(x1, y1 - c) + " " + p(x1 - e, y1 - d)
            + " C " + p(x1 - g, y1 - f) + " " + p(x1 - f, y1 - g) + " " + p(x1 - d, y1 - e)
            + " C " + p(x1 - c, y1) + " " + p(x1 - b, y1) + " " + p(x1 - a, y1)
            + " L " + p(x + a, y1)
            + " C " + p(x + b, y1) + " " + p(x + c, y1) + " " + p(x + d, y1 - e)
            + " C " + p(x + f, y1 - g) + " " + p(x + g, y1 - f) + " " + p(x + e, y1 - d)
            + " C " + p(x, y1 - c) + " " + p(x, y1 - b) + " " + p(x, y1 - a)
            + " L " + p(x, y + a)
            + " C " + p(x, y + b) + " " + p(x, y + c) + " " + p(x + e, y + d)
            + " C " + p(x + g, y + f) + " " + p(x + f, y + g) + " " + p(x + d, y + e)
            + " C " + p(x + c, y) + " " + p(x + b, y) + " " + p(x + a, y)
            + " Z";
    }

    function withAlpha(c: color, alpha: real): color {
        return Qt.rgba(c.r, c.g, c.b, alpha);
    }
}

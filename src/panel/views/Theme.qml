pragma Singleton
import QtQuick

// The panel's shared looks: its fixed palette, the Space colours as drawn on the dark panel and
// the measures the views share.
QtObject {
    readonly property color primary: Qt.rgba(1, 1, 1, 0.95)
    readonly property color secondary: Qt.rgba(1, 1, 1, 0.64)
    readonly property color tertiary: Qt.rgba(1, 1, 1, 0.43)
    readonly property color hairline: Qt.rgba(1, 1, 1, 0.10)
    readonly property color border: Qt.rgba(1, 1, 1, 0.20)
    readonly property color hover: Qt.rgba(1, 1, 1, 0.075)
    readonly property color selected: Qt.rgba(1, 1, 1, 0.13)
    readonly property color success: Qt.rgba(0.42, 0.85, 0.56, 1.0)

    // The surface's base fill before the window-opacity factor.
    readonly property color surfaceBase: Qt.rgba(0.045, 0.055, 0.085, 1.0)

    readonly property int panelWidth: 380
    readonly property int panelHeight: 340
    readonly property int panelRadius: 22

    // The panel is always dark, so graphite takes its dark-appearance colour.
    function spaceColor(name: string): color {
        switch (name) {
        case "blue": return Qt.rgba(0.36, 0.56, 0.98, 1);
        case "indigo": return Qt.rgba(0.48, 0.47, 0.90, 1);
        case "violet": return Qt.rgba(0.70, 0.50, 0.93, 1);
        case "pink": return Qt.rgba(0.94, 0.49, 0.68, 1);
        case "red": return Qt.rgba(0.92, 0.39, 0.42, 1);
        case "orange": return Qt.rgba(0.98, 0.59, 0.39, 1);
        case "yellow": return Qt.rgba(0.94, 0.77, 0.35, 1);
        case "green": return Qt.rgba(0.40, 0.77, 0.60, 1);
        case "teal": return Qt.rgba(0.35, 0.75, 0.78, 1);
        default: return Qt.rgba(0.72, 0.74, 0.78, 1);
        }
    }

    // The surface's factor for a window opacity: 0.15 at 0.45 or less, 1 at 1 or more.
    function opacityFactor(windowOpacity: real): real {
        const t = (windowOpacity - 0.45) / 0.55;
        return t <= 0 ? 0.15 : 0.15 + 0.85 * Math.min(t, 1);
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

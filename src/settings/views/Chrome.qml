// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
pragma Singleton
import QtQuick

// The settings window's palette: each colour in a light and a dark variant, chosen by `dark`,
// which follows the desktop's colour scheme.
QtObject {
    property bool dark: false

    readonly property color ground: dark ? Qt.rgba(0.118, 0.118, 0.125, 1)
                                         : Qt.rgba(0.961, 0.961, 0.968, 1)
    readonly property color card: dark ? Qt.rgba(0.165, 0.165, 0.176, 1) : Qt.rgba(1, 1, 1, 1)
    readonly property color sidebar: dark ? Qt.rgba(0.145, 0.145, 0.153, 1)
                                          : Qt.rgba(0.925, 0.925, 0.937, 1)
    readonly property color label: dark ? Qt.rgba(0.949, 0.949, 0.961, 1)
                                        : Qt.rgba(0.114, 0.114, 0.122, 1)
    readonly property color secondary: dark ? Qt.rgba(0.588, 0.604, 0.639, 1)
                                            : Qt.rgba(0.541, 0.561, 0.600, 1)
    readonly property color accent: Qt.rgba(0.161, 0.49, 0.941, 1)
    readonly property color hairline: dark ? Qt.rgba(1, 1, 1, 0.09) : Qt.rgba(0, 0, 0, 0.08)
    readonly property color destructive: dark ? Qt.rgba(1.0, 0.42, 0.40, 1)
                                              : Qt.rgba(0.86, 0.2, 0.18, 1)
    // Fields and buttons: a little lighter than a card in the dark, a little darker in the light.
    readonly property color control: dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.05)
    readonly property color controlBorder: dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.16)
    // Push buttons: an outline that stands out at least 3:1 from the card and the ground alike,
    // and a faded, outline-only look while disabled.
    readonly property color button: dark ? Qt.rgba(0.235, 0.235, 0.255, 1) : Qt.rgba(1, 1, 1, 1)
    readonly property color buttonPressed: dark ? Qt.rgba(0.3, 0.3, 0.32, 1)
                                                : Qt.rgba(0.89, 0.89, 0.91, 1)
    readonly property color buttonBorder: dark ? Qt.rgba(0.5, 0.5, 0.53, 1)
                                               : Qt.rgba(0.52, 0.52, 0.545, 1)
    readonly property color disabledText: dark ? Qt.rgba(0.949, 0.949, 0.961, 0.32)
                                               : Qt.rgba(0.114, 0.114, 0.122, 0.32)
    readonly property color disabledBorder: hairline
    // The keyboard focus mark, apart from every selection look.
    readonly property color focusRing: accent

    function withAlpha(c: color, alpha: real): color {
        return Qt.rgba(c.r, c.g, c.b, alpha);
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel
import Stowly.Settings

// The keyboard focus mark: an accent outline just outside its parent's rounded shape, drawn only
// while `shown`.
SmoothRect {
    id: root

    property bool shown: false

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -2
    radius: 8
    strokeColor: Chrome.focusRing
    strokeWidth: 2
    visible: root.shown
}

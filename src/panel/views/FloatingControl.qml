// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The chrome of a header control: a thin translucent fill in the control's rounded shape with a
// fine outline. Placed behind the control's content, filling it.
Item {
    id: root

    // The tint a glass look would take; the translucent fill does not use it.
    required property color tint
    required property real radius

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Theme.thinMaterial
        border.width: 0.75
        border.color: Theme.border
    }
}

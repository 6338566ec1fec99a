// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic

// The panel's tooltip: shown after a short rest of the pointer over its parent.
ToolTip {
    id: root

    required property bool shown

    visible: shown && text.length > 0
    delay: 600
    timeout: -1
    padding: 6
    leftPadding: 8
    rightPadding: 8

    // Inside the panel's edges: a long path or URL wraps (anywhere, as paths have no spaces)
    // rather than running off the window; only one longer than six lines is cut at the end
    // (the row's editor and Copy still give all of it).
    margins: 6
    width: Math.min(implicitWidth, Theme.panelWidth - 2 * margins)

    contentItem: Text {
        objectName: "tipText"
        text: root.text
        textFormat: Text.PlainText
        font.pointSize: Theme.pt(11)
        color: Theme.primary
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        maximumLineCount: 6
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 6
        color: Theme.tooltipFill
        border.width: 0.5
        border.color: Theme.border
    }
}

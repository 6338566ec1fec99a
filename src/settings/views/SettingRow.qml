// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// One row of a card: a title, an optional detail under it, the control at the right end, and a
// divider under the text when another row follows.
Item {
    id: root

    required property string title
    property string detail: ""
    property bool showsDivider: false
    // The control at the right end.
    default property alias trailing: trailingSlot.data

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(texts.implicitHeight + 22, trailingSlot.y + trailingSlot.height + 11)
                    + (showsDivider ? 1 : 0)

    Column {
        id: texts
        x: 14
        y: 11
        width: root.width - 28 - trailingSlot.width - 12 - 8
        spacing: 2
        Text {
            id: titleText
            objectName: "title"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            color: Chrome.label
            font.pointSize: Theme.pt(13)
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "detail"
            visible: root.detail.length > 0
            width: parent.width
            text: root.detail
            textFormat: Text.PlainText
            color: Chrome.secondary
            font.pointSize: Theme.pt(11)
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    // Level with the title's line.
    Item {
        id: trailingSlot
        x: root.width - 14 - width
        y: Math.max(4, 11 + titleText.height / 2 - height / 2)
        width: childrenRect.width
        height: childrenRect.height
    }
    Rectangle {
        objectName: "divider"
        visible: root.showsDivider
        x: 14
        y: root.height - 1
        width: root.width - 14
        height: 1
        color: Chrome.hairline
    }
}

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

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font.pointSize: Theme.pt(11)
        color: Theme.primary
        wrapMode: Text.NoWrap
    }
    background: Rectangle {
        radius: 6
        color: Theme.tooltipFill
        border.width: 0.5
        border.color: Theme.border
    }
}

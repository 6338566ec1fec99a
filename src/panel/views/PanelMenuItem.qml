import QtQuick
import QtQuick.Controls.Basic

// One entry of a PanelMenu; destructive entries are drawn in red.
MenuItem {
    id: root

    property bool destructive: false

    implicitWidth: Math.max(180, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 24
    leftPadding: 10
    rightPadding: 22
    font.pointSize: Theme.pt(13)

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: !root.enabled ? Theme.tertiary
                             : root.highlighted ? "white"
                                                : root.destructive ? Theme.destructive
                                                                   : Theme.primary
    }

    arrow: Icon {
        x: root.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        visible: root.subMenu !== null
        name: "chevron"
        rotation: -90
        size: 9
        weight: "bold"
        color: Theme.secondary
    }
    indicator: Item {}

    background: Rectangle {
        implicitHeight: 24
        radius: 5
        color: root.highlighted && root.enabled
               ? (root.destructive ? Qt.rgba(0.85, 0.25, 0.25, 0.9) : Qt.rgba(0.30, 0.48, 0.95, 0.9))
               : "transparent"
    }
}

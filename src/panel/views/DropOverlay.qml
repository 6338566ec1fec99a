import QtQuick

// What the panel shows while files, links or text are dragged over it.
Item {
    id: root

    required property string spaceName
    required property color accent

    SmoothRect {
        anchors.fill: parent
        anchors.margins: 10
        radius: 12
        fillColor: Theme.withAlpha(root.accent, 0.07)
        strokeColor: Theme.withAlpha(root.accent, 0.6)
        strokeWidth: 1.5
        dashPattern: [6, 5]
    }

    Column {
        anchors.centerIn: parent
        spacing: 10

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44
            height: 44
            radius: 22
            color: Theme.withAlpha(root.accent, 0.15)

            Icon {
                anchors.centerIn: parent
                name: "arrow-down"
                size: 20
                weight: "medium"
                color: root.accent
            }
        }
        Text {
            objectName: "dropTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Drop into " + root.spaceName
            textFormat: Text.PlainText
            font.pointSize: Theme.pt(13)
            font.weight: Font.DemiBold
            color: Theme.primary
        }
    }
}

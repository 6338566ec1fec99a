import QtQuick
import QtQuick.Controls.Basic

// The divider between groups of a PanelMenu.
MenuSeparator {
    padding: 0
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitWidth: 170
        implicitHeight: 1
        color: Theme.hairline
    }
}

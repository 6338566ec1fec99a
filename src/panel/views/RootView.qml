import QtQuick
import Stowly.Panel

// The whole content of the floating panel.
Item {
    id: root

    required property Store store
    required property QtObject prefs

    implicitWidth: Theme.panelWidth
    implicitHeight: Theme.panelHeight
    width: Theme.panelWidth
    height: Theme.panelHeight

    SpaceSurface {
        anchors.fill: parent
        color: Theme.spaceColor("graphite")
        colorIntensity: 0.55
        windowOpacity: root.prefs ? root.prefs.windowOpacity : 1.0
        radius: Theme.panelRadius
    }

    SmoothRect {
        anchors.fill: parent
        radius: Theme.panelRadius
        strokeColor: Theme.border
        strokeWidth: 1
    }
}

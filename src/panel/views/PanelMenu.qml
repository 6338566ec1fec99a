import QtQuick
import QtQuick.Controls.Basic

// A dark context menu in the panel's looks.
Menu {
    id: root

    padding: 5
    overlap: 4
    cascade: true
    modal: false
    dim: false

    delegate: PanelMenuItem {}

    background: Rectangle {
        implicitWidth: 190
        radius: 8
        color: Theme.regularMaterial
        border.width: 0.8
        border.color: Theme.border
    }
}

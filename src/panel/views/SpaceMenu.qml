import QtQuick
import QtQuick.Controls.Basic

// The context menu of a Space in the selector.
PanelMenu {
    id: root

    // Fewer than two Spaces: the last one cannot be deleted.
    required property bool canDelete

    signal renameRequested()
    signal deleteRequested()

    PanelMenuItem {
        text: "Rename…"
        onTriggered: root.renameRequested()
    }
    PanelMenuItem {
        text: "Delete Space"
        destructive: true
        enabled: root.canDelete
        onTriggered: root.deleteRequested()
    }
}

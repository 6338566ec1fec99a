// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// The context menu of a Space in the selector, in a popup window of its own.
PopupMenu {
    id: root

    // Fewer than two Spaces: the last one cannot be deleted.
    required property bool canDelete

    signal renameRequested()
    signal deleteRequested()

    function openAt(item: Item, x: real, y: real): void {
        popup([ { text: "Rename…", key: "rename" },
                { text: "Delete Space", key: "delete", destructive: true, enabled: root.canDelete } ],
              item, Qt.point(x, y));
    }

    onTriggered: (key) => {
        if (key === "rename")
            root.renameRequested();
        else if (key === "delete")
            root.deleteRequested();
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// The context menu of a resource row, in a popup window of its own. One instance serves every
// row; openFor() fills it for the row that asked.
PopupMenu {
    id: root

    required property PanelBridge bridge
    required property SpaceListModel spaceModel

    // The row the menu was opened for.
    property string resourceId: ""
    // The row's own Space, which "Move to" leaves out.
    property string spaceId: ""
    // Asks the row with this id to open its editor.
    signal editRequested(string resourceId)
    // The Menu key or Shift+F10: the list with a selection opens the menu of its selected row.
    signal keyboardRequested()

    // Fills the menu for one resource and pops it up at `x`, `y` of `item`.
    function openFor(resourceId: string, isLink: bool, fromFinderTag: bool, spaceId: string,
                     item: Item, x: real, y: real): void {
        root.resourceId = resourceId;
        root.spaceId = spaceId;
        popup(entriesFor(isLink, fromFinderTag, spaceId), item, Qt.point(x, y));
    }

    function entriesFor(isLink: bool, fromFinderTag: bool, spaceId: string): var {
        const entries = [ { text: "Open", key: "open" },
                          { text: isLink ? "Copy URL" : "Copy", key: "copy" } ];
        if (!isLink)
            entries.push({ text: "Show in File Manager", key: "reveal" });
        entries.push({ separator: true });
        if (!fromFinderTag)
            entries.push({ text: "Edit…", key: "edit" });
        const others = [];
        for (let i = 0; i < spaceModel.count; ++i) {
            const id = spaceModel.idAt(i);
            if (id !== spaceId)
                others.push({ text: spaceModel.nameAt(i), key: "move:" + id });
        }
        if (others.length > 0)
            entries.push({ text: "Move to", submenu: others });
        entries.push({ separator: true });
        entries.push({ text: fromFinderTag ? "Remove Tag" : "Remove", key: "remove",
                       destructive: true });
        return entries;
    }

    onTriggered: (key) => {
        const id = root.resourceId;
        if (key === "open")
            bridge.open(id);
        else if (key === "copy")
            bridge.copy(id);
        else if (key === "reveal")
            bridge.reveal(id);
        else if (key === "edit")
            root.editRequested(id);
        else if (key === "remove")
            bridge.remove(id);
        else if (key.startsWith("move:"))
            bridge.moveTo(id, key.substring(5));
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Stowly.Panel

// The context menu of a resource row. One instance serves every row; openFor() fills it for the
// row that asked.
PanelMenu {
    id: root

    required property PanelBridge bridge
    required property SpaceListModel spaceModel

    // The row the menu was opened for.
    property string resourceId: ""
    // The row's own Space, which "Move to" leaves out.
    property string spaceId: ""
    // Asks the row with this id to open its editor.
    signal editRequested(string resourceId)

    property var made: []

    Component {
        id: entryComponent
        PanelMenuItem {
            property var run: null
            onTriggered: if (run) run()
        }
    }
    Component {
        id: separatorComponent
        PanelMenuSeparator {}
    }
    Component {
        id: submenuComponent
        PanelMenu {}
    }

    function entry(menu: var, title: string, run: var, destructive: bool): var {
        const item = entryComponent.createObject(null, { text: title, run: run,
                                                         destructive: destructive });
        menu.addItem(item);
        made.push(item);
        return item;
    }

    function separator(): void {
        const item = separatorComponent.createObject(null);
        root.addItem(item);
        made.push(item);
    }

    function clear(): void {
        while (root.count > 0)
            root.takeItem(0);
        for (const object of made)
            object.destroy();
        made = [];
    }

    // Fills the menu for one resource and pops it up under the pointer.
    function openFor(resourceId: string, isLink: bool, fromFinderTag: bool, spaceId: string): void {
        fill(resourceId, isLink, fromFinderTag, spaceId);
        root.popup();
    }

    function fill(resourceId: string, isLink: bool, fromFinderTag: bool, spaceId: string): void {
        clear();
        root.resourceId = resourceId;
        root.spaceId = spaceId;
        const b = root.bridge;
        entry(root, "Open", () => b.open(resourceId), false);
        entry(root, isLink ? "Copy URL" : "Copy", () => b.copy(resourceId), false);
        if (!isLink)
            entry(root, "Show in File Manager", () => b.reveal(resourceId), false);
        separator();
        if (!fromFinderTag)
            entry(root, "Edit…", () => root.editRequested(resourceId), false);
        const others = [];
        for (let i = 0; i < spaceModel.count; ++i) {
            const id = spaceModel.idAt(i);
            if (id !== spaceId)
                others.push({ id: id, name: spaceModel.nameAt(i) });
        }
        if (others.length > 0) {
            const sub = submenuComponent.createObject(null, { title: "Move to" });
            made.push(sub);
            for (const other of others) {
                const target = other.id;
                entry(sub, other.name, () => b.moveTo(resourceId, target), false);
            }
            root.addMenu(sub);
        }
        separator();
        entry(root, fromFinderTag ? "Remove Tag" : "Remove", () => b.remove(resourceId), true);
    }
}

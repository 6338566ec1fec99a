// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Stowly.Panel
import Stowly.Settings

// The Spaces: pick one to edit its name, colour and intensity or to delete it, drag rows to
// reorder them, and create new ones. Every change goes through the Store at once.
Column {
    id: root

    required property SettingsBridge bridge

    property string newName: ""
    property string selectedID: ""
    property string name: ""
    property bool showingDeleteConfirmation: false
    // Why the last name typed was refused (a comma), shown under its field.
    property string nameError: ""
    property string createError: ""

    readonly property var spaces: bridge.spaces
    // The Space being edited: the selected one, else the active one.
    readonly property var selected: {
        const list = spaces;
        for (const s of list) {
            if (s.id === selectedID)
                return s;
        }
        for (const s of list) {
            if (s.id === bridge.activeSpaceId)
                return s;
        }
        return list.length > 0 ? list[0] : ({ id: "", name: "", color: "graphite", count: 0,
                                              intensity: 0.55 });
    }
    readonly property color selectedColor: bridge.colorOf(selected.color, Chrome.dark)
    readonly property int listHeight: spaces.length * 38 + 8

    spacing: 18

    Component.onCompleted: loadFromActive()
    Component.onDestruction: commitName()
    Connections {
        target: root.bridge
        function onClosing() { root.commitName(); }
    }

    function loadFromActive(): void {
        selectedID = bridge.activeSpaceId;
        name = selected.name;
        nameError = "";
    }

    function trimmed(text: string): string {
        return text.replace(/^\s+|\s+$/g, "");
    }

    // Saves the name field's text as the selected Space's name; a blank name is put back, and
    // one no file tag can hold is refused with its reason.
    function commitName(): void {
        if (selectedID.length === 0)
            return;
        const t = trimmed(name);
        if (t.length === 0) {
            name = selected.name;
            nameError = "";
            return;
        }
        const problem = bridge.nameProblem(t);
        if (problem.length > 0) {
            nameError = problem;
            return;
        }
        nameError = "";
        if (t !== selected.name)
            bridge.renameSpace(selectedID, t);
    }

    function select(spaceId: string): void {
        commitName();
        if (nameError.length > 0) {
            // The refused text is not kept for another Space.
            nameError = "";
        }
        selectedID = spaceId;
        name = selected.name;
    }

    function create(): void {
        const t = trimmed(newName);
        if (t.length === 0)
            return;
        const problem = bridge.nameProblem(t);
        if (problem.length > 0) {
            createError = problem;
            return;
        }
        createError = "";
        bridge.addSpace(t);
        selectedID = bridge.activeSpaceId;
        name = selected.name;
        nameError = "";
        newName = "";
    }

    function deleteSelected(): void {
        if (spaces.length <= 1)
            return;
        bridge.deleteSpace(selected.id);
        loadFromActive();
    }

    // --- Spaces ---------------------------------------------------------------------------------
    Column {
        width: root.width
        GroupLabel { label: "Spaces" }
        Card {
            width: parent.width
            Item {
                id: list
                objectName: "spaceList"
                width: parent.width
                height: root.listHeight
                Accessible.role: Accessible.List
                Accessible.name: "Spaces"

                // Where a dragged row would land (its index in the list), or -1.
                property int dropIndex: -1
                property int dragIndex: -1

                Rectangle {
                    objectName: "dropMarker"
                    visible: list.dragIndex >= 0 && list.dropIndex >= 0
                             && list.dropIndex !== list.dragIndex
                    x: 12
                    width: list.width - 24
                    height: 2
                    radius: 1
                    color: Chrome.accent
                    y: 4 + (list.dropIndex > list.dragIndex ? list.dropIndex + 1 : list.dropIndex) * 38 - 2
                    z: 2
                }

                Repeater {
                    model: root.spaces
                    Item {
                        id: row
                        required property var modelData
                        required property int index
                        readonly property bool isSelected: modelData.id === root.selected.id
                        readonly property color spaceColor: root.bridge.colorOf(modelData.color,
                                                                                Chrome.dark)
                        objectName: "spaceRow" + index
                        x: 4
                        y: 4 + index * 38 + (drag.active ? drag.offset : 0)
                        z: drag.active ? 3 : 1
                        width: list.width - 8
                        height: 36
                        activeFocusOnTab: true
                        Accessible.role: Accessible.ListItem
                        Accessible.name: modelData.name + ", " + root.bridge.itemCountText(modelData.count)
                        Accessible.selected: isSelected
                        Accessible.focusable: true
                        Accessible.onPressAction: root.select(modelData.id)
                        Keys.onSpacePressed: root.select(modelData.id)
                        Keys.onReturnPressed: root.select(modelData.id)
                        // Alt+Up and Alt+Down move the row, for those who do not drag.
                        Keys.onPressed: (event) => {
                            if (!(event.modifiers & Qt.AltModifier))
                                return;
                            if (event.key === Qt.Key_Up && index > 0) {
                                root.bridge.moveSpace(index, index - 1);
                                event.accepted = true;
                            } else if (event.key === Qt.Key_Down && index < root.spaces.length - 1) {
                                root.bridge.moveSpace(index, index + 2);
                                event.accepted = true;
                            }
                        }

                        SmoothRect {
                            anchors.fill: parent
                            radius: 8
                            fillColor: row.isSelected ? Chrome.withAlpha(row.spaceColor, 0.16)
                                     : drag.active || row.activeFocus
                                       ? Chrome.withAlpha(Chrome.label, 0.06) : "transparent"
                        }
                        Rectangle {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            radius: 6
                            color: row.spaceColor
                        }
                        Text {
                            objectName: "rowName"
                            x: 34
                            anchors.verticalCenter: parent.verticalCenter
                            width: countText.x - x - 10
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Chrome.label
                            font.pointSize: Theme.pt(13)
                            font.weight: row.isSelected ? Font.DemiBold : Font.Normal
                        }
                        Text {
                            id: countText
                            objectName: "rowCount"
                            x: chevron.x - 10 - width
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.bridge.itemCountText(row.modelData.count)
                            textFormat: Text.PlainText
                            color: Chrome.secondary
                            font.pointSize: Theme.pt(11)
                        }
                        Icon {
                            id: chevron
                            x: row.width - 12 - width
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron"
                            size: 9
                            weight: "semibold"
                            color: Chrome.secondary
                            rotation: -90
                        }
                        MouseArea {
                            id: drag
                            anchors.fill: parent
                            property real startY: 0
                            property real offset: 0
                            property bool active: false
                            preventStealing: true
                            onPressed: (mouse) => {
                                startY = mapToItem(list, mouse.x, mouse.y).y;
                                offset = 0;
                            }
                            onPositionChanged: (mouse) => {
                                const y = mapToItem(list, mouse.x, mouse.y).y;
                                offset = y - startY;
                                if (!active && Math.abs(offset) > 4) {
                                    active = true;
                                    list.dragIndex = row.index;
                                }
                                if (active) {
                                    const target = Math.round((row.index * 38 + offset) / 38);
                                    list.dropIndex = Math.max(0, Math.min(root.spaces.length - 1,
                                                                          target));
                                }
                            }
                            onReleased: {
                                if (active) {
                                    const from = row.index;
                                    const to = list.dropIndex;
                                    active = false;
                                    offset = 0;
                                    list.dragIndex = -1;
                                    list.dropIndex = -1;
                                    if (to >= 0 && to !== from)
                                        root.bridge.moveSpace(from, to > from ? to + 1 : to);
                                } else {
                                    root.select(row.modelData.id);
                                }
                            }
                            onCanceled: {
                                active = false;
                                offset = 0;
                                list.dragIndex = -1;
                                list.dropIndex = -1;
                            }
                        }
                    }
                }
            }
        }
    }

    // --- Theme ----------------------------------------------------------------------------------
    Column {
        width: root.width
        GroupLabel { label: "Theme" }
        Card {
            width: parent.width
            Column {
                width: parent.width
                padding: 14
                spacing: 16
                readonly property real inner: width - 28

                SpaceThemePreview {
                    objectName: "themePreview"
                    width: parent.inner
                    name: root.selected.name
                    spaceColor: root.bridge.colorOf(root.selected.color, true)
                    intensity: root.selected.intensity
                    windowOpacity: root.bridge.prefs ? root.bridge.prefs.windowOpacity : 1
                }
                Column {
                    width: parent.inner
                    spacing: 4
                    TextField {
                        id: nameField
                        objectName: "nameField"
                        width: parent.width
                        text: root.name
                        placeholderText: "Space name"
                        font.pointSize: Theme.pt(13)
                        color: Chrome.label
                        placeholderTextColor: Chrome.secondary
                        Accessible.name: "Space name"
                        background: Rectangle {
                            radius: 6
                            color: Chrome.control
                            border.width: 1
                            border.color: nameField.activeFocus ? Chrome.accent : Chrome.controlBorder
                        }
                        onTextEdited: root.name = text
                        onAccepted: root.commitName()
                        onActiveFocusChanged: {
                            if (!activeFocus)
                                root.commitName();
                        }
                    }
                    Text {
                        objectName: "nameError"
                        visible: root.nameError.length > 0
                        width: parent.width
                        text: root.nameError
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Chrome.destructive
                        font.pointSize: Theme.pt(11)
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }
                }
                Column {
                    spacing: 9
                    Text {
                        text: "Color"
                        textFormat: Text.PlainText
                        color: Chrome.label
                        font.pointSize: Theme.pt(12)
                        font.weight: Font.Medium
                    }
                    Row {
                        spacing: 10
                        Repeater {
                            model: root.bridge.colors
                            Item {
                                id: swatch
                                required property var modelData
                                readonly property bool current: modelData.name === root.selected.color
                                objectName: "swatch_" + modelData.name
                                width: 28
                                height: 28
                                activeFocusOnTab: true
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: modelData.displayName + " theme"
                                Accessible.checkable: true
                                Accessible.checked: current
                                Accessible.focusable: true
                                Accessible.onPressAction: choose()
                                Keys.onSpacePressed: choose()
                                Keys.onReturnPressed: choose()
                                function choose(): void {
                                    root.bridge.setColor(modelData.name, root.selected.id);
                                }
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 22
                                    height: 22
                                    radius: 11
                                    color: root.bridge.colorOf(swatch.modelData.name, Chrome.dark)
                                }
                                Rectangle {
                                    objectName: "ring"
                                    anchors.centerIn: parent
                                    width: 22
                                    height: 22
                                    radius: 11
                                    color: "transparent"
                                    border.width: 1.5
                                    border.color: swatch.current || swatch.activeFocus
                                                  ? Chrome.withAlpha(Chrome.label, 0.8) : "transparent"
                                }
                                MouseArea {
                                    id: swatchMouse
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    onClicked: swatch.choose()
                                }
                                ToolTip.visible: swatchMouse.containsMouse
                                ToolTip.delay: 600
                                ToolTip.text: modelData.displayName
                            }
                        }
                    }
                }
                Column {
                    width: parent.inner
                    spacing: 5
                    Item {
                        width: parent.width
                        height: intensityTitle.implicitHeight
                        Text {
                            id: intensityTitle
                            text: "Color intensity"
                            textFormat: Text.PlainText
                            color: Chrome.label
                            font.pointSize: Theme.pt(12)
                            font.weight: Font.Medium
                        }
                        Text {
                            objectName: "intensityPercent"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.bridge.percentText(root.selected.intensity)
                            textFormat: Text.PlainText
                            color: Chrome.secondary
                            font.pointSize: Theme.pt(11)
                            font.family: "monospace"
                        }
                    }
                    Slider {
                        id: intensitySlider
                        objectName: "intensitySlider"
                        width: parent.width
                        from: 0
                        to: 1
                        value: root.selected.intensity
                        Accessible.name: "Color intensity"
                        palette.dark: root.selectedColor
                        onMoved: root.bridge.setColorIntensity(value, root.selected.id)
                    }
                    Text {
                        width: parent.width
                        text: "Adjusts how strongly this Space's color appears."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Chrome.secondary
                        font.pointSize: Theme.pt(11)
                    }
                }
                Rectangle {
                    width: parent.inner
                    height: 1
                    color: Chrome.hairline
                }
                Item {
                    id: deleteButton
                    objectName: "deleteButton"
                    readonly property bool enabledNow: root.spaces.length > 1
                    readonly property string tooltip: enabledNow ? "Delete " + root.selected.name
                                                                 : "Keep at least one Space"
                    enabled: enabledNow
                    width: deleteRow.implicitWidth + 8
                    height: 24
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: "Delete Space"
                    Accessible.description: tooltip
                    Accessible.focusable: true
                    Accessible.onPressAction: press()
                    Keys.onSpacePressed: press()
                    Keys.onReturnPressed: press()
                    function press(): void {
                        if (enabledNow)
                            root.showingDeleteConfirmation = true;
                    }
                    Row {
                        id: deleteRow
                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "trash"
                            size: 12
                            color: deleteLabel.color
                        }
                        Text {
                            id: deleteLabel
                            text: "Delete Space"
                            textFormat: Text.PlainText
                            color: deleteButton.enabledNow ? Chrome.destructive : Chrome.secondary
                            font.pointSize: Theme.pt(12)
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: "transparent"
                        border.width: 1
                        border.color: deleteButton.activeFocus ? Chrome.accent : "transparent"
                    }
                    MouseArea {
                        id: deleteMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        // Disabled items get no hover; the tooltip is wanted all the same.
                        enabled: true
                        onClicked: deleteButton.press()
                    }
                    ToolTip.visible: deleteMouse.containsMouse
                    ToolTip.delay: 600
                    ToolTip.text: tooltip
                }
            }
        }
    }

    Text {
        width: root.width
        leftPadding: 2
        rightPadding: 2
        text: "Each Space uses a file tag with the same name. Files tagged in your file manager "
              + "appear here, and files added here receive the tag. Drag Spaces to reorder them "
              + "for Ctrl+1 … Ctrl+9."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Chrome.secondary
        font.pointSize: Theme.pt(11)
    }

    // --- Add a Space ----------------------------------------------------------------------------
    Column {
        width: root.width
        GroupLabel { label: "Add a Space" }
        Card {
            width: parent.width
            SettingRow {
                objectName: "createRow"
                title: "Create a Space"
                detail: root.createError.length > 0 ? root.createError
                                                    : "Added to the end of the list."
                Row {
                    spacing: 8
                    TextField {
                        id: createField
                        objectName: "createField"
                        width: 150
                        height: 24
                        padding: 2
                        leftPadding: 8
                        text: root.newName
                        placeholderText: "Name"
                        font.pointSize: Theme.pt(11)
                        color: Chrome.label
                        placeholderTextColor: Chrome.secondary
                        Accessible.name: "New Space name"
                        background: Rectangle {
                            radius: 6
                            color: Chrome.control
                            border.width: 1
                            border.color: createField.activeFocus ? Chrome.accent : Chrome.controlBorder
                        }
                        onTextEdited: {
                            root.newName = text;
                            root.createError = "";
                        }
                        onAccepted: root.create()
                    }
                    Button {
                        objectName: "addButton"
                        text: "Add"
                        height: 24
                        padding: 2
                        leftPadding: 12
                        rightPadding: 12
                        font.pointSize: Theme.pt(11)
                        enabled: root.newName.replace(/^[ \t]+|[ \t]+$/g, "").length > 0
                        Accessible.name: text
                        onClicked: root.create()
                    }
                }
            }
        }
    }

    // --- Delete confirmation ------------------------------------------------------------------
    Popup {
        id: confirmation
        objectName: "deleteConfirmation"
        parent: root.Window.contentItem
        modal: true
        focus: true
        visible: root.showingDeleteConfirmation
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        width: 320
        padding: 20
        closePolicy: Popup.CloseOnEscape
        onClosed: root.showingDeleteConfirmation = false
        onOpened: cancelButton.forceActiveFocus()
        background: SmoothRect {
            radius: 12
            fillColor: Chrome.card
            strokeColor: Chrome.hairline
            strokeWidth: 1
        }
        contentItem: Column {
            spacing: 12
            Accessible.role: Accessible.Dialog
            Accessible.name: "Delete " + root.selected.name + "?"
            Text {
                objectName: "confirmTitle"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                width: 280
                text: "Delete " + root.selected.name + "?"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Chrome.label
                font.pointSize: Theme.pt(13)
                font.weight: Font.DemiBold
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                width: 280
                text: "This removes the Space and its resources from Stowly. Files remain on disk."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Chrome.secondary
                font.pointSize: Theme.pt(11)
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "confirmDelete"
                    text: "Delete Space"
                    font.pointSize: Theme.pt(11)
                    palette.buttonText: Chrome.destructive
                    Accessible.name: text
                    Keys.onReturnPressed: clicked()
                    onClicked: {
                        confirmation.close();
                        root.deleteSelected();
                    }
                }
                Button {
                    id: cancelButton
                    objectName: "confirmCancel"
                    text: "Cancel"
                    font.pointSize: Theme.pt(11)
                    Accessible.name: text
                    Keys.onReturnPressed: clicked()
                    onClicked: confirmation.close()
                }
            }
        }
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// One resource in a list or in the search results: icon, name and detail, the feedback of the
// Store (copied, just added), hover actions, the context menu, dragging out, and the in-place
// editor for its name and path or URL.
Item {
    id: root

    required property string resourceId
    required property bool isLink
    required property string name
    required property string value
    required property string detail
    required property bool fileExists
    required property string fileIcon
    required property bool fromFinderTag
    required property url faviconUrl
    required property bool isMail
    // The Space the row belongs to (in search results, the Space on show).
    required property string spaceId
    required property PanelBridge bridge
    required property ResourceMenu menu
    required property color accent
    property bool isSelected: false
    // Set while a list keeps the row aside for reuse (it is not drawn then).
    property bool pooled: false

    readonly property bool editing: bridge.editingId === resourceId
    readonly property bool copied: bridge.copiedId === resourceId
    readonly property bool flashing: bridge.flashId === resourceId
    readonly property bool hovering: hover.hovered
    // What the right end shows, first match wins.
    readonly property string trailing: copied ? "copied"
                                              : hovering ? "pill"
                                                         : isSelected ? "hint" : ""

    implicitHeight: editing ? editorLoader.implicitHeight : 34
    // A screen reader reads the name, then the detail line and the full path or URL.
    Accessible.role: Accessible.ListItem
    Accessible.name: root.name
    Accessible.description: root.fromFinderTag ? root.detail + ", from file tag" : root.detail
    Accessible.selectable: true
    Accessible.selected: root.isSelected
    // The selection moves while the search field keeps the keyboard: the selected row reports
    // the focus, so that a screen reader speaks it (as a completion list does), when it becomes
    // the selected one and when the selected place gets another resource.
    Accessible.focused: root.isSelected
    readonly property bool announced: root.isSelected && !root.pooled
    onAnnouncedChanged: if (announced) root.bridge.announceFocus(root)
    onResourceIdChanged: if (announced) root.bridge.announceFocus(root)
    Component.onCompleted: if (announced) root.bridge.announceFocus(root)
    // A row kept aside for reuse is not on screen, and not in the accessible tree either.
    Accessible.ignored: root.pooled
    Accessible.onPressAction: root.bridge.open(root.resourceId)
    height: implicitHeight

    // What a screen reader offers beside opening (the press action): the context menu's
    // actions, and the menu itself for the rest ("Move to").
    readonly property list<string> accessibleActions: {
        const names = [root.isLink ? "Copy URL" : "Copy"];
        if (!root.isLink)
            names.push("Show in File Manager");
        if (!root.fromFinderTag)
            names.push("Edit");
        names.push(root.fromFinderTag ? "Remove Tag" : "Remove");
        names.push("ShowMenu");
        return names;
    }

    function accessibleAction(name: string): void {
        if (name === "Copy" || name === "Copy URL")
            root.bridge.copy(root.resourceId);
        else if (name === "Show in File Manager")
            root.bridge.reveal(root.resourceId);
        else if (name === "Edit")
            root.menu.editRequested(root.resourceId);
        else if (name === "Remove" || name === "Remove Tag")
            root.bridge.remove(root.resourceId);
        else if (name === "ShowMenu")
            root.openMenu();
    }

    // The context menu, opened from the keyboard: below the row's name.
    function openMenu(): void {
        root.menu.openFor(root.resourceId, root.isLink, root.fromFinderTag, root.spaceId, root,
                          38, root.height - 4);
    }

    // Background, first match wins: flash, selection, hover or editing, nothing.
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.hover
        opacity: (root.hovering || root.editing) && !root.isSelected && !root.flashing ? 1 : 0
        Behavior on opacity {
            enabled: root.bridge.animates
            NumberAnimation { duration: 120; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.withAlpha(root.accent, 0.16)
        visible: root.isSelected && !root.flashing
    }
    Rectangle {
        id: flashFill
        anchors.fill: parent
        radius: 10
        color: Theme.withAlpha(root.accent, 0.22)
        opacity: 0
        states: State {
            name: "flash"
            when: root.flashing
            PropertyChanges { target: flashFill; opacity: 1 }
        }
        transitions: Transition {
            from: "flash"
            NumberAnimation {
                property: "opacity"
                duration: 400
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.easeOut
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 0.8
        border.color: root.isSelected ? Theme.withAlpha(root.accent, 0.35) : "transparent"
    }

    HoverHandler {
        id: hover
    }

    // --- plain row ---------------------------------------------------------------------------
    Item {
        id: plain
        anchors.fill: parent
        visible: !root.editing

        MouseArea {
            id: mouse
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            property point pressPoint
            property bool dragged: false

            onPressed: (event) => {
                pressPoint = Qt.point(event.x, event.y);
                dragged = false;
            }
            onPositionChanged: (event) => {
                if (!pressed || dragged || !(pressedButtons & Qt.LeftButton))
                    return;
                const dx = event.x - pressPoint.x, dy = event.y - pressPoint.y;
                if (Math.sqrt(dx * dx + dy * dy) >= Qt.styleHints.startDragDistance) {
                    dragged = true;
                    root.bridge.startDrag(root.resourceId, root, pressPoint);
                }
            }
            onClicked: (event) => {
                if (dragged)
                    return;
                if (event.button === Qt.RightButton)
                    root.menu.openFor(root.resourceId, root.isLink, root.fromFinderTag, root.spaceId,
                                      mouse, event.x, event.y);
                else
                    root.bridge.open(root.resourceId);
            }
        }

        ResourceIcon {
            id: icon
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            isLink: root.isLink
            value: root.value
            fileIcon: root.fileIcon
            faviconUrl: root.faviconUrl
            isMail: root.isMail
        }

        Item {
            id: texts
            readonly property real trailingWidth: root.trailing === "copied" ? copiedMark.width
                                                 : root.trailing === "pill" ? pill.width
                                                 : root.trailing === "hint" ? hint.width : 0
            readonly property real tagWidth: root.fromFinderTag ? 6 + tag.width : 0
            x: icon.x + icon.width + 10
            width: Math.max(0, parent.width - x - 8 - (trailingWidth > 0 ? 20 + trailingWidth : 10))
            height: parent.height

            // When the name and the detail do not both fit, the name gives way first: the detail
            // keeps its whole width up to a share of the room (most of it for a file's short
            // type and size, a little less for a link's address, shortened in its middle).
            readonly property real room: Math.max(0, width - tagWidth - (root.detail.length > 0 ? 6 : 0))
            readonly property real detailShare: root.isLink ? 0.45 : 0.6
            readonly property real detailWidth: Math.ceil(detailMetrics.advanceWidth(root.detail))
            readonly property real detailSlot: root.detail.length === 0 ? 0
                    : Math.min(detailWidth, Math.max(room - nameText.implicitWidth, room * detailShare))

            FontMetrics {
                id: detailMetrics
                font: detailText.font
            }
            // A file's detail cut short is cut between its parts ("MD · 2 KB" → "MD"), never
            // inside a word.
            function wholeParts(text: string, width: real): string {
                const parts = text.split(" · ");
                let shown = "";
                for (const part of parts) {
                    const next = shown.length > 0 ? shown + " · " + part : part;
                    if (detailMetrics.advanceWidth(next) > width)
                        break;
                    shown = next;
                }
                return shown;
            }

            Text {
                id: nameText
                objectName: "rowName"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, texts.room - texts.detailSlot))
                text: root.name
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pointSize: Theme.pt(13)
                font.weight: Font.Medium
                color: !root.isLink && !root.fileExists ? Theme.tertiary : Theme.primary
            }
            Text {
                id: detailText
                objectName: "rowDetail"
                x: nameText.width + 6
                anchors.verticalCenter: parent.verticalCenter
                width: texts.detailSlot
                visible: text.length > 0 && width > 8
                text: root.isLink || texts.detailSlot >= texts.detailWidth
                      ? root.detail : texts.wholeParts(root.detail, texts.detailSlot)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: root.isLink ? Text.ElideMiddle : Text.ElideNone
                maximumLineCount: 1
                font.pointSize: Theme.pt(12)
                color: Theme.tertiary
            }
            Icon {
                id: tag
                objectName: "tagIcon"
                x: Math.min(nameText.width + 6
                            + (detailText.visible ? Math.min(detailText.implicitWidth, detailText.width) + 6 : 0),
                            texts.width - width)
                anchors.verticalCenter: parent.verticalCenter
                visible: root.fromFinderTag
                name: "tag"
                size: 10
                color: Theme.tertiary

                HoverHandler { id: tagHover }
                // Tooltips are made on first hover only: rows are many and popups are costly.
                Loader {
                    active: tagHover.hovered
                    sourceComponent: HoverTip {
                        text: "From file tag"
                        shown: tagHover.hovered
                    }
                }
            }
        }

        // The right end: the copied mark, the hover pill or the selection's key hint.
        Row {
            id: copiedMark
            objectName: "copiedMark"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            opacity: root.trailing === "copied" ? 1 : 0
            scale: root.trailing === "copied" ? 1 : 0.9
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
            }
            Behavior on scale {
                NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
            }

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                size: 9.5
                weight: "bold"
                color: Theme.success
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Copied"
                font.pointSize: Theme.pt(11)
                font.weight: Font.Medium
                color: Theme.success
            }
        }

        PillButton {
            id: pill
            objectName: "rowPill"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            title: root.isLink ? "Copy" : "Open"
            systemImage: root.isLink ? "copy" : ""
            opacity: root.trailing === "pill" ? 1 : 0
            visible: opacity > 0
            enabled: root.trailing === "pill"
            Behavior on opacity {
                NumberAnimation { duration: 120; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
            }
            onClicked: root.isLink ? root.bridge.copy(root.resourceId) : root.bridge.open(root.resourceId)
        }

        KeyHint {
            id: hint
            objectName: "rowHint"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "↩"
            visible: root.trailing === "hint"
        }

        Loader {
            objectName: "rowTip"
            active: root.hovering
            sourceComponent: HoverTip {
                text: root.value
                shown: root.hovering && !pill.hovering
            }
        }
    }

    // --- editor ------------------------------------------------------------------------------
    Loader {
        id: editorLoader
        width: parent.width
        active: root.editing
        visible: active
        sourceComponent: Item {
            id: editor
            implicitHeight: 8 + editorColumn.implicitHeight + 8

            function commit(): void {
                root.bridge.commitEdit(root.resourceId, nameField.text, valueField.text);
            }

            Column {
                id: editorColumn
                x: 10
                y: 8
                width: parent.width - 20
                spacing: 4

                PlainField {
                    id: nameField
                    objectName: "editName"
                    width: parent.width
                    height: 17
                    text: root.name
                    placeholder: "Name"
                    font.pointSize: Theme.pt(13)
                    font.weight: Font.Medium
                    KeyNavigation.tab: valueField
                    onAccepted: editor.commit()
                    Component.onCompleted: forceActiveFocus()
                }
                PlainField {
                    id: valueField
                    objectName: "editValue"
                    width: parent.width
                    height: 16
                    text: root.value
                    placeholder: root.isLink ? "URL" : "Path"
                    font.pointSize: Theme.pt(12)
                    color: Theme.secondary
                    KeyNavigation.backtab: nameField
                    onAccepted: editor.commit()
                }
                Text {
                    objectName: "editHint"
                    text: "↩ save · esc cancel"
                    font.pointSize: Theme.pt(10.5)
                    color: Theme.tertiary
                }
            }
        }
    }
}

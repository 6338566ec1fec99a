// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Stowly.Panel

// The drop-down list of Spaces over the top-left of the panel: switch, create, rename, delete.
// It is made afresh each time it opens, so nothing typed before carries over.
Item {
    id: root

    required property Store store
    required property PanelBridge bridge
    required property SpaceListModel spaceModel
    required property color accent

    // False while it closes: it fades out before it goes.
    property bool shown: true
    // 0 (gone) … 1 (fully shown), driven by `shown`.
    property real progress: 0

    // The fade-out after closing is over.
    signal faded()

    property bool creating: false
    property string newName: ""
    property string renamingID: ""
    property string renameText: ""
    // The id of the Space whose context menu is open.
    property string menuSpaceId: ""

    // The card stops 10 above the panel's foot; the Spaces get what the rest leaves them.
    readonly property real maxListHeight: height - 36 - 10 - 10 - 9 - 2 - newEntry.height

    Component.onCompleted: progress = Qt.binding(() => shown ? 1 : 0)
    Behavior on progress {
        NumberAnimation {
            duration: Theme.springDuration(root.shown ? 0.2 : 0.18)
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.spring
        }
    }
    // Opened again while still fading out: it starts from scratch all the same.
    onShownChanged: {
        if (shown) {
            creating = false;
            newName = "";
            renamingID = "";
            renameText = "";
            newMessage = "";
            renameMessage = "";
        }
    }

    onProgressChanged: {
        if (progress === 0 && !shown)
            faded();
    }

    function close(): void {
        store.showSelector = false;
    }

    function startRename(spaceId: string, name: string): void {
        renameMessage = "";
        renameText = name;
        renamingID = spaceId;
    }

    // Why the name in the rename or the creation field was refused; cleared by editing it.
    property string renameMessage: ""
    property string newMessage: ""

    // A name no file tag can hold keeps its field open, with the reason under it.
    function refusal(name: string): string {
        return name.indexOf(",") < 0 ? "" : store.spaceNameProblem(name);
    }

    function submitRename(): void {
        renameMessage = refusal(renameText);
        if (renameMessage.length > 0)
            return;
        bridge.renameSpace(renamingID, renameText);
        renamingID = "";
    }

    function submitNew(): void {
        newMessage = refusal(newName);
        if (newMessage.length > 0)
            return;
        bridge.addSpace(newName);
        newName = "";
        creating = false;
    }

    // The backdrop: invisible, but a click anywhere outside the list closes it. It takes the
    // pointer's hover and wheel too, so nothing under the selector reacts to a pointer over it.
    MouseArea {
        objectName: "backdrop"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        onClicked: root.close()
        onWheel: (wheel) => wheel.accepted = true
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.001)
        }
    }

    Item {
        id: card
        objectName: "selectorCard"
        x: 10
        y: 36
        width: 210
        height: column.implicitHeight + 10
        transformOrigin: Item.TopLeft
        opacity: root.progress
        scale: 0.97 + 0.03 * root.progress

        // Black at 0.3, blur 22, 9 down. The nine-patch reaches 1.5 blurs beyond the card
        // (three standard deviations) and is flat inside its borders.
        BorderImage {
            readonly property int blur: 22
            readonly property int reach: Math.floor((3 * blur + 1) / 2)
            readonly property int edge: 2 * reach + 14
            x: -reach
            y: -reach + 9
            width: parent.width + 2 * reach
            height: parent.height + 2 * reach
            source: "image://shadow/14/" + blur
            border { left: edge; top: edge; right: edge; bottom: edge }
            opacity: 0.3
        }
        SmoothRect {
            anchors.fill: parent
            radius: 14
            fillColor: Theme.regularMaterial
        }
        SmoothRect {
            anchors.fill: parent
            radius: 14
            strokeColor: Theme.border
            strokeWidth: 0.8
        }
        // Clicks and hover on the card's padding and divider reach neither the backdrop nor what
        // lies under the card.
        MouseArea {
            objectName: "cardArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }

        Column {
            id: column
            x: 5
            y: 5
            width: parent.width - 10
            spacing: 1

            // The Spaces; beyond what fits in the panel they scroll inside the card, while the
            // divider and "New Space" below stay in place.
            ListView {
                id: spaceList
                objectName: "spaceList"
                width: column.width
                height: Math.min(contentHeight, root.maxListHeight)
                spacing: 1
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                model: root.spaceModel
                Accessible.role: Accessible.List
                Accessible.name: "Spaces"

                // The Space on show is in view when the list opens and whenever it changes.
                function revealActive(): void {
                    if (root.store.activeIndex >= 0 && root.store.activeIndex < count)
                        positionViewAtIndex(root.store.activeIndex, ListView.Contain);
                }
                function reveal(index: int): void {
                    forceLayout();
                    positionViewAtIndex(index, ListView.Contain);
                }
                Component.onCompleted: revealActive()
                onCountChanged: Qt.callLater(revealActive)
                Connections {
                    target: root.store
                    function onActiveIndexChanged() { spaceList.revealActive(); }
                }

                ScrollIndicator.vertical: ScrollIndicator {
                    objectName: "spaceScrollIndicator"
                    padding: 1
                    contentItem: Rectangle {
                        implicitWidth: 3
                        radius: 1.5
                        color: Theme.border
                        opacity: spaceList.interactive ? 1 : 0
                    }
                }

                delegate: Loader {
                    id: entry
                    required property int index
                    required property string spaceId
                    required property string name
                    required property color spaceColor

                    width: ListView.view.width
                    sourceComponent: root.renamingID === spaceId ? renameField : spaceRow

                    Component {
                        id: spaceRow
                        SelectorRow {
                            id: spaceRowItem
                            objectName: "spaceRow" + entry.index
                            title: entry.name
                            hasDot: true
                            dot: entry.spaceColor
                            shortcut: entry.index < 9 ? "Ctrl+" + (entry.index + 1) : ""
                            isActive: entry.index === root.store.activeIndex
                            accent: root.accent
                            onClicked: root.bridge.switchTo(entry.index)
                            onContextMenuRequested: (x, y) => {
                                root.menuSpaceId = entry.spaceId;
                                spaceMenu.openAt(spaceRowItem, x, y);
                            }
                        }
                    }
                    Component {
                        id: renameField
                        NameField {
                            objectName: "renameField"
                            placeholder: "Space name"
                            text: root.renameText
                            message: root.renameMessage
                            // The reason under it is in view too.
                            onHeightChanged: Qt.callLater(spaceList.reveal, entry.index)
                            input.onTextEdited: {
                                root.renameText = input.text;
                                root.renameMessage = "";
                            }
                            onAccepted: root.submitRename()
                            Component.onCompleted: input.forceActiveFocus()
                        }
                    }
                }
            }

            Item {
                objectName: "selectorDivider"
                width: column.width
                height: 9
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Theme.hairline
                }
            }

            Loader {
                id: newEntry
                width: column.width
                sourceComponent: root.creating ? createField : newRow
            }
        }
    }

    Component {
        id: newRow
        SelectorRow {
            objectName: "newSpaceRow"
            title: "New Space"
            systemImage: "plus"
            isActive: false
            muted: true
            onClicked: root.creating = true
        }
    }
    Component {
        id: createField
        NameField {
            objectName: "createField"
            placeholder: "New Space"
            text: root.newName
            message: root.newMessage
            input.onTextEdited: {
                root.newName = input.text;
                root.newMessage = "";
            }
            onAccepted: root.submitNew()
            Component.onCompleted: input.forceActiveFocus()
        }
    }

    SpaceMenu {
        id: spaceMenu
        canDelete: root.spaceModel.count >= 2
        onRenameRequested: {
            for (let i = 0; i < root.spaceModel.count; ++i) {
                if (root.spaceModel.idAt(i) === root.menuSpaceId) {
                    root.startRename(root.menuSpaceId, root.spaceModel.nameAt(i));
                    return;
                }
            }
        }
        onDeleteRequested: root.bridge.deleteSpace(root.menuSpaceId)
    }
}

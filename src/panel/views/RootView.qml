// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// The whole content of the floating panel: header, pages and footer on the tinted surface, with
// the Space selector and the drop overlay above them. Takes files, links and text dropped on it.
Item {
    id: root

    required property Store store
    required property Prefs prefs
    // Offers the front browser tab when adding starts; optional.
    property BrowserTabSource browser: null
    // Whether the desktop blurs what lies behind the panel (the window finds out at each show).
    property bool blurBehind: false
    Binding {
        target: Theme
        property: "blurBehind"
        value: root.blurBehind
    }

    readonly property alias bridge: panelBridge
    readonly property alias spaceModel: spaces
    readonly property alias resultsModel: searchResults
    readonly property alias resourceMenu: resourceMenu

    // The accent follows the Space on show, cross-fading with the page slide.
    property color accent: bridge.accent
    Behavior on accent {
        ColorAnimation { duration: 280; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOut }
    }

    implicitWidth: Theme.panelWidth
    implicitHeight: Theme.panelHeight
    width: Theme.panelWidth
    height: Theme.panelHeight

    // The Menu key and Shift+F10 open the selected row's context menu, as in a desktop's lists.
    // The focused field leaves them alone, so they come up here.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)) {
            resourceMenu.keyboardRequested();
            event.accepted = true;
        }
    }

    PanelBridge {
        id: panelBridge
        store: root.store
        browser: root.browser
    }
    SpaceListModel {
        id: spaces
        store: root.store
    }
    ResourceListModel {
        id: searchResults
        store: root.store
        searchResults: true
    }

    // Files may have changed while the panel was away.
    Connections {
        target: root.Window.window
        function onVisibleChanged() {
            if (root.Window.window.visible)
                bridge.refreshFiles();
        }
    }

    // The panel's drop shadow, around its rounded outline and never under it (the surface is
    // translucent), drawn beyond the view's bounds in the window's margin; 0: none.
    property int shadowBlur: 0
    property int shadowOffset: 0
    BorderImage {
        objectName: "dropShadow"
        readonly property int reach: Math.floor((3 * root.shadowBlur + 1) / 2)
        readonly property int edge: 2 * reach + Theme.panelRadius
        visible: root.shadowBlur > 0
        x: -reach
        y: -reach + root.shadowOffset
        width: parent.width + 2 * reach
        height: parent.height + 2 * reach
        source: visible ? "image://shadow/" + Theme.panelRadius + "/" + root.shadowBlur + "/"
                          + root.shadowOffset : ""
        border { left: edge; top: edge; right: edge; bottom: edge }
        opacity: 0.4
    }

    SpaceSurface {
        objectName: "surface"
        anchors.fill: parent
        color: root.accent
        colorIntensity: bridge.activeIntensity
        windowOpacity: root.prefs ? root.prefs.windowOpacity : 1.0
        radius: Theme.panelRadius
    }

    Column {
        anchors.fill: parent

        HeaderView {
            id: header
            objectName: "header"
            width: parent.width
            store: root.store
            bridge: root.bridge
            accent: root.accent
        }
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.hairline
        }
        SpacePager {
            id: pager
            objectName: "pager"
            width: parent.width
            height: parent.height - header.height - 1 - footer.height
            store: root.store
            bridge: root.bridge
            spaceModel: root.spaceModel
            results: root.resultsModel
            menu: resourceMenu
            accent: root.accent
            scale: root.store.isDropTargeted ? 0.985 : 1
            opacity: root.store.isDropTargeted ? 0.35 : 1
            Behavior on scale {
                NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
            }
            Behavior on opacity {
                NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
            }
        }
        FooterView {
            id: footer
            objectName: "footer"
            width: parent.width
            store: root.store
            bridge: root.bridge
            spaceModel: root.spaceModel
            accent: root.accent
        }
    }

    // The selector stays loaded while it fades out.
    Loader {
        id: selectorLoader
        objectName: "selectorLoader"
        anchors.fill: parent
        // Set while the selector fades out after the Store closed it.
        property bool closing: false
        active: root.store.showSelector || closing
        enabled: root.store.showSelector

        Connections {
            target: root.store
            function onShowSelectorChanged() {
                // Closed by the reset before a show, it is simply gone.
                selectorLoader.closing = !root.store.showSelector && selectorLoader.item !== null
                                         && root.bridge.animates;
            }
        }
        sourceComponent: SpaceSelector {
            shown: root.store.showSelector
            onFaded: selectorLoader.closing = false
            store: root.store
            bridge: root.bridge
            spaceModel: root.spaceModel
            accent: root.accent
        }
    }

    DropOverlay {
        objectName: "dropOverlay"
        anchors.fill: parent
        spaceName: bridge.activeSpaceName
        accent: root.accent
        opacity: root.store.isDropTargeted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeOut }
        }
    }

    // The panel's outline.
    SmoothRect {
        objectName: "outline"
        anchors.fill: parent
        radius: Theme.panelRadius
        strokeColor: Theme.border
        strokeWidth: 1
    }

    ResourceMenu {
        id: resourceMenu
        bridge: root.bridge
        spaceModel: root.spaceModel
        onEditRequested: (resourceId) => bridge.startEditing(resourceId)
    }

    DropTarget {
        anchors.fill: parent
        store: root.store
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// One page of the pager: the search results while this is the Space on show and a search is
// typed, the Space's own list otherwise.
Item {
    id: root

    required property string spaceId
    required property bool isActive
    required property Store store
    required property PanelBridge bridge
    required property ResourceListModel results
    required property ResourceMenu menu
    required property color accent
    // False until the panel is first shown: the page stands ready without building its rows.
    property bool showsRows: true

    readonly property bool showsResults: isActive && bridge.isSearching

    ResourcesSection {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        visible: !root.showsResults
        spaceId: root.spaceId
        showsRows: root.showsRows
        store: root.store
        bridge: root.bridge
        menu: root.menu
        accent: root.accent
    }

    // Made when the search opens on this page and kept while it is open, so typing only updates
    // rows instead of building lists.
    Loader {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        active: root.isActive && (root.store.isSearchOpen || root.showsResults)
        visible: root.showsResults
        sourceComponent: SearchResults {
            store: root.store
            bridge: root.bridge
            results: root.results
            menu: root.menu
            accent: root.accent
        }
    }
}

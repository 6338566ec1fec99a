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

    readonly property bool showsResults: isActive && bridge.isSearching

    Loader {
        id: loader
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        sourceComponent: root.showsResults ? resultsView : sectionView
    }

    Component {
        id: sectionView
        ResourcesSection {
            spaceId: root.spaceId
            store: root.store
            bridge: root.bridge
            menu: root.menu
            accent: root.accent
        }
    }

    Component {
        id: resultsView
        SearchResults {
            store: root.store
            bridge: root.bridge
            results: root.results
            menu: root.menu
            accent: root.accent
        }
    }
}

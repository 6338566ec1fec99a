// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// A resource's icon in a 20 × 20 frame: the file's icon from the icon theme, or for a link the
// site's icon from the favicon service, with a globe (or an envelope for mail) until it arrives
// or when there is none. The loader asks for each icon once per run and keeps quiet on failures.
Item {
    id: root

    required property bool isLink
    required property string value
    // The file's type as icon names (the list model's "fileIcon").
    required property string fileIcon
    required property url faviconUrl
    required property bool isMail

    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    // Read again whenever an icon arrives or fails; asks for this one when nothing is known yet.
    readonly property int faviconState: isLink && faviconUrl.toString() !== ""
                                        ? (FaviconLoader.revision, FaviconLoader.request(faviconUrl))
                                        : FaviconLoader.Failed
    readonly property bool faviconShown: faviconState === FaviconLoader.Ready
                                         && favicon.status === Image.Ready

    implicitWidth: 20
    implicitHeight: 20

    Image {
        anchors.fill: parent
        visible: !root.isLink
        source: root.isLink ? "" : "image://fileicon/" + encodeURIComponent(root.fileIcon)
        sourceSize: Qt.size(Math.ceil(20 * root.pixelRatio), Math.ceil(20 * root.pixelRatio))
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    Rectangle {
        anchors.fill: parent
        visible: root.isLink && root.faviconShown
        radius: 5
        color: Qt.rgba(1, 1, 1, 0.9)

        Image {
            id: favicon
            anchors.centerIn: parent
            width: 16
            height: 16
            source: root.faviconState === FaviconLoader.Ready ? FaviconLoader.imageSource(root.faviconUrl) : ""
            sourceSize: Qt.size(Math.ceil(16 * root.pixelRatio), Math.ceil(16 * root.pixelRatio))
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.isLink && !root.faviconShown
        radius: 5
        color: Qt.rgba(1, 1, 1, 0.08)

        Icon {
            anchors.centerIn: parent
            name: root.isMail ? "envelope" : "globe"
            size: 11
            weight: "medium"
            color: Theme.secondary
        }
    }
}

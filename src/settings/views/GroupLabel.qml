// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Stowly.Panel

// The heading over a card, in capitals.
Text {
    id: root

    required property string label

    text: root.label.toUpperCase()
    textFormat: Text.PlainText
    color: Chrome.secondary
    font.pointSize: Theme.pt(10.5)
    font.weight: Font.DemiBold
    font.letterSpacing: 0.7
    leftPadding: 2
    bottomPadding: 6
    Accessible.role: Accessible.Heading
    Accessible.name: root.label
}

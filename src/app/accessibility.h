// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What Stowly adds to Qt's accessibility (the AT-SPI bridge that screen readers read).
namespace Accessibility {

// Call once the application object exists. Every item of the views then also tells a screen
// reader when it is disabled, a slider its range, and an item the actions it names in its
// `accessibleActions` property (a list of names; the item's `accessibleAction(name)` runs one).
// On Qt versions that lose the bridge's activation (see accessibility.cpp), it activates the
// bridge once the event loop runs.
void install();

} // namespace Accessibility

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <functional>

// Which Qt platform Stowly runs on where the user has not chosen one.
//
// GNOME's mutter places and stacks a native Wayland client's windows as ordinary windows: the
// panel would open at the top-left corner, be listed in Alt+Tab, sink under the next window the
// user clicks and carry Qt's own title bar. Through XWayland it gets everything a panel needs
// (position, kept above, out of the switcher, the window manager's own decorations) and Qt
// loads no EGL stack. So on GNOME's Wayland session, with an X server to reach, Stowly runs as
// an X11 client, and natively when XWayland cannot start after all (GNOME 48 starts it on the
// first X client, and a system may lack it). QT_QPA_PLATFORM, when set, always wins.
namespace PlatformChoice {

// Reads one environment variable (empty when unset).
using Environment = std::function<QByteArray(const char *name)>;

// The platform to ask Qt for in this environment, or empty to leave Qt's own choice.
QByteArray preferredPlatform(const Environment &environment);

// Whether this is GNOME's session on Wayland (XDG_CURRENT_DESKTOP names GNOME).
bool isGnomeWayland(const Environment &environment);

// Applies the choice to this process; call right before the QApplication is made. Programs that
// Stowly starts do not inherit it: the variable is taken away again once Qt has read it.
void apply();

} // namespace PlatformChoice

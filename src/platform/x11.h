// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QRegion>

#include <xcb/xcb.h>

#include <optional>

// Thin helpers over the X connection Qt already holds. Off X11 (Wayland, offscreen) every
// function answers with nothing and changes nothing, so callers need no platform checks of
// their own beyond `available()`.
namespace X11 {

bool available();
xcb_connection_t *connection();
// The root window of the default screen, and that screen's number.
xcb_window_t rootWindow();
int screenNumber();

// Interned once per name for the life of the process; XCB_ATOM_NONE on failure.
xcb_atom_t atom(const QByteArray &name);

// The root window's _NET_ACTIVE_WINDOW, or none when unset, 0, or not on X11.
std::optional<xcb_window_t> activeWindow();

// Asks the window manager to activate `window` (EWMH _NET_ACTIVE_WINDOW client message).
// `source` is 1 for an application, 2 for a pager (the user asked for it directly).
void requestActivation(xcb_window_t window, uint32_t source, xcb_timestamp_t time,
                       xcb_window_t currentActive);

// A compositing manager owns _NET_WM_CM_S<screen>: translucent windows then really blend.
bool compositorRunning();

// Whether the root window carries a property called `name`, of any type. KWin announces each
// window effect it offers (blur behind, say) by such a property named after the effect's hint.
bool rootHasProperty(const QByteArray &name);

// Sends what is buffered on the connection now, rather than with Qt's next frame.
void flush();

// Sets a property of 32-bit items on `window` (CARDINAL, ATOM or WINDOW).
void setProperty32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                   const QList<uint32_t> &values);
void deleteProperty(xcb_window_t window, xcb_atom_t property);
// Where `window` takes the pointer (its input shape): only within `region`, in window
// coordinates; an empty region restores the default (the whole window).
void setInputShape(xcb_window_t window, const QRegion &region);
// Reads a property of 32-bit items; empty when absent.
QList<uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

// The server time of the latest user input (key or button) this process has seen, or
// XCB_CURRENT_TIME when none yet. Window managers refuse focus requests with stale times, so
// activation requests carry this. `trackUserTime()` starts the watch (idempotent; the first
// caller should run early, before input arrives).
void trackUserTime();
xcb_timestamp_t userTime();

} // namespace X11

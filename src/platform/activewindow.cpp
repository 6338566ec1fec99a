// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/activewindow.h"

#include "platform/x11.h"

namespace {

// EWMH source indication for a request the user made directly (as a pager or task bar does).
constexpr uint32_t sourceUser = 2;

} // namespace

ActiveWindow::ActiveWindow()
{
    X11::trackUserTime();
}

void ActiveWindow::remember(WId own)
{
    const std::optional<xcb_window_t> active = X11::activeWindow();
    if (active && WId(*active) == own)
        return;
    m_remembered = active ? std::optional<WId>(*active) : std::nullopt;
}

bool ActiveWindow::restore(WId own)
{
    if (!m_remembered || *m_remembered == own || !X11::available())
        return false;
    X11::requestActivation(xcb_window_t(*m_remembered), sourceUser, X11::userTime(),
                           xcb_window_t(own));
    return true;
}

bool ActiveWindow::isActive(WId window)
{
    const std::optional<xcb_window_t> active = X11::activeWindow();
    return active && WId(*active) == window;
}

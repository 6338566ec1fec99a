// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWindow>

#include <optional>

// Remembers which window had the focus before Stowly took it, and hands the focus back
// afterwards (X11; on Wayland the compositor does this by itself and every call is a no-op).
class ActiveWindow {
public:
    ActiveWindow();

    // Notes the desktop's active window, unless it is `own` (showing again while shown).
    void remember(WId own);
    // Asks the window manager to activate the remembered window, as a direct user request
    // stamped with the latest input time. False when there was nothing to hand back.
    bool restore(WId own);
    // True while the desktop's active window is `window`.
    static bool isActive(WId window);

    std::optional<WId> remembered() const { return m_remembered; }

private:
    std::optional<WId> m_remembered;
};

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRegion>

// The floating panel: a frameless, always-on-top tool window of 380 × 340 with no taskbar or
// pager entry, on every virtual desktop, rounded to a radius of 22. It is translucent (with the
// background blurred where KWin offers that) where a compositor blends it, and cut to shape by a
// window mask where none does.
class PanelWindow : public QQuickWindow {
    Q_OBJECT
    // How far the panel has faded in, 0 to 1: the window's opacity as the compositor sees it.
    Q_PROPERTY(qreal fadeLevel READ fadeLevel WRITE setFadeLevel)

public:
    static constexpr int panelWidth = 380;
    static constexpr int panelHeight = 340;
    static constexpr int cornerRadius = 22;
    // The panel's drop shadow, drawn by the views in a transparent margin of the window where a
    // compositor shows it: its blur radius and how far it falls below the panel.
    static constexpr int shadowBlur = 24;
    static constexpr int shadowOffset = 8;

    PanelWindow();

    // Creates the native window if needed and renews what the window manager forgets when a
    // window is withdrawn (its state hints), then picks the rounding for the current
    // compositing state. Called right before every show.
    void prepareToShow();

    // Until the panel's views are loaded the window paints the bare surface itself.
    void setPaintsOwnSurface(bool paints);

    // The transparent margin around the panel that holds its shadow: none unless a compositor
    // runs on X11 and the views are there to draw the shadow, as found by the latest
    // prepareToShow(). The panel's views go at its top-left inside the window (the controller
    // places them), and only the panel takes the pointer.
    QMargins shadowMargins() const { return m_shadowMargins; }
    // The margin the shadow needs.
    static QMargins fullShadowMargins();
    // Where the panel (not its shadow) is on the screen, and moving it there.
    QPoint panelPosition() const;
    void setPanelPosition(const QPoint &position);

    // Whether the desktop blurs what lies behind the panel (KWin's blur effect is on), as found
    // by the latest prepareToShow(). Where nothing blurs, the views make their surface dark
    // enough to read over any background by themselves.
    bool blursBehind() const { return m_blursBehind; }

    qreal fadeLevel() const;
    // Sets the window's opacity and sends it to the X server at once: a compositor then shows
    // every step of a fade, not just the level of the next rendered frame.
    void setFadeLevel(qreal level);
    static bool canFadeWindow();

    // A rectangle of `rect` with continuous (smoothed) corners of `radius`: the outline the
    // views draw the panel with (their Theme.continuousRectPath).
    static QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);
    // That outline filling `size`, as a window shape: the pixels at least half inside it.
    static QRegion roundedMask(const QSize &size, int radius);

private:
    void applyDesktopHints();
    void setBlurBehind(bool blur);
    void setShadowMargins(const QMargins &margins);

    bool m_paintsOwnSurface = true;
    bool m_blursBehind = false;
    QMargins m_shadowMargins;
};

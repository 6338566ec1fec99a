#pragma once

#include <QQuickWindow>
#include <QRegion>

// The floating panel: a frameless, always-on-top tool window of 380 × 340 with no taskbar or
// pager entry, on every virtual desktop, rounded to a radius of 22. It is translucent (with the
// background blurred where KWin offers that) where a compositor blends it, and cut to shape by a
// window mask where none does.
class PanelWindow : public QQuickWindow {
    Q_OBJECT

public:
    static constexpr int panelWidth = 380;
    static constexpr int panelHeight = 340;
    static constexpr int cornerRadius = 22;

    PanelWindow();

    // Creates the native window if needed and renews what the window manager forgets when a
    // window is withdrawn (its state hints), then picks the rounding for the current
    // compositing state. Called right before every show.
    void prepareToShow();

    // Until the panel's views are loaded the window paints the bare surface itself.
    void setPaintsOwnSurface(bool paints);

    // A rounded rectangle filling `size`, as a window shape.
    static QRegion roundedMask(const QSize &size, int radius);

private:
    void applyDesktopHints();
    void setBlurBehind(bool blur);

    bool m_paintsOwnSurface = true;
};

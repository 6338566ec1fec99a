// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/panelwindow.h"

#include "panel/continuousrect.h"
#include "platform/x11.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QSurfaceFormat>

#include <algorithm>

namespace {

// The panel surface's base fill, shown until the views are there to draw the real one.
const QColor bareSurface = QColor::fromRgbF(0.045f, 0.055f, 0.085f, 0.7f);

} // namespace

PanelWindow::PanelWindow()
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(QStringLiteral("Stowly"));
    resize(panelWidth, panelHeight);
    setMinimumSize(QSize(panelWidth, panelHeight));
    setMaximumSize(QSize(panelWidth, panelHeight));

    // An alpha channel makes Qt pick an ARGB visual, which a compositor blends.
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setPaintsOwnSurface(true);
}

void PanelWindow::setPaintsOwnSurface(bool paints)
{
    m_paintsOwnSurface = paints;
    setColor(paints ? bareSurface : QColor(Qt::transparent));
}

void PanelWindow::prepareToShow()
{
    create();
    applyDesktopHints();
    // With a compositor the views' own rounded surface shows through the transparent corners;
    // without one the corners would be opaque, so the window itself is cut to shape. The bare
    // surface has no corners of its own and is always cut.
    // A Wayland compositor always blends; on X11 one may or may not run.
    const bool composited =
        X11::available() ? X11::compositorRunning()
                         : QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const bool drawsShadow = !m_paintsOwnSurface && composited && X11::available();
    setShadowMargins(drawsShadow ? fullShadowMargins() : QMargins());
    const QSize panelSize(panelWidth, panelHeight);
    if (!m_paintsOwnSurface && composited) {
        setMask(QRegion());
        // The shadow's margin lets the pointer through to the windows below.
        X11::setInputShape(xcb_window_t(winId()),
                           drawsShadow
                               ? roundedMask(panelSize, cornerRadius)
                                     .translated(m_shadowMargins.left(), m_shadowMargins.top())
                               : QRegion());
    } else {
        setMask(roundedMask(panelSize, cornerRadius));
        X11::setInputShape(xcb_window_t(winId()), QRegion());
    }
    setBlurBehind(composited);
    // KWin announces its blur effect by a root window property named after the hint; other
    // compositors (GNOME's, picom, xcompmgr) ignore the hint and blur nothing.
    m_blursBehind = composited && X11::available() &&
                    X11::rootHasProperty(QByteArrayLiteral("_KDE_NET_WM_BLUR_BEHIND_REGION"));
}

qreal PanelWindow::fadeLevel() const
{
    return canFadeWindow() ? opacity() : contentItem()->opacity();
}

void PanelWindow::setFadeLevel(qreal level)
{
    if (!canFadeWindow()) {
        contentItem()->setOpacity(level);
        return;
    }
    setOpacity(level);
    // Qt writes the opacity hint right away but leaves it in the connection's buffer until the
    // next frame goes out, and a fade renders no frames.
    X11::flush();
}

bool PanelWindow::canFadeWindow()
{
    // Only an X11 window's opacity can be set by the client; a Wayland compositor offers no such
    // thing (Qt warns at every attempt), so there the panel's content fades instead.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void PanelWindow::setBlurBehind(bool blur)
{
    if (!X11::available())
        return;
    // KWin blurs what lies behind this region of the window; other compositors ignore it.
    const auto window = xcb_window_t(winId());
    const xcb_atom_t property = X11::atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    if (!blur) {
        X11::deleteProperty(window, property);
        return;
    }
    const qreal scale = devicePixelRatio();
    const QRegion region =
        roundedMask(QSize(panelWidth, panelHeight) * scale, qRound(cornerRadius * scale))
            .translated(qRound(m_shadowMargins.left() * scale),
                        qRound(m_shadowMargins.top() * scale));
    QList<uint32_t> rects;
    for (const QRect &rect : region) {
        rects << uint32_t(rect.x()) << uint32_t(rect.y()) << uint32_t(rect.width())
              << uint32_t(rect.height());
    }
    X11::setProperty32(window, property, XCB_ATOM_CARDINAL, rects);
}

QMargins PanelWindow::fullShadowMargins()
{
    // The nine-patch shadow reaches 1.5 blurs beyond the shape it falls from.
    const int reach = (3 * shadowBlur + 1) / 2;
    return {reach, reach - shadowOffset, reach, reach + shadowOffset};
}

QPoint PanelWindow::panelPosition() const
{
    return position() + QPoint(m_shadowMargins.left(), m_shadowMargins.top());
}

void PanelWindow::setPanelPosition(const QPoint &position)
{
    setPosition(position - QPoint(m_shadowMargins.left(), m_shadowMargins.top()));
}

void PanelWindow::setShadowMargins(const QMargins &margins)
{
    if (margins != m_shadowMargins) {
        const QPoint panel = panelPosition();
        m_shadowMargins = margins;
        const QSize full = QSize(panelWidth, panelHeight).grownBy(margins);
        setMinimumSize(full);
        setMaximumSize(full);
        resize(full);
        setPanelPosition(panel);
    }
    if (!X11::available())
        return;
    const auto window = xcb_window_t(winId());
    // Desktops that know client-side shadows (GNOME's and KDE's window managers) place and snap
    // the panel by what is inside the margin; compositors that draw shadows of their own (picom)
    // leave this one without: it has its own.
    const xcb_atom_t extents = X11::atom("_GTK_FRAME_EXTENTS");
    const xcb_atom_t noShadow = X11::atom("_COMPTON_SHADOW");
    if (margins.isNull()) {
        X11::deleteProperty(window, extents);
        X11::deleteProperty(window, noShadow);
        return;
    }
    X11::setProperty32(window, extents, XCB_ATOM_CARDINAL,
                       {uint32_t(margins.left()), uint32_t(margins.right()),
                        uint32_t(margins.top()), uint32_t(margins.bottom())});
    X11::setProperty32(window, noShadow, XCB_ATOM_CARDINAL, {0u});
}

void PanelWindow::applyDesktopHints()
{
    if (!X11::available())
        return;
    const auto window = xcb_window_t(winId());
    // Qt merges its own states into what the property already holds when it maps the window.
    QList<uint32_t> states = X11::property32(window, X11::atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    for (const char *name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t state = X11::atom(name);
        if (!states.contains(state))
            states.append(state);
    }
    X11::setProperty32(window, X11::atom("_NET_WM_STATE"), XCB_ATOM_ATOM, states);
    // Every virtual desktop.
    X11::setProperty32(window, X11::atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, {0xFFFFFFFFu});
}

QPainterPath PanelWindow::continuousRoundedRect(const QRectF &rect, qreal radius)
{
    return ContinuousRect::path(rect, radius);
}

QRegion PanelWindow::roundedMask(const QSize &size, int radius)
{
    if (size.isEmpty())
        return {};
    // Asked for at every show, always with the same measures.
    static QSize lastSize;
    static int lastRadius = -1;
    static QRegion last;
    if (size == lastSize && radius == lastRadius)
        return last;
    // Drawn smooth and then cut at half coverage: the shape keeps every pixel the views'
    // antialiased outline mostly covers, and none that lies mostly outside it.
    QImage coverage(size, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(QPointF(0, 0), size), radius), Qt::black);
    }
    QRegion region;
    for (int y = 0; y < size.height(); ++y) {
        const uchar *line = coverage.constScanLine(y);
        int x = 0;
        while (x < size.width()) {
            while (x < size.width() && line[x] < 128)
                ++x;
            const int start = x;
            while (x < size.width() && line[x] >= 128)
                ++x;
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    lastSize = size;
    lastRadius = radius;
    last = region;
    return region;
}

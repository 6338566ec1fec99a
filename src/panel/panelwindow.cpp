// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/panelwindow.h"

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
    if (!m_paintsOwnSurface && composited)
        setMask(QRegion());
    else
        setMask(roundedMask(size(), cornerRadius));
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
    const QRegion region = roundedMask(size() * scale, qRound(cornerRadius * scale));
    QList<uint32_t> rects;
    for (const QRect &rect : region) {
        rects << uint32_t(rect.x()) << uint32_t(rect.y()) << uint32_t(rect.width())
              << uint32_t(rect.height());
    }
    X11::setProperty32(window, property, XCB_ATOM_CARDINAL, rects);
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
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0)
        return path;
    // Each corner is three cubic segments that start 1.53 radii before it, fitted to a curve of
    // continuous curvature; the same control points as the views' path.
    constexpr qreal span = 1.52866483;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2 / span);
    const qreal a = span * r, b = 1.08849323 * r, c = 0.86840689 * r, d = 0.63149399 * r;
    const qreal e = 0.07491100 * r, f = 0.37282392 * r, g = 0.16905777 * r;
    const qreal x = rect.left(), y = rect.top(), x1 = rect.right(), y1 = rect.bottom();
    path.moveTo(x + a, y);
    path.lineTo(x1 - a, y);
    path.cubicTo(x1 - b, y, x1 - c, y, x1 - d, y + e);
    path.cubicTo(x1 - f, y + g, x1 - g, y + f, x1 - e, y + d);
    path.cubicTo(x1, y + c, x1, y + b, x1, y + a);
    path.lineTo(x1, y1 - a);
    path.cubicTo(x1, y1 - b, x1, y1 - c, x1 - e, y1 - d);
    path.cubicTo(x1 - g, y1 - f, x1 - f, y1 - g, x1 - d, y1 - e);
    path.cubicTo(x1 - c, y1, x1 - b, y1, x1 - a, y1);
    path.lineTo(x + a, y1);
    path.cubicTo(x + b, y1, x + c, y1, x + d, y1 - e);
    path.cubicTo(x + f, y1 - g, x + g, y1 - f, x + e, y1 - d);
    path.cubicTo(x, y1 - c, x, y1 - b, x, y1 - a);
    path.lineTo(x, y + a);
    path.cubicTo(x, y + b, x, y + c, x + e, y + d);
    path.cubicTo(x + g, y + f, x + f, y + g, x + d, y + e);
    path.cubicTo(x + c, y, x + b, y, x + a, y);
    path.closeSubpath();
    return path;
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

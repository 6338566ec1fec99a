#include "panel/panelwindow.h"

#include "platform/x11.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QSurfaceFormat>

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

QRegion PanelWindow::roundedMask(const QSize &size, int radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

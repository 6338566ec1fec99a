// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/browsertabsuggestion.h"

#include "platform/x11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A text property of `window` (any 8-bit type), or nothing when it is unset.
std::optional<QByteArray> textProperty(xcb_window_t window, xcb_atom_t property)
{
    xcb_connection_t *c = X11::connection();
    if (!c || property == XCB_ATOM_NONE)
        return std::nullopt;
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr),
        &std::free);
    if (!r || r->format != 8 || r->type == XCB_ATOM_NONE)
        return std::nullopt;
    return QByteArray(static_cast<const char *>(xcb_get_property_value(r.get())),
                      xcb_get_property_value_length(r.get()));
}

std::optional<QString> windowTitle(xcb_window_t window)
{
    if (const std::optional<QByteArray> name = textProperty(window, X11::atom("_NET_WM_NAME")))
        return QString::fromUtf8(*name);
    if (const std::optional<QByteArray> name = textProperty(window, XCB_ATOM_WM_NAME))
        return QString::fromLatin1(*name);
    return std::nullopt;
}

// Where `window` is now: its state, its rectangle on the root window, and that rectangle with the
// frame the window manager put around it.
WindowPlace placeOf(xcb_window_t window)
{
    using State = WindowPlace::State;
    WindowPlace place;
    xcb_connection_t *c = X11::connection();
    if (!c)
        return place;
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, window);
    const xcb_translate_coordinates_cookie_t originCookie =
        xcb_translate_coordinates(c, window, X11::rootWindow(), 0, 0);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr),
                                             &std::free);
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, originCookie, nullptr), &std::free);
    if (!geometry || !origin)
        return place;
    const QList<uint32_t> state =
        X11::property32(window, X11::atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    const auto has = [&](const char *name) { return state.contains(X11::atom(name)); };
    if (has("_NET_WM_STATE_FULLSCREEN"))
        place.state = State::fullscreen;
    else if (has("_NET_WM_STATE_HIDDEN"))
        place.state = State::minimized;
    else if (has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ"))
        place.state = State::maximized;
    else
        place.state = State::normal;
    place.bounds = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    place.frame = place.bounds;
    const QList<uint32_t> extents =
        X11::property32(window, X11::atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() == 4) // left, right, top, bottom
        place.frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    return place;
}

// The other windows the window manager lists for process `pid`.
QList<xcb_window_t> otherWindows(xcb_window_t window, qint64 pid)
{
    QList<xcb_window_t> found;
    if (pid <= 0)
        return found;
    const QList<uint32_t> clients =
        X11::property32(X11::rootWindow(), X11::atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    for (const uint32_t client : clients) {
        if (client == window)
            continue;
        const QList<uint32_t> owner =
            X11::property32(client, X11::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (!owner.isEmpty() && qint64(owner.first()) == pid)
            found.append(client);
    }
    return found;
}

// Hands each change of the root window's _NET_ACTIVE_WINDOW to the suggestion, after the event
// has been dispatched (the window's properties are read then, not inside the filter).
class ActiveWindowFilter : public QAbstractNativeEventFilter {
public:
    explicit ActiveWindowFilter(BrowserTabSuggestion *owner) : m_owner(owner) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window != X11::rootWindow() || notify->atom != X11::atom("_NET_ACTIVE_WINDOW"))
            return false;
        QTimer::singleShot(0, m_owner, [owner = m_owner] {
            if (owner) {
                if (const std::optional<xcb_window_t> active = X11::activeWindow())
                    owner->remember(*active);
            }
        });
        return false;
    }

private:
    QPointer<BrowserTabSuggestion> m_owner;
};

} // namespace

BrowserTabSuggestion::BrowserTabSuggestion(QObject *parent) : QObject(parent)
{
    xcb_connection_t *c = X11::connection();
    if (!c)
        return;
    m_x11 = true;
    // Property changes of the root window, added to whatever this client already selects there.
    const xcb_window_t root = X11::rootWindow();
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr),
        &std::free);
    const uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_filter = std::make_unique<ActiveWindowFilter>(this);
    QCoreApplication::instance()->installNativeEventFilter(m_filter.get());
    // A browser already in front at launch counts.
    if (const std::optional<xcb_window_t> active = X11::activeWindow())
        remember(*active);
}

BrowserTabSuggestion::~BrowserTabSuggestion()
{
    if (m_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter.get());
}

void BrowserTabSuggestion::remember(quint32 window)
{
    const std::optional<QByteArray> wmClass = textProperty(window, XCB_ATOM_WM_CLASS);
    if (!wmClass)
        return;
    // Instance and class name, each NUL-terminated; either may name the browser.
    const QList<QByteArray> names = wmClass->split('\0');
    std::optional<BrowserFamily> family;
    QString name;
    for (const QByteArray &candidate : names) {
        const QString text = QString::fromLatin1(candidate).toLower();
        if ((family = BrowserTabReader::familyOf(text))) {
            name = text;
            break;
        }
    }
    if (!family)
        return;
    const QList<uint32_t> pid =
        X11::property32(window, X11::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    Seen seen;
    seen.window = window;
    seen.browser.family = *family;
    seen.browser.name = name;
    seen.browser.pid = pid.isEmpty() ? 0 : qint64(pid.first());
    seen.browser.processStart = BrowserTabReader::processStart(seen.browser.pid).value_or(0);
    // The same window again keeps the time it first came forward.
    seen.browser.frontSince = m_last && m_last->window == window
                                  ? m_last->browser.frontSince
                                  : QDateTime::currentMSecsSinceEpoch() * 1000000;
    m_last = seen;
}

std::optional<QString> BrowserTabSuggestion::currentURL()
{
    // Without the active window's class and title (Wayland) nothing tells which page is on
    // show, or whether it is a private one: no guess is offered.
    if (!m_x11 || !m_last || m_last->browser.processStart == 0)
        return std::nullopt;
    // The window as it is now: the user may have switched tabs since it came forward. A
    // window closed since shows nothing any more.
    FrontWindow front;
    const std::optional<QString> title = windowTitle(m_last->window);
    if (!title)
        return std::nullopt;
    front.title = *title;
    front.place = placeOf(m_last->window);
    for (const xcb_window_t other : otherWindows(m_last->window, m_last->browser.pid))
        front.others.append({windowTitle(other).value_or(QString()), placeOf(other)});
    return m_reader.currentURL(m_last->browser, front);
}

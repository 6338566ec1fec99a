// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>

#include <cstdlib>
#include <memory>

namespace X11 {

namespace {

// Talks to the X server over the xcb connection that Qt holds: window properties, input shapes,
// activation and the time of the last user input. Without that connection, as outside X11, calls
// end in a neutral result: none, false, an empty list or nothing done. Queries wait for the
// server's reply, while changes are flushed right after they are queued. The atom cache is a plain
// static without a lock, so calls belong on one thread.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Takes ownership of a reply, which xcb leaves to the caller to free. A failed request gives an
// empty pointer, so callers test it before use.
template <typename T> Reply<T> reply(T *raw)
{
    return Reply<T>(raw, &std::free);
}

// Notes the server time of the latest key or button event on its way to Qt. It returns false for
// every event, so nothing is withheld from the application.
class UserTimeFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events another client sent with SendEvent. With it masked off they
        // count like the server's own: 0x82 becomes 2, a key press.
        switch (event->response_type & ~0x80) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            time = reinterpret_cast<const xcb_key_press_event_t *>(event)->time;
            break;
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            time = reinterpret_cast<const xcb_button_press_event_t *>(event)->time;
            break;
        default:
            break;
        }
        return false;
    }

    xcb_timestamp_t time = XCB_CURRENT_TIME;
};

// Installs the filter at the first call that finds an X11 connection; before that it returns null
// and a later call tries again. Input from before the installation is not seen, so trackUserTime()
// exists to install it early.
UserTimeFilter *userTimeFilter()
{
    static UserTimeFilter *filter = nullptr;
    if (!filter && available()) {
        filter = new UserTimeFilter; // lives as long as the process, like the connection
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
    return filter;
}

} // namespace

bool available()
{
    return connection() != nullptr;
}

xcb_connection_t *connection()
{
    if (!qGuiApp)
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

int screenNumber()
{
    // Worked out once from DISPLAY: ":0.1" gives screen 1, ":0" gives 0, and so does a name that
    // cannot be parsed. host starts as null so that free() can run in either case.
    static const int number = [] {
        const QByteArray name = qgetenv("DISPLAY");
        char *host = nullptr;
        int display = 0;
        int screen = 0;
        const bool parsed =
            !name.isEmpty() && xcb_parse_display(name.constData(), &host, &display, &screen);
        std::free(host);
        return parsed ? screen : 0;
    }();
    return number;
}

xcb_window_t rootWindow()
{
    xcb_connection_t *c = connection();
    if (!c)
        return XCB_WINDOW_NONE;
    // The setup data lists the screens in order, so they are counted off up to the wanted number.
    // A number past the last screen ends in XCB_WINDOW_NONE.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber())
            return it.data->root;
    }
    return XCB_WINDOW_NONE;
}

xcb_atom_t atom(const QByteArray &name)
{
    // An atom keeps its value as long as the server runs, so a name costs one roundtrip. Failures
    // are not stored and are asked again next time.
    static QHash<QByteArray, xcb_atom_t> cache;
    if (const auto found = cache.constFind(name); found != cache.cend())
        return *found;
    xcb_connection_t *c = connection();
    if (!c)
        return XCB_ATOM_NONE;
    auto r = reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!r)
        return XCB_ATOM_NONE;
    cache.insert(name, r->atom);
    return r->atom;
}

QList<uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    QList<uint32_t> values;
    xcb_connection_t *c = connection();
    if (!c || window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return values;
    auto r = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    // A missing property answers with format 0, and one of another type without its data, so both
    // give an empty list. The type has to be a concrete one: XCB_ATOM_ANY would never equal the
    // type in the reply.
    if (!r || r->format != 32 || r->type != type)
        return values;
    const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
    const int count = xcb_get_property_value_length(r.get()) / 4;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

void setProperty32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                   const QList<uint32_t> &values)
{
    xcb_connection_t *c = connection();
    if (!c || window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        uint32_t(values.size()), values.constData());
    xcb_flush(c);
}

void setInputShape(xcb_window_t window, const QRegion &region)
{
    xcb_connection_t *c = connection();
    if (!c || window == XCB_WINDOW_NONE)
        return;
    // An empty region does not make the window ignore input. Setting no pixmap as the mask removes
    // the input shape, and the whole window takes input again; an empty list of rectangles would
    // instead let all input pass through.
    if (region.isEmpty()) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_PIXMAP_NONE);
    } else {
        QList<xcb_rectangle_t> rects;
        rects.reserve(region.rectCount());
        for (const QRect &r : region) {
            rects.append(
                {int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
        }
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             window, 0, 0, uint32_t(rects.size()), rects.constData());
    }
    xcb_flush(c);
}

void deleteProperty(xcb_window_t window, xcb_atom_t property)
{
    xcb_connection_t *c = connection();
    if (!c || window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return;
    xcb_delete_property(c, window, property);
    xcb_flush(c);
}

std::optional<xcb_window_t> activeWindow()
{
    const QList<uint32_t> values =
        property32(rootWindow(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // A window manager may keep the property and store a zero window while nothing is active, so
    // that counts as no window too.
    if (values.isEmpty() || values.first() == XCB_WINDOW_NONE)
        return std::nullopt;
    return values.first();
}

void requestActivation(xcb_window_t window, uint32_t source, xcb_timestamp_t time,
                       xcb_window_t currentActive)
{
    xcb_connection_t *c = connection();
    if (!c || window == XCB_WINDOW_NONE)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = source;
    event.data.data32[1] = time;
    event.data.data32[2] = currentActive;
    // The message goes to the root window with the substructure masks, as that is where the window
    // manager listens; event.window still names the window to activate.
    xcb_send_event(c, 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

bool compositorRunning()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    // A compositing manager owns one selection for its screen, such as _NET_WM_CM_S0 for screen 0,
    // so an owner means that one is running.
    const xcb_atom_t selection = atom("_NET_WM_CM_S" + QByteArray::number(screenNumber()));
    if (selection == XCB_ATOM_NONE)
        return false;
    auto r =
        reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return r && r->owner != XCB_WINDOW_NONE;
}

bool rootHasProperty(const QByteArray &name)
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    // Looked up without creating the atom: an atom nobody made names no property.
    auto known = reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr));
    if (!known || known->atom == XCB_ATOM_NONE)
        return false;
    // Asks for no data at all, since the type alone tells: it is none only when the property is
    // missing. A property of any type counts, even an empty one.
    auto r = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootWindow(), known->atom, XCB_ATOM_ANY, 0, 0), nullptr));
    return r && r->type != XCB_ATOM_NONE;
}

void flush()
{
    if (xcb_connection_t *c = connection())
        xcb_flush(c);
}

void trackUserTime()
{
    userTimeFilter();
}

// Also installs the filter when nothing has done so yet. Until a key or button event passes
// through it, the answer is XCB_CURRENT_TIME.
xcb_timestamp_t userTime()
{
    const UserTimeFilter *filter = userTimeFilter();
    return filter ? filter->time : XCB_CURRENT_TIME;
}

} // namespace X11

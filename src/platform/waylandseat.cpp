// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waylandseat.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstring>
#include <wayland-client.h>

namespace {

// Learns what the Wayland compositor offers from the registry's announcements, over connections
// separate from Qt's. One roundtrip after adding a listener brings in everything that exists
// already. The decoration query ends with that answer. The seat watch stays connected when no seat
// was announced, dispatches whenever its socket becomes readable, and closes the connection before
// it emits appeared().
void onGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    static_cast<WaylandSeat *>(data)->globalAdded(interface);
}

void onGlobalRemove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

void onDecorationGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        *static_cast<bool *>(data) = true;
}

} // namespace

bool Wayland::compositorDecoratesWindows()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool decorates = false;
    static const wl_registry_listener listener = {onDecorationGlobal, onGlobalRemove};
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &decorates);
    if (wl_display_roundtrip(display) < 0)
        decorates = false;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return decorates;
}

WaylandSeat::WaylandSeat(QObject *parent) : QObject(parent)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    m_display = wl_display_connect(nullptr);
    if (!m_display)
        return;
    // The member starts out true, so the early returns above hold nothing back. From here on only
    // globalAdded() or a failed roundtrip makes it true again.
    m_available = false;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    if (wl_display_roundtrip(m_display) < 0) {
        m_available = true;
        disconnectDisplay();
        return;
    }
    if (m_available) {
        disconnectDisplay();
        return;
    }
    // No seat yet: listen for one as long as it takes.
    m_notifier =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &WaylandSeat::dispatch);
    wl_display_flush(m_display);
}

WaylandSeat::~WaylandSeat()
{
    disconnectDisplay();
}

void WaylandSeat::globalAdded(const char *interface)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0)
        m_available = true;
}

void WaylandSeat::dispatch()
{
    if (!m_display)
        return;
    // This blocks when there is nothing to read, so it is left to the notifier to call. It may run
    // globalAdded(), which is why m_available is looked at only afterwards.
    if (wl_display_dispatch(m_display) < 0) {
        // The compositor went away; Qt's own connection ends the application.
        m_notifier.reset();
        return;
    }
    wl_display_flush(m_display);
    if (!m_available)
        return;
    // Stops further socket events from entering here and queuing a second appeared() before the
    // queued call runs.
    m_notifier.reset();
    // Leave the dispatch before anyone builds windows on the news.
    QMetaObject::invokeMethod(
        this,
        [this] {
            disconnectDisplay();
            Q_EMIT appeared();
        },
        Qt::QueuedConnection);
}

void WaylandSeat::disconnectDisplay()
{
    // The notifier goes first because it watches the descriptor that disconnecting closes, and the
    // registry belongs to the display, so it goes before it. The cleared pointers let the
    // destructor call this again.
    m_notifier.reset();
    if (m_registry) {
        wl_registry_destroy(m_registry);
        m_registry = nullptr;
    }
    if (m_display) {
        wl_display_disconnect(m_display);
        m_display = nullptr;
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

struct wl_display;
struct wl_registry;
class QSocketNotifier;

namespace Wayland {
// Whether the Wayland compositor of this session (WAYLAND_DISPLAY) decorates windows itself
// (xdg-decoration). False without one, or when it cannot be asked.
bool compositorDecoratesWindows();
} // namespace Wayland

// Watches whether the Wayland compositor offers a seat (the keyboard and pointer of a user).
// Qt's Wayland client (6.4) crashes creating a text field while there is none: its input
// context asks the missing input device for the text direction. Text fields wait for a seat.
// Uses a connection of its own, kept only until the first seat shows up.
class WaylandSeat : public QObject {
    Q_OBJECT

public:
    explicit WaylandSeat(QObject *parent = nullptr);
    ~WaylandSeat() override;

    // True when a seat exists, or when this is no Wayland session (or the watch could not be
    // set up: then Qt has its own trouble and nothing is held back).
    bool available() const { return m_available; }

    // For the registry listener.
    void globalAdded(const char *interface);

Q_SIGNALS:
    // The first seat appeared; available() is true from now on.
    void appeared();

private:
    void dispatch();
    void disconnectDisplay();

    bool m_available = true;
    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

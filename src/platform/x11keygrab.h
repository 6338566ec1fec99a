// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

#include <xcb/xcb.h>

#include <functional>

// One global key combination grabbed on the X root window. The grab is made once for every
// combination of the lock modifiers (Num Lock, Caps Lock, Scroll Lock), so the key works
// whatever lock is on; grabs are renewed when the keyboard mapping changes. Presses are seen
// through a native event filter that never swallows an event.
class X11KeyGrab : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // `onPress` runs inside event dispatch on the main thread, once per physical press.
    explicit X11KeyGrab(std::function<void()> onPress);
    ~X11KeyGrab() override;

    // Grabs `keycode` (an X key code) with the core modifier mask `modifiers`, replacing any
    // earlier grab. Returns 0, or the X error code of the first refused variant (BadAccess, 10,
    // when another client holds the combination); then nothing stays grabbed.
    int grab(xcb_keycode_t keycode, uint16_t modifiers);
    void release();
    bool isGrabbed() const { return m_grabbed; }

    // The masks of the lock modifiers as the current modifier map has them.
    static QList<uint16_t> lockMasks();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // The grab was made again after a keyboard mapping change; `status` as for grab().
    void renewed(int status);

private:
    static QList<uint16_t> variantsFor(uint16_t modifiers, const QList<uint16_t> &locks);
    // Grabs `variants` of the key and lets go of those held before that are not among them.
    int grabVariants(const QList<uint16_t> &variants);
    void ungrabVariants();
    void scheduleRenewal();

    std::function<void()> m_onPress;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    uint8_t m_xkbEventBase = 0; // 0 when the server has no XKB
    xcb_keycode_t m_keycode = 0;
    uint16_t m_modifiers = 0;
    QList<uint16_t> m_locks;
    QList<uint16_t> m_grabbedVariants;
    bool m_grabbed = false;
    bool m_keyDown = false;
    xcb_timestamp_t m_lastPress = 0;
    xcb_timestamp_t m_lastRelease = 0;
    bool m_renewalPending = false;
};

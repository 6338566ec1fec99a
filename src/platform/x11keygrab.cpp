// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11keygrab.h"

#include "platform/x11.h"

#include <QCoreApplication>
#include <QTimer>

#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr xcb_keysym_t keysymNumLock = 0xff7f;
constexpr xcb_keysym_t keysymScrollLock = 0xff14;
// XKB event kinds (the byte after the response type) that mean the keyboard map changed.
constexpr uint8_t xkbNewKeyboardNotify = 0;
constexpr uint8_t xkbMapNotify = 1;
// What the server would answer for a key code it cannot have.
constexpr int badValue = 2;
// Longer than any keyboard's delay before it starts repeating (X's default is 660 ms).
constexpr xcb_timestamp_t maxRepeatGapMs = 2000;

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;

// The modifier mask a key with `keysym` sets, or 0 when no modifier carries it.
uint16_t maskOf(xcb_connection_t *c, const xcb_get_modifier_mapping_reply_t *map,
                xcb_key_symbols_t *symbols, xcb_keysym_t keysym)
{
    Owned<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    if (!codes)
        return 0;
    const xcb_keycode_t *modKeys = xcb_get_modifier_mapping_keycodes(map);
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t key = modKeys[modifier * perModifier + i];
            if (key == 0)
                continue;
            for (const xcb_keycode_t *code = codes.get(); *code != XCB_NO_SYMBOL; ++code) {
                if (*code == key)
                    return uint16_t(1u << modifier);
            }
        }
    }
    Q_UNUSED(c);
    return 0;
}

} // namespace

X11KeyGrab::X11KeyGrab(std::function<void()> onPress)
    : m_onPress(std::move(onPress)), m_connection(X11::connection()), m_root(X11::rootWindow())
{
    if (!m_connection)
        return;
    const QByteArray xkb = "XKEYBOARD";
    Owned<xcb_query_extension_reply_t> extension(xcb_query_extension_reply(
        m_connection, xcb_query_extension(m_connection, uint16_t(xkb.size()), xkb.constData()),
        nullptr));
    if (extension && extension->present)
        m_xkbEventBase = extension->first_event;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyGrab::~X11KeyGrab()
{
    release();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

QList<uint16_t> X11KeyGrab::lockMasks()
{
    QList<uint16_t> masks{XCB_MOD_MASK_LOCK};
    xcb_connection_t *c = X11::connection();
    if (!c)
        return masks;
    Owned<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    if (map && symbols) {
        for (const xcb_keysym_t keysym : {keysymNumLock, keysymScrollLock}) {
            const uint16_t mask = maskOf(c, map.get(), symbols, keysym);
            if (mask && !masks.contains(mask))
                masks.append(mask);
        }
    }
    if (symbols)
        xcb_key_symbols_free(symbols);
    return masks;
}

int X11KeyGrab::grab(xcb_keycode_t keycode, uint16_t modifiers)
{
    release();
    if (!m_connection)
        return badValue;
    if (keycode < 8)
        return badValue;
    m_keycode = keycode;
    m_modifiers = modifiers;
    m_locks = lockMasks();
    const int status = grabVariants(variantsFor(m_modifiers, m_locks));
    m_grabbed = status == 0;
    return status;
}

QList<uint16_t> X11KeyGrab::variantsFor(uint16_t modifiers, const QList<uint16_t> &locks)
{
    // Every subset of the lock masks, added to the wanted modifiers.
    QList<uint16_t> variants;
    for (uint32_t subset = 0; subset < (1u << locks.size()); ++subset) {
        uint16_t variant = modifiers;
        for (int i = 0; i < locks.size(); ++i) {
            if (subset & (1u << i))
                variant |= locks.at(i);
        }
        if (!variants.contains(variant))
            variants.append(variant);
    }
    return variants;
}

int X11KeyGrab::grabVariants(const QList<uint16_t> &variants)
{
    QList<xcb_void_cookie_t> cookies;
    for (const uint16_t variant : variants) {
        // owner_events off: the press is reported on the root even when one of Stowly's own
        // windows has the focus, so the panel's key handling never sees the toggle key.
        cookies.append(xcb_grab_key_checked(m_connection, 0, m_root, variant, m_keycode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    int status = 0;
    for (const xcb_void_cookie_t cookie : cookies) {
        Owned<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        if (error && status == 0)
            status = error->error_code;
    }
    // Grabbing again what this client holds replaces the grab, so the old variants stay in
    // force until the new ones are: a renewal leaves no moment without the key.
    for (const uint16_t variant : std::as_const(m_grabbedVariants)) {
        if (status != 0 || !variants.contains(variant))
            xcb_ungrab_key(m_connection, m_keycode, m_root, variant);
    }
    m_grabbedVariants = variants;
    if (status != 0)
        ungrabVariants(); // all or nothing
    xcb_flush(m_connection);
    return status;
}

void X11KeyGrab::ungrabVariants()
{
    if (!m_connection)
        return;
    // Releasing a combination this client does not hold does nothing, so every variant can go.
    for (const uint16_t variant : std::as_const(m_grabbedVariants))
        xcb_ungrab_key(m_connection, m_keycode, m_root, variant);
    m_grabbedVariants.clear();
    xcb_flush(m_connection);
}

void X11KeyGrab::release()
{
    ungrabVariants();
    m_grabbed = false;
    m_keyDown = false;
}

void X11KeyGrab::scheduleRenewal()
{
    if (!m_grabbed || m_renewalPending)
        return;
    // A new keymap arrives as a burst of events; renew once after the burst. The server sends
    // one also when key events start coming from another device (a second keyboard, or XTEST
    // as xdotool and key daemons use it), with nothing changed: then the grab stays as it is.
    m_renewalPending = true;
    QTimer::singleShot(0, this, [this] {
        m_renewalPending = false;
        if (!m_grabbed)
            return;
        const QList<uint16_t> locks = lockMasks();
        if (locks == m_locks)
            return;
        m_locks = locks;
        const int status = grabVariants(variantsFor(m_modifiers, m_locks));
        m_grabbed = status == 0;
        Q_EMIT renewed(status);
    });
}

bool X11KeyGrab::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & ~0x80;
    switch (type) {
    case XCB_KEY_PRESS: {
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
        constexpr uint16_t bound =
            XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
        if (!m_grabbed || key->event != m_root || key->detail != m_keycode ||
            (key->state & bound) != (m_modifiers & bound))
            break;
        // Held keys repeat: either as presses without releases, or as release and press pairs
        // with one time stamp. Only a real press counts. A release that never reached this
        // client (a grab ended early) must not swallow the next real press: a repeat follows
        // the press before it within the repeat delay, a new press comes later.
        const bool repeat =
            (m_keyDown && xcb_timestamp_t(key->time - m_lastPress) < maxRepeatGapMs) ||
            key->time == m_lastRelease;
        m_keyDown = true;
        m_lastPress = key->time;
        if (!repeat && m_onPress)
            m_onPress();
        break;
    }
    case XCB_KEY_RELEASE: {
        const auto *key = reinterpret_cast<const xcb_key_release_event_t *>(event);
        if (key->detail == m_keycode) {
            m_keyDown = false;
            m_lastRelease = key->time;
        }
        break;
    }
    case XCB_MAPPING_NOTIFY: {
        const auto *mapping = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
        if (mapping->request != XCB_MAPPING_POINTER)
            scheduleRenewal();
        break;
    }
    default:
        if (m_xkbEventBase != 0 && type == m_xkbEventBase) {
            const uint8_t xkbType = reinterpret_cast<const uint8_t *>(event)[1];
            if (xkbType == xkbNewKeyboardNotify || xkbType == xkbMapNotify)
                scheduleRenewal();
        }
        break;
    }
    return false;
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prefs/shortcut.h"

#include <QObject>

#include <functional>
#include <memory>

class PortalShortcut;
class X11KeyGrab;

// The one system-wide key combination that summons the panel. On X11 it is a key grab on the
// root window; on Wayland the desktop portal's global shortcuts, where the desktop offers them.
// Elsewhere there is none, and the desktop's own shortcut settings can run `stowly toggle`. An
// X11 client of XWayland uses the portal too: the X server sees no key pressed in a Wayland
// window, so a grab there would be taken and never fire.
// Creation never fails; a refused registration is logged and leaves no combination active.
class HotKey : public QObject {
    Q_OBJECT

public:
    // What registerShortcut() answers when this desktop has no way to register a key at all.
    static constexpr int unsupported = -1;

    explicit HotKey(const Shortcut &shortcut, QObject *parent = nullptr);
    ~HotKey() override;

    // Replaces the current registration by one for `shortcut` (the old one is released first,
    // so after a failure none is active). Returns 0 on success, else the platform's status: the
    // X error code (BadAccess, 10, when another client holds the combination). With the portal
    // the answer comes later; 0 then means the request was sent.
    int registerShortcut(const Shortcut &shortcut);
    bool isRegistered() const;
    const Shortcut &shortcut() const { return m_shortcut; }
    // How the latest attempt went: 0 registered (or, with the portal, asked for), else the status
    // registerShortcut() answered or a later renewal or portal reply reported.
    int status() const { return m_status; }
    // How this desktop takes the combination: a key grab on the X server, the desktop portal's
    // global shortcuts, or no way at all (the desktop's own shortcut settings must run
    // `stowly toggle`).
    enum class Way { x11Grab, portal, none };
    Way way() const { return m_way; }
    // Lets go of the combination until the next registerShortcut(), so that its key presses
    // reach Stowly's own windows (while a shortcut is being recorded).
    void release();
    // Binds the current shortcut afresh through the portal, also when it is bound already (the
    // desktop's grab of it may have failed, and now would not); a no-op for the X11 grab.
    void rebind();

    // The press callback shared by the whole application; run on the main thread after the
    // event dispatch that saw the press has returned. Pressing with no handler does nothing.
    static void setHandler(std::function<void()> handler);

    // The X key code and core modifier mask a binding grabs; nothing for a key without an X
    // key code.
    struct X11Combination {
        quint32 keycode;
        quint16 modifiers;
    };
    static std::optional<X11Combination> x11Combination(const Shortcut &shortcut);

Q_SIGNALS:
    // status() was set by an attempt to register (also to the same value).
    void statusChanged();

private:
    void pressed();
    void setStatus(int status);
    void logFailure(int status);

    Shortcut m_shortcut;
    int m_status = 0;
    Way m_way = Way::none;
    std::unique_ptr<X11KeyGrab> m_grab;
    std::unique_ptr<PortalShortcut> m_portal;
};

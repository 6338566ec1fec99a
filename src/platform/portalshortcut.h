// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prefs/shortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <functional>

// The toggle binding as a global shortcut of the desktop portal (Wayland), when the portal
// offers the GlobalShortcuts interface. Everything is asynchronous: the portal may ask the
// user to confirm the binding. Give it a bus connection of its own: the portal learns Stowly's
// application id on it before any other call (Qt's own portal calls use the shared one).
class PortalShortcut : public QObject {
    Q_OBJECT

public:
    explicit PortalShortcut(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalShortcut() override;

    // Binds `shortcut` as the preferred trigger in a fresh session (a portal binds a session's
    // shortcuts only once). Binding the trigger already bound again does nothing, so a change
    // of other bindings does not ask the user again.
    // `again`: also when that trigger is bound already, in a fresh session.
    void bind(const Shortcut &shortcut, bool again = false);
    bool isBound() const { return m_bound; }
    // The portal knows Stowly by its application id (io.stowly.Stowly): it took the
    // registration. Known once the first binding has been asked for.
    bool isRegistered() const { return m_registered; }
    // Why the portal refused Stowly's application id (empty when it took it, or has no
    // registry): GNOME's portal then binds nothing.
    QString registrationError() const { return m_registrationError; }

    // The trigger in the form of the XDG shortcuts convention ("ALT+space", "CTRL+SHIFT+r"),
    // or empty when the key has no keysym name known here.
    static QString trigger(const Shortcut &shortcut);

Q_SIGNALS:
    void activated();
    // The portal refused the binding (its response code: 1 cancelled, 2 other).
    void failed(int response);
    // The desktop has no GlobalShortcuts portal.
    void unavailable();

private Q_SLOTS:
    void onResponse(const QDBusMessage &message);
    void onActivated(const QDBusMessage &message);

private:
    enum class Step { none, checking, creating, listing, binding };

    void checkAvailable();
    void askVersion();
    void startBinding();
    void createSession();
    void listInSession();
    void bindInSession();
    void closeSession();
    // Listens for the Response of the request that a call with the returned handle token
    // creates, before making the call, so the answer cannot slip past.
    QString listenForResponse();
    void stopListening();
    // Follows the request's real path when the portal answered with another one.
    void watchRequestReply(const QDBusPendingCall &call);

    void respond(uint response, const QVariantMap &results);
    // The session has Stowly's shortcut already (given with the session, or kept by the
    // desktop from an earlier run): it counts as bound without asking the user again.
    void keepBinding();
    void finishStep();

    QDBusConnection m_bus;
    Shortcut m_wanted;
    bool m_wantsBinding = false;
    // The trigger of the binding in flight, and of the one the portal confirmed.
    QString m_inFlightTrigger;
    QString m_boundTrigger;
    QString m_session;
    QString m_requestPath;
    Step m_step = Step::none;
    bool m_checked = false;
    bool m_available = false;
    bool m_bound = false;
    bool m_registered = false;
    // Until the first binding settles, a session's shortcuts are looked at before binding: a
    // desktop that keeps them across runs (KDE) has them in the session already.
    bool m_firstBinding = true;
    QString m_registrationError;
    int m_tokens = 0;
};

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/instanceprotocol.h"

#include <QDBusContext>
#include <QObject>

// What the running Stowly offers other processes of the session on D-Bus (instanceprotocol.h):
// a second `stowly` calls Show, `stowly toggle` calls Toggle, `stowly settings` calls Settings,
// `stowly --autostart` calls Start.
// The forms with `notAfter` are what Stowly's own command line sends; a request found after that
// time is refused and not carried out, since its caller has given up and said so. The shorter
// forms serve scripts (`dbus-send`, `gdbus call`) and callers from before deadlines. A Stowly on
// its way out answers every request with the error `quittingError`, so the caller waits and takes
// over.
class InstanceService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.stowly.Stowly")

public:
    static constexpr const char *busName = InstanceProtocol::busName;
    static constexpr const char *objectPath = InstanceProtocol::objectPath;
    static constexpr const char *interfaceName = InstanceProtocol::interfaceName;

    explicit InstanceService(QObject *parent = nullptr);

    // From now on requests are refused: this process is ending.
    void setQuitting() { m_quitting = true; }

public Q_SLOTS:
    Q_SCRIPTABLE void Show();
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void Settings();
    Q_SCRIPTABLE void Show(const QString &activationToken);
    Q_SCRIPTABLE void Toggle(const QString &activationToken);
    Q_SCRIPTABLE void Show(const QString &activationToken, qulonglong notAfter);
    Q_SCRIPTABLE void Toggle(const QString &activationToken, qulonglong notAfter);
    Q_SCRIPTABLE void Settings(qulonglong notAfter);
    // A quiet start found this Stowly running: nothing to do but answer (or refuse while
    // quitting, so that the caller takes over).
    Q_SCRIPTABLE void Start();
    Q_SCRIPTABLE void Start(qulonglong notAfter);

Q_SIGNALS:
    // Comes right before the request it belongs to.
    void activationTokenReceived(const QString &token);
    void showRequested();
    void toggleRequested();
    void settingsRequested();

private:
    // False when the request is to be dropped (its error reply is sent).
    bool accept(qulonglong notAfter = 0);
    void withToken(const QString &token, void (InstanceService::*request)());

    bool m_quitting = false;
};

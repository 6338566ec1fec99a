// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class InstanceService;

// Keeps Stowly to one process per user session: two would both write the spaces file. The first
// owns the session-bus name io.stowly.Stowly and holds a lock file in $XDG_RUNTIME_DIR
// (instancelock.h). A later start normally hands its request over before it loads any of this
// (instanceclient.h, which also has the bus start Stowly for `toggle` and `settings`); what
// reaches here is a process that is to become Stowly, and that may still find the name taken
// by a start that won the race, or held by a Stowly on its way out. Without a session bus the
// lock file alone keeps the instance single, and the running one cannot be reached.
//
// A restart (`kill` of the running one, then `stowly`) hands over in order: the old one lets go of
// the name as its quit begins and of the lock once the spaces file is saved; a new one that finds
// the name held by a Stowly that no longer answers waits, for a bounded time, to take it over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `start`: a quiet start, which asks nothing of a Stowly that runs.
    enum class Request { show, toggle, settings, start };
    enum class Outcome {
        // This process is the one Stowly of the session.
        primary,
        // The running Stowly took the request (or, for `claimForBus`, owns the name and so gets
        // the bus's request); this process has nothing left to do.
        forwarded,
        // Neither: `error()` says why.
        failed,
    };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    Outcome claim(Request request);
    // For a process the session bus started (`stowly --dbus-service`): own the name so that the
    // bus delivers the request it started Stowly for, which this process then receives as one of
    // the signals below.
    Outcome claimForBus();
    QString error() const { return m_error; }
    bool hasBus() const { return m_hasBus; }
    static QString lockFilePath();
    // The spaces file is saved and nothing more is written: a Stowly started meanwhile may go on.
    void releaseLock();

Q_SIGNALS:
    // Requests from later starts, on the main thread.
    void showRequested();
    void toggleRequested();
    // The launcher's activation token of the request that follows.
    void activationTokenReceived(const QString &token);
    void settingsRequested();

private:
    Outcome claimOnBus(Request request);
    // The name for this process, with the lock that goes with it: primary, forwarded when
    // another process owns the name, failed.
    Outcome registerOnBus();
    Outcome claimWithoutBus(Request request);
    // False only when another process holds the lock.
    bool takeLock();
    // Quitting: later starts no longer reach this process.
    void releaseName();

    InstanceService *m_service;
    int m_lockFd = -1;
    bool m_hasBus = false;
    QString m_error;
};

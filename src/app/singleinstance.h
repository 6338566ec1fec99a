#pragma once

#include <QObject>
#include <QString>

class InstanceService;

// Keeps Stowly to one process per user session: two would both write the spaces file. The first
// owns the session-bus name io.stowly.Stowly and holds a lock file in $XDG_RUNTIME_DIR; a later
// start hands its request to that one over D-Bus. Without a session bus the lock file alone
// keeps the instance single, and the running one cannot be reached.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Request { show, toggle, settings };
    enum class Outcome {
        // This process is the one Stowly of the session.
        primary,
        // The running Stowly took the request; this process has nothing left to do.
        forwarded,
        // Neither: `error()` says why.
        failed,
    };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    Outcome claim(Request request);
    QString error() const { return m_error; }
    bool hasBus() const { return m_hasBus; }
    static QString lockFilePath();

Q_SIGNALS:
    // Requests from later starts, on the main thread.
    void showRequested();
    void toggleRequested();
    void settingsRequested();

private:
    Outcome claimOnBus(Request request);
    Outcome claimWithoutBus();
    // False only when another process holds the lock.
    bool takeLock();

    InstanceService *m_service;
    int m_lockFd = -1;
    bool m_hasBus = false;
    QString m_error;
};

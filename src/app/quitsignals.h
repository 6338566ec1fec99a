// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so that a session
// logout, `kill` or Ctrl+C in a terminal end Stowly through its ordinary quit path (which saves).
// The handler only writes the signal number to a pipe: that is all a signal handler may safely do.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Installs the handlers; false (with errno set) when the pipe cannot be made. Signals that
    // arrive before the event loop runs are delivered once it does.
    bool install();
    // Whether one of the signals has arrived, even when the event loop has not yet seen it.
    static bool pending();

Q_SIGNALS:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/quitsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries quit signals from the handler into the event loop: onQuitSignal() sets a flag and writes
// one byte to a pipe, whose notifier has drain() emit received(). The flag lets pending() answer
// before the loop runs. Both pipe and flag are process-wide.
constexpr std::array kQuitSignals{SIGTERM, SIGINT, SIGHUP};

// Read end, write end. Only the handler touches the write end after install().
int s_pipe[2] = {-1, -1};
// Never cleared: pending() stays true after the first signal.
volatile sig_atomic_t s_pending = 0;

extern "C" void onQuitSignal(int signalNumber)
{
    // The interrupted code may still need errno, which write() can change.
    const int savedErrno = errno;
    s_pending = 1;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // Nothing to do on failure: a full pipe already holds a pending quit.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {}

QuitSignals::~QuitSignals()
{
    if (s_pipe[0] < 0)
        return;
    // Handlers go first, or a late signal would write to a closed or reused descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kQuitSignals)
        ::sigaction(signalNumber, &action, nullptr);
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

bool QuitSignals::install()
{
    if (s_pipe[0] >= 0)
        return true;
    // Non-blocking: a full pipe cannot stall the handler, and drain() ends once it is empty.
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return false;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kQuitSignals)
        ::sigaction(signalNumber, &action, nullptr);
    return true;
}

bool QuitSignals::pending()
{
    return s_pending != 0;
}

void QuitSignals::drain()
{
    unsigned char bytes[16];
    ssize_t count;
    // SIGINT then SIGTERM leaves bytes 2 and 15, giving received(2), then received(15).
    while ((count = ::read(s_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT received(bytes[i]);
    }
}

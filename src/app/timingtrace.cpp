// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/timingtrace.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <xcb/xcb.h>

#include <cstdio>

// Times, on the steady clock, how long the panel and the settings window take to appear, and
// prints each result to stderr. As a native event filter on the application it stamps each XCB key
// press; panelShowing pairs the latest stamp with the panel's next swapped frame, while
// settingsRequested and settingsShown bracket the other interval. Two waiting flags keep one
// measurement of each kind open at a time. The application object must exist from before
// construction until after destruction.
TimingTrace::TimingTrace()
{
    qApp->installNativeEventFilter(this);
}

TimingTrace::~TimingTrace()
{
    qApp->removeNativeEventFilter(this);
}

bool TimingTrace::requested()
{
    return qEnvironmentVariableIntValue("STOWLY_TRACE_TIMING") == 1;
}

bool TimingTrace::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType == "xcb_generic_event_t") {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events another client sent with SendEvent; masking it counts those as
        // key presses too.
        if ((event->response_type & ~0x80) == XCB_KEY_PRESS)
            m_lastKeyPress = Clock::now();
    }
    return false;
}

void TimingTrace::panelShowing(QQuickWindow *panel)
{
    if (!panel || m_waitingForFrame)
        return;
    m_waitingForFrame = true;
    // Copied now, so that a key pressed before the frame arrives does not move the start.
    const Clock::time_point press = m_lastKeyPress;
    // The lambda needs its own connection to disconnect after one frame, yet connect returns it
    // only afterwards; the shared holder bridges that.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(panel, &QQuickWindow::frameSwapped, panel, [=, this] {
        QObject::disconnect(*connection);
        m_waitingForFrame = false;
        const Clock::time_point frame = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(frame - press).count();
        const long long ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(frame.time_since_epoch()).count();
        std::fprintf(stderr, "Stowly timing: panel key_to_frame_ms=%.3f frame_ns=%lld\n", ms, ns);
        std::fflush(stderr);
    });
}

void TimingTrace::settingsRequested()
{
    if (m_waitingForSettings)
        return;
    m_waitingForSettings = true;
    m_settingsRequest = Clock::now();
}

void TimingTrace::settingsShown()
{
    if (!m_waitingForSettings)
        return;
    m_waitingForSettings = false;
    const double ms =
        std::chrono::duration<double, std::milli>(Clock::now() - m_settingsRequest).count();
    std::fprintf(stderr, "Stowly timing: settings request_to_frame_ms=%.3f\n", ms);
    std::fflush(stderr);
}

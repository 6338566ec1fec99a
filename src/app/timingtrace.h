// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>

#include <chrono>

class QQuickWindow;

// A measurement aid for the shell benchmark, on only when STOWLY_TRACE_TIMING=1: notes when each
// key press reaches the process and, when the panel is shown, writes one line to stderr once its
// first frame is out: "Stowly timing: panel key_to_frame_ms=<ms> frame_ns=<CLOCK_MONOTONIC ns>".
// Off, it costs nothing and changes nothing.
class TimingTrace : public QAbstractNativeEventFilter {
public:
    TimingTrace();
    ~TimingTrace() override;

    static bool requested();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    // Call right after asking the panel to show.
    void panelShowing(QQuickWindow *panel);
    // Call when the settings window is asked for, and when it has shown its first frame after
    // that: writes "Stowly timing: settings request_to_frame_ms=<ms>".
    void settingsRequested();
    void settingsShown();

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_lastKeyPress;
    bool m_waitingForFrame = false;
    Clock::time_point m_settingsRequest;
    bool m_waitingForSettings = false;
};

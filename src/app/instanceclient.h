// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

// Hands a request to the running Stowly over the session bus: one call, made before any
// Qt library is loaded, so that `stowly toggle` costs about what `dbus-send` does. Where no
// Stowly runs, `toggle` and `settings` let the bus start one (its service file); a plain or
// quiet start and every case the bus cannot serve come back as `notRunning`, and this process
// becomes Stowly.
namespace InstanceClient {

// `start` is the quiet start's: it asks nothing of a Stowly that runs.
enum class Request { show, toggle, settings, start };

struct Result {
    enum class Outcome {
        // The running (or bus-started) Stowly took the request.
        delivered,
        // None runs, or the one that runs is on its way out: this process starts Stowly, which
        // takes the name over.
        notRunning,
        // The running Stowly cannot be reached (stopped, hung, or no bus to reach it by);
        // `error` says so in one line.
        failed,
    };
    Outcome outcome;
    std::string error;
};

// `beforeStarting` runs before a call that has the bus start Stowly, which may take a while.
Result forward(Request request, const std::function<void()> &beforeStarting);

// For a process the session bus started that cannot become Stowly: takes the name for a moment
// and answers the requests the bus held for Stowly with `cannotStartError` and `reason`, so that
// their callers can say why. Does nothing where there is no bus or the name is taken.
void refuseStart(const std::string &reason);

} // namespace InstanceClient

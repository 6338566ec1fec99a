// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a later `stowly` reaches the running one on the session bus. Shared by the `stowly` front
// (plain C++ with a D-Bus client of its own: it runs before, and mostly instead of, any Qt) and
// the running Stowly's InstanceService.
//
// Start is the quiet start's (`stowly --autostart`): it shows nothing, and its answer tells that
// a Stowly runs and goes on running.
//
// Show, Toggle, Settings and Start take, last, `notAfter`: the time (microseconds since the Unix
// epoch) after which the caller no longer waits for an answer. A Stowly that was stopped or hung
// and finds the request later refuses it with `expiredError` instead of carrying it out long after
// its caller has reported the failure. Show and Toggle take first the activation token that the
// caller's launcher handed it (empty when there is none): on Wayland the panel takes the focus
// with it.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace InstanceProtocol {

inline constexpr const char *busName = "io.stowly.Stowly";
inline constexpr const char *objectPath = "/io/stowly/Stowly";
inline constexpr const char *interfaceName = "io.stowly.Stowly";
// A Stowly on its way out refuses every request: its caller waits for the name and takes over.
inline constexpr const char *quittingError = "io.stowly.Stowly.Error.Quitting";
// The request came after its `notAfter`.
inline constexpr const char *expiredError = "io.stowly.Stowly.Error.Expired";
// The session bus started a Stowly that cannot run (no display in the bus's environment, say):
// it answers the requests it was started for with this error, the reason as its message.
inline constexpr const char *cannotStartError = "io.stowly.Stowly.Error.CannotStart";

// How long a later `stowly` waits for the running one to answer before it gives up, and how long
// of that the running one may take to begin: the rest is for the answer to travel back.
inline constexpr int answerTimeoutMs = 2500;
inline constexpr int acceptWindowMs = 2000;

inline std::uint64_t nowMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
}

// The launcher's token for the window this request shows: XDG_ACTIVATION_TOKEN on Wayland,
// DESKTOP_STARTUP_ID from X11 launchers (startup notification).
inline std::string activationTokenFromEnvironment()
{
    for (const char *name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

} // namespace InstanceProtocol

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// A connection to the session bus that makes method calls and waits for their answers, written
// against the D-Bus wire protocol with nothing but the C library. The `stowly` program makes one
// call per run: loading libdbus (and, through it, libsystemd and its compression and crypto
// libraries) costs several times what the call itself does.
//
// It speaks what a session bus on Linux offers: `unix:path=` and `unix:abstract=` addresses,
// EXTERNAL authentication, no file descriptors. An address it cannot use counts as no bus.
class BusConnection {
public:
    // A string ("s") or an unsigned 64-bit integer ("t").
    using Argument = std::variant<std::string, std::uint64_t>;

    struct Call {
        std::string destination;
        std::string path;
        std::string interface;
        std::string member;
        std::vector<Argument> arguments;
        // Whether the bus may start the destination's service to take the call.
        bool autoStart = false;
    };

    struct Reply {
        enum class Status { answered, error, timedOut, disconnected };
        Status status = Status::disconnected;
        // For `error`: the error's name and its message (the first argument, when a string);
        // for `disconnected`, what went wrong.
        std::string errorName;
        std::string errorMessage;
    };

    // Connects to the session bus named by DBUS_SESSION_BUS_ADDRESS, else to
    // $XDG_RUNTIME_DIR/bus; authenticates and says Hello, bounded by `timeoutMs`. Returns a
    // connection that is not `connected()` when there is none to be had.
    static BusConnection session(int timeoutMs);
    // The same for one given address (a list separated by ';' is tried in order).
    static BusConnection open(const std::string &address, int timeoutMs);

    BusConnection(BusConnection &&other) noexcept;
    BusConnection &operator=(BusConnection &&other) noexcept;
    BusConnection(const BusConnection &) = delete;
    BusConnection &operator=(const BusConnection &) = delete;
    ~BusConnection();

    bool connected() const { return m_fd >= 0; }

    Reply call(const Call &call, int timeoutMs);

    // Exposed for the tests: the socket address of one `unix:` entry of a bus address, as
    // (abstract?, name), or nothing when the entry is not one this class can use.
    struct UnixAddress {
        bool abstract = false;
        std::string name;
    };
    static std::vector<UnixAddress> parseAddress(const std::string &address);

private:
    BusConnection() = default;
    bool connectTo(const UnixAddress &address, int timeoutMs);
    bool sendAll(const std::string &bytes, long long deadlineMs);
    // Reads until the answer to `serial` arrives; other messages (signals) are skipped.
    Reply awaitReply(std::uint32_t serial, long long deadlineMs);
    void close();

    int m_fd = -1;
    // The bus's answer to the authentication is still to be read, before any message.
    bool m_authPending = false;
    std::uint32_t m_nextSerial = 1;
    std::string m_buffer;
};

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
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
    // A string ("s"), an unsigned 32-bit ("u") or 64-bit ("t") integer.
    using Argument = std::variant<std::string, std::uint32_t, std::uint64_t>;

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
        // For `answered`: the answer's arguments, where they are strings and integers.
        std::vector<Argument> values;
    };

    // A method call that arrived for a name this connection owns.
    struct Incoming {
        std::string sender;
        std::uint32_t serial = 0;
        std::string member;
        bool wantsReply = true;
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
    // The next method call sent to this connection, waiting at most `timeoutMs`.
    std::optional<Incoming> nextCall(int timeoutMs);
    // Answers `to` with an error of `name` whose message is `message`.
    bool replyError(const Incoming &to, const std::string &name, const std::string &message);

    // Exposed for the tests: the socket address of one `unix:` entry of a bus address, as
    // (abstract?, name), or nothing when the entry is not one this class can use.
    struct UnixAddress {
        bool abstract = false;
        std::string name;
    };
    static std::vector<UnixAddress> parseAddress(const std::string &address);

    // A message as read off the bus (defined where it is parsed).
    struct Received;

private:
    BusConnection() = default;
    bool connectTo(const UnixAddress &address, int timeoutMs);
    bool sendAll(const std::string &bytes, long long deadlineMs);
    // Reads until the answer to `serial` arrives; calls are kept for nextCall(), other messages
    // (signals) are skipped.
    Reply awaitReply(std::uint32_t serial, long long deadlineMs);
    // Reads one more chunk from the bus, or fails (closing the connection) with `why` set.
    enum class ReadOutcome { read, timedOut, failed };
    ReadOutcome readMore(long long deadlineMs, std::string *why);
    // Takes the first whole message off the buffer into `received`; false when there is none
    // yet. `why` is set (and the connection closed) when the bus's bytes make no sense.
    bool takeMessage(Received &received, std::string *why);
    void close();

    int m_fd = -1;
    // The bus's answer to the authentication is still to be read, before any message.
    bool m_authPending = false;
    std::uint32_t m_nextSerial = 1;
    std::string m_buffer;
    std::deque<Incoming> m_incoming;
};

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instanceclient.h"

#include "app/instancelock.h"
#include "app/instanceprotocol.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <syslog.h>

namespace InstanceClient {

namespace {

// Starting Stowly through the bus waits for its start-up, which a busy machine makes slow.
constexpr int startTimeoutMs = 60000;

struct ConnectionCloser {
    void operator()(DBusConnection *connection) const
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
struct MessageUnref {
    void operator()(DBusMessage *message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

struct Error {
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    bool is(const char *name) const { return dbus_error_has_name(&error, name); }
    DBusError error;
};

const char *methodFor(Request request)
{
    switch (request) {
    case Request::toggle:
        return "Toggle";
    case Request::settings:
        return "Settings";
    case Request::start:
        return "Start";
    case Request::show:
        break;
    }
    return "Show";
}

// The ways of calling, newest first: a Stowly from before deadlines takes the token alone, one
// from before tokens nothing.
enum class Form { withDeadline, tokenOnly, bare };

// One call; true when it was answered, else `error` says why.
bool call(DBusConnection *bus, Request request, Form form, bool startIfNeeded, int timeoutMs,
          Error &error)
{
    Message message(
        dbus_message_new_method_call(InstanceProtocol::busName, InstanceProtocol::objectPath,
                                     InstanceProtocol::interfaceName, methodFor(request)));
    if (!message) {
        dbus_set_error_const(&error.error, DBUS_ERROR_NO_MEMORY, "out of memory");
        return false;
    }
    dbus_message_set_auto_start(message.get(), startIfNeeded);
    const std::string token = InstanceProtocol::activationTokenFromEnvironment();
    const char *tokenText = token.c_str();
    const dbus_uint64_t notAfter = InstanceProtocol::nowMicroseconds() +
                                   dbus_uint64_t(timeoutMs - InstanceProtocol::answerTimeoutMs +
                                                 InstanceProtocol::acceptWindowMs) *
                                       1000u;
    const bool withToken = (request == Request::show || request == Request::toggle) &&
                           form != Form::bare && (form == Form::withDeadline || !token.empty());
    bool appended = true;
    if (withToken)
        appended = dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &tokenText,
                                            DBUS_TYPE_INVALID);
    if (appended && form == Form::withDeadline)
        appended =
            dbus_message_append_args(message.get(), DBUS_TYPE_UINT64, &notAfter, DBUS_TYPE_INVALID);
    if (!appended) {
        dbus_set_error_const(&error.error, DBUS_ERROR_NO_MEMORY, "out of memory");
        return false;
    }
    Message reply(
        dbus_connection_send_with_reply_and_block(bus, message.get(), timeoutMs, &error.error));
    return reply != nullptr;
}

// The call in the newest form the running Stowly knows.
bool callAnyForm(DBusConnection *bus, Request request, bool startIfNeeded, int timeoutMs,
                 Error &error)
{
    for (const Form form : {Form::withDeadline, Form::tokenOnly, Form::bare}) {
        dbus_error_free(&error.error);
        if (call(bus, request, form, startIfNeeded, timeoutMs, error))
            return true;
        if (!error.is(DBUS_ERROR_UNKNOWN_METHOD))
            return false;
    }
    return false;
}

void logLine(const std::string &line)
{
    openlog("stowly", LOG_PID, LOG_USER);
    syslog(LOG_NOTICE, "%s", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool noneRuns(const Error &error)
{
    return error.is(DBUS_ERROR_SERVICE_UNKNOWN) || error.is(DBUS_ERROR_NAME_HAS_NO_OWNER);
}

} // namespace

Result forward(Request request, const std::function<void()> &beforeStarting)
{
    Error error;
    // A private connection: nothing of libdbus's shared state outlives this call, and the GUI's
    // own connection (QtDBus) starts clean if this process goes on to be Stowly.
    Connection bus(dbus_bus_get_private(DBUS_BUS_SESSION, &error.error));
    if (!bus) {
        if (!InstanceLock::heldElsewhere(InstanceLock::path()))
            return {Result::Outcome::notRunning, {}};
        // A quiet start has nothing to ask of the Stowly that runs.
        if (request == Request::start)
            return {Result::Outcome::delivered, {}};
        return {Result::Outcome::failed,
                "Stowly is already running, and without a session bus it cannot be asked to "
                "show its panel"};
    }
    dbus_connection_set_exit_on_disconnect(bus.get(), false);

    if (callAnyForm(bus.get(), request, false, InstanceProtocol::answerTimeoutMs, error))
        return {Result::Outcome::delivered, {}};
    // A Stowly from before quiet starts knows no Start, and has nothing to do for one.
    if (request == Request::start && error.is(DBUS_ERROR_UNKNOWN_METHOD))
        return {Result::Outcome::delivered, {}};
    if (error.is(DBUS_ERROR_NO_REPLY) || error.is(DBUS_ERROR_TIMEOUT) ||
        error.is(InstanceProtocol::expiredError))
        return {Result::Outcome::failed,
                "the running Stowly did not answer within 3 seconds (is it stopped or hung?)"};
    // Ending: its name is about to be free, and this process takes it over.
    if (error.is(InstanceProtocol::quittingError) || error.is(DBUS_ERROR_UNKNOWN_OBJECT) ||
        error.is(DBUS_ERROR_UNKNOWN_INTERFACE) || error.is(DBUS_ERROR_UNKNOWN_METHOD))
        return {Result::Outcome::notRunning, {}};
    if (!noneRuns(error))
        return {Result::Outcome::failed,
                std::string("cannot reach the running Stowly: ") + error.error.message};

    // None runs. A plain or quiet start is meant to be Stowly itself. Any other request is for
    // the running Stowly, and the bus starts it, so that no caller (a key daemon, a launcher)
    // ends up as the parent of the session's Stowly.
    if (request == Request::show || request == Request::start)
        return {Result::Outcome::notRunning, {}};
    beforeStarting();
    if (callAnyForm(bus.get(), request, true, startTimeoutMs, error))
        return {Result::Outcome::delivered, {}};
    // ServiceUnknown: no service file says how to start Stowly (a build that is not installed).
    // Anything else: the bus failed to start it; a Stowly that it started but that cannot run
    // says why (cannotStartError), else the bus's own message is all there is. Either way this
    // process becomes Stowly.
    if (!error.is(DBUS_ERROR_SERVICE_UNKNOWN))
        logLine(std::string("Stowly: the session bus could not start Stowly — ") +
                error.error.message);
    return {Result::Outcome::notRunning, {}};
}

void refuseStart(const std::string &reason)
{
    Error error;
    // The bus that started this process; the session bus where the variables that name it are
    // missing (a bus that starts services through systemd).
    Connection bus(dbus_bus_get_private(DBUS_BUS_STARTER, &error.error));
    if (!bus) {
        dbus_error_free(&error.error);
        bus.reset(dbus_bus_get_private(DBUS_BUS_SESSION, &error.error));
    }
    if (!bus)
        return;
    dbus_connection_set_exit_on_disconnect(bus.get(), false);
    dbus_error_free(&error.error);
    if (dbus_bus_request_name(bus.get(), InstanceProtocol::busName, DBUS_NAME_FLAG_DO_NOT_QUEUE,
                              &error.error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return;

    // The bus hands over the requests it held as soon as the name is taken: wait for the first
    // (bounded: run by hand, none comes), then answer whatever else came with it.
    constexpr int firstWithinMs = 3000;
    constexpr int restWithinMs = 20;
    const std::uint64_t deadline =
        InstanceProtocol::nowMicroseconds() + std::uint64_t(firstWithinMs) * 1000u;
    bool answered = false;
    for (;;) {
        const std::uint64_t now = InstanceProtocol::nowMicroseconds();
        if (!answered && now >= deadline)
            break;
        const int waitMs = answered ? restWithinMs : int((deadline - now) / 1000u) + 1;
        if (!dbus_connection_read_write(bus.get(), waitMs))
            break;
        bool calls = false;
        while (DBusMessage *raw = dbus_connection_pop_message(bus.get())) {
            Message message(raw);
            if (dbus_message_get_type(raw) != DBUS_MESSAGE_TYPE_METHOD_CALL)
                continue;
            calls = true;
            if (dbus_message_get_no_reply(raw))
                continue;
            Message reply(
                dbus_message_new_error(raw, InstanceProtocol::cannotStartError, reason.c_str()));
            if (reply)
                dbus_connection_send(bus.get(), reply.get(), nullptr);
        }
        if (answered && !calls)
            break;
        answered = answered || calls;
    }
    dbus_error_free(&error.error);
    dbus_bus_release_name(bus.get(), InstanceProtocol::busName, &error.error);
    dbus_connection_flush(bus.get());
}

} // namespace InstanceClient

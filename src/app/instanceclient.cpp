// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instanceclient.h"

#include "app/instancelock.h"
#include "app/instanceprotocol.h"

#include "app/busconnection.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <syslog.h>

namespace InstanceClient {

namespace {

// Starting Stowly through the bus waits for its start-up, which a busy machine makes slow.
constexpr int startTimeoutMs = 60000;

constexpr const char *unknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";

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

BusConnection::Reply call(BusConnection &bus, Request request, Form form, bool startIfNeeded,
                          int timeoutMs)
{
    BusConnection::Call message;
    message.destination = InstanceProtocol::busName;
    message.path = InstanceProtocol::objectPath;
    message.interface = InstanceProtocol::interfaceName;
    message.member = methodFor(request);
    message.autoStart = startIfNeeded;
    const std::string token = InstanceProtocol::activationTokenFromEnvironment();
    const bool withToken = (request == Request::show || request == Request::toggle) &&
                           form != Form::bare && (form == Form::withDeadline || !token.empty());
    if (withToken)
        message.arguments.emplace_back(token);
    if (form == Form::withDeadline)
        message.arguments.emplace_back(InstanceProtocol::nowMicroseconds() +
                                       std::uint64_t(timeoutMs - InstanceProtocol::answerTimeoutMs +
                                                     InstanceProtocol::acceptWindowMs) *
                                           1000u);
    return bus.call(message, timeoutMs);
}

// The call in the newest form the running Stowly knows.
BusConnection::Reply callAnyForm(BusConnection &bus, Request request, bool startIfNeeded,
                                 int timeoutMs)
{
    BusConnection::Reply reply;
    for (const Form form : {Form::withDeadline, Form::tokenOnly, Form::bare}) {
        reply = call(bus, request, form, startIfNeeded, timeoutMs);
        if (reply.status != BusConnection::Reply::Status::error || reply.errorName != unknownMethod)
            break;
    }
    return reply;
}

void logLine(const std::string &line)
{
    openlog("stowly", LOG_PID, LOG_USER);
    syslog(LOG_NOTICE, "%s", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool isError(const BusConnection::Reply &reply, const char *name)
{
    return reply.status == BusConnection::Reply::Status::error && reply.errorName == name;
}

Result noBus(Request request)
{
    if (!InstanceLock::heldElsewhere(InstanceLock::path()))
        return {Result::Outcome::notRunning, {}};
    // A quiet start has nothing to ask of the Stowly that runs.
    if (request == Request::start)
        return {Result::Outcome::delivered, {}};
    return {Result::Outcome::failed,
            "Stowly is already running, and without a session bus it cannot be asked to "
            "show its panel"};
}

} // namespace

Result forward(Request request, const std::function<void()> &beforeStarting)
{
    using Status = BusConnection::Reply::Status;
    BusConnection bus = BusConnection::session(InstanceProtocol::answerTimeoutMs);
    if (!bus.connected())
        return noBus(request);

    BusConnection::Reply reply =
        callAnyForm(bus, request, false, InstanceProtocol::answerTimeoutMs);
    if (reply.status == Status::answered)
        return {Result::Outcome::delivered, {}};
    // The bus let go before it answered anything (it refused this user, say): as good as none.
    if (reply.status == Status::disconnected)
        return noBus(request);
    // A Stowly from before quiet starts knows no Start, and has nothing to do for one.
    if (request == Request::start && isError(reply, unknownMethod))
        return {Result::Outcome::delivered, {}};
    if (reply.status == Status::timedOut || isError(reply, InstanceProtocol::expiredError) ||
        isError(reply, "org.freedesktop.DBus.Error.NoReply") ||
        isError(reply, "org.freedesktop.DBus.Error.Timeout"))
        return {Result::Outcome::failed,
                "the running Stowly did not answer within 3 seconds (is it stopped or hung?)"};
    // Ending: its name is about to be free, and this process takes it over.
    if (isError(reply, InstanceProtocol::quittingError) ||
        isError(reply, "org.freedesktop.DBus.Error.UnknownObject") ||
        isError(reply, "org.freedesktop.DBus.Error.UnknownInterface") ||
        isError(reply, unknownMethod))
        return {Result::Outcome::notRunning, {}};
    if (!isError(reply, "org.freedesktop.DBus.Error.ServiceUnknown") &&
        !isError(reply, "org.freedesktop.DBus.Error.NameHasNoOwner"))
        return {Result::Outcome::failed,
                "cannot reach the running Stowly: " +
                    (reply.errorMessage.empty() ? reply.errorName : reply.errorMessage)};

    // None runs. A plain or quiet start is meant to be Stowly itself. Any other request is for
    // the running Stowly, and the bus starts it, so that no caller (a key daemon, a launcher)
    // ends up as the parent of the session's Stowly.
    if (request == Request::show || request == Request::start)
        return {Result::Outcome::notRunning, {}};
    beforeStarting();
    reply = callAnyForm(bus, request, true, startTimeoutMs);
    if (reply.status == Status::answered)
        return {Result::Outcome::delivered, {}};
    // ServiceUnknown: no service file says how to start Stowly (a build that is not installed).
    // Anything else: the bus failed to start it; a Stowly that it started but that cannot run
    // says why (cannotStartError), else the bus's own message is all there is. Either way this
    // process becomes Stowly.
    if (!isError(reply, "org.freedesktop.DBus.Error.ServiceUnknown"))
        logLine("Stowly: the session bus could not start Stowly — " +
                (reply.errorMessage.empty() ? reply.errorName : reply.errorMessage));
    return {Result::Outcome::notRunning, {}};
}

void refuseStart(const std::string &reason)
{
    // The bus that started this process; the session bus where the variable that names it is
    // missing (a bus that starts services through systemd).
    const char *starter = std::getenv("DBUS_STARTER_ADDRESS");
    BusConnection bus =
        starter && *starter ? BusConnection::open(starter, 1000) : BusConnection::session(1000);
    if (!bus.connected())
        return;
    const auto busCall = [](const char *member) {
        BusConnection::Call call;
        call.destination = "org.freedesktop.DBus";
        call.path = "/org/freedesktop/DBus";
        call.interface = "org.freedesktop.DBus";
        call.member = member;
        call.arguments.emplace_back(std::string(InstanceProtocol::busName));
        return call;
    };
    constexpr std::uint32_t doNotQueue = 4;
    constexpr std::uint32_t primaryOwner = 1;
    BusConnection::Call requestName = busCall("RequestName");
    requestName.arguments.emplace_back(doNotQueue);
    const BusConnection::Reply owned = bus.call(requestName, 1000);
    if (owned.status != BusConnection::Reply::Status::answered || owned.values.empty() ||
        owned.values.front() != BusConnection::Argument(primaryOwner))
        return;

    // The bus hands over the requests it held as soon as the name is taken: wait for the first
    // (bounded: run by hand, none comes), then answer whatever else came with it.
    constexpr int firstWithinMs = 3000;
    constexpr int restWithinMs = 20;
    for (int waitMs = firstWithinMs;; waitMs = restWithinMs) {
        const std::optional<BusConnection::Incoming> call = bus.nextCall(waitMs);
        if (!call)
            break;
        if (call->wantsReply)
            bus.replyError(*call, InstanceProtocol::cannotStartError, reason);
    }
    // Answered, so everything sent before it has gone out.
    bus.call(busCall("ReleaseName"), 1000);
}

} // namespace InstanceClient

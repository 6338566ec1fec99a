// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The `stowly` program. It reads the command line and hands a request for the running Stowly
// over the session bus before any Qt library is loaded; only when this process is to become the
// running Stowly does it load the application (libstowlygui, whose entry is in main.cpp). That
// keeps `stowly toggle`, bound to a key in a desktop's shortcut settings, about as fast as
// `dbus-send`.

#include "app/commandline.h"
#include "app/instanceclient.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The calls bound their own waits; this is the backstop for anything else that could hold the
// process (a bus socket whose backlog is full blocks in connect), as nobody waits on a key press
// for long.
constexpr unsigned giveUpSeconds = 3;

void gaveUp(int)
{
    static const char line[] = "stowly: the session bus did not answer within 3 seconds\n";
    (void)!::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(1);
}

// The request for the running Stowly: returns the exit status when this process is done, or -1
// when it is to become the running Stowly.
int forwardToRunningStowly(CommandLine::Action action)
{
    InstanceClient::Request request = InstanceClient::Request::show;
    if (action == CommandLine::Action::toggle)
        request = InstanceClient::Request::toggle;
    else if (action == CommandLine::Action::settings)
        request = InstanceClient::Request::settings;
    else if (action == CommandLine::Action::autostart)
        request = InstanceClient::Request::start;

    struct sigaction onAlarm {};
    onAlarm.sa_handler = gaveUp;
    ::sigaction(SIGALRM, &onAlarm, nullptr);
    ::alarm(giveUpSeconds);
    // Starting Stowly through the bus may take longer: the client bounds that call itself.
    const InstanceClient::Result result = InstanceClient::forward(request, [] { ::alarm(0); });
    ::alarm(0);
    ::signal(SIGALRM, SIG_DFL);

    switch (result.outcome) {
    case InstanceClient::Result::Outcome::delivered:
        return 0;
    case InstanceClient::Result::Outcome::failed:
        std::fprintf(stderr, "stowly: %s\n", result.error.c_str());
        return 1;
    case InstanceClient::Result::Outcome::notRunning:
        break;
    }
    return -1;
}

// libstowlygui, installed beside this program at STOWLY_GUI_MODULE (relative to its folder).
std::string guiModulePath()
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    std::string path(self, size_t(length));
    path.erase(path.rfind('/') + 1);
    return path + STOWLY_GUI_MODULE;
}

bool isEmpty(const char *variable)
{
    const char *value = std::getenv(variable);
    return !value || !*value;
}

// Qt would find no display to show Stowly on: neither DISPLAY nor WAYLAND_DISPLAY is set, and
// no Qt platform is chosen that does without one (offscreen, a VNC server, a frame buffer).
bool noDisplay()
{
    if (!isEmpty("DISPLAY") || !isEmpty("WAYLAND_DISPLAY"))
        return false;
    const char *chosen = std::getenv("QT_QPA_PLATFORM");
    std::string_view platforms = chosen ? chosen : "";
    while (!platforms.empty()) {
        const size_t end = platforms.find(';');
        std::string_view name = platforms.substr(0, end);
        name = name.substr(0, name.find(':'));
        if (!name.empty() && !name.starts_with("xcb") && !name.starts_with("wayland"))
            return false;
        platforms.remove_prefix(end == std::string_view::npos ? platforms.size() : end + 1);
    }
    return true;
}

// The X server Qt would connect to, when it is one on this machine that no longer answers:
// DISPLAY names a local display (":N", "unix:N", either with ".S") and there is no other way for
// Qt to go (no Wayland display, no platform chosen but X11). Checked as libxcb connects, through
// the abstract socket and then the socket file; a display on another host is left to Qt.
std::string unansweredDisplay()
{
    if (isEmpty("DISPLAY") || !isEmpty("WAYLAND_DISPLAY"))
        return {};
    const char *chosen = std::getenv("QT_QPA_PLATFORM");
    const char *session = std::getenv("XDG_SESSION_TYPE");
    if ((chosen && *chosen && std::string_view(chosen).substr(0, 3) != "xcb") ||
        (session && std::string_view(session) == "wayland"))
        return {};
    const std::string_view display = std::getenv("DISPLAY");
    const size_t colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return {};
    const std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if ((!host.empty() && host != "unix") || number.empty() ||
        number.find_first_not_of("0123456789") != std::string_view::npos)
        return {};
    const std::string path = "/tmp/.X11-unix/X" + std::string(number);
    for (const bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return {};
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        const socklen_t length =
            socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        const bool answered =
            ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0;
        const int error = errno;
        ::close(fd);
        // Only a display that is plainly not there counts: anything else is Qt's to find out.
        if (answered || (error != ENOENT && error != ECONNREFUSED))
            return {};
    }
    return std::string(display);
}

// This process cannot become Stowly: says why, and returns the exit status. For a process the
// session bus started, the callers of the requests it was started for get the reason too (the
// bus's own message would only say that the process exited).
int cannotStart(const std::string &reason, bool forBus)
{
    std::fprintf(stderr, "stowly: %s\n", reason.c_str());
    if (forBus)
        InstanceClient::refuseStart(reason);
    return 1;
}

int startStowly(int argc, char *argv[], bool forBus)
{
    // Qt aborts without a display to connect to; say so plainly instead, before loading it.
    if (noDisplay()) {
        if (forBus)
            return cannotStart("no display to show Stowly on: the session bus starts programs "
                               "without DISPLAY or WAYLAND_DISPLAY (the desktop session passes "
                               "them on with dbus-update-activation-environment)",
                               true);
        return cannotStart("no display to show Stowly on (DISPLAY and WAYLAND_DISPLAY are not set)",
                           false);
    }
    if (const std::string display = unansweredDisplay(); !display.empty()) {
        if (forBus)
            return cannotStart("no X server answers at the display " + display +
                                   " that the session bus passes on in DISPLAY (the desktop "
                                   "session updates it with dbus-update-activation-environment)",
                               true);
        return cannotStart("no X server answers at the display " + display + " (DISPLAY)", false);
    }
    const std::string path = guiModulePath();
    void *module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return cannotStart(std::string("cannot load the application: ") +
                               (path.empty() ? std::strerror(errno) : ::dlerror()),
                           forBus);
    using Entry = int (*)(int, char *[]);
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "stowlyMain"));
    if (!entry)
        return cannotStart(std::string("cannot load the application: ") + ::dlerror(), forBus);
    // Not unloaded: Qt's and the application's static objects end with the process.
    return entry(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    switch (commandLine.action()) {
    case CommandLine::Action::help:
        std::fputs(CommandLine::usage(), stdout);
        return 0;
    case CommandLine::Action::version:
        std::fputs(CommandLine::versionText(), stdout);
        return 0;
    case CommandLine::Action::usageError:
        std::fprintf(stderr, "stowly: %s\n", commandLine.error().c_str());
        std::fputs(CommandLine::usage(), stderr);
        return 2;
    case CommandLine::Action::dbusService:
        // The bus started this process for a request it holds: become Stowly and take it.
        return startStowly(argc, argv, true);
    case CommandLine::Action::run:
    case CommandLine::Action::autostart:
    case CommandLine::Action::toggle:
    case CommandLine::Action::settings:
        break;
    }
    const int status = forwardToRunningStowly(commandLine.action());
    if (status >= 0)
        return status;
    return startStowly(argc, argv, false);
}

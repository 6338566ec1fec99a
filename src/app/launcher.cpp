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
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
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

int startStowly(int argc, char *argv[])
{
    const std::string path = guiModulePath();
    void *module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "stowly: cannot load the application: %s\n",
                     path.empty() ? std::strerror(errno) : ::dlerror());
        return 1;
    }
    using Entry = int (*)(int, char *[]);
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "stowlyMain"));
    if (!entry) {
        std::fprintf(stderr, "stowly: cannot load the application: %s\n", ::dlerror());
        return 1;
    }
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
        return startStowly(argc, argv);
    case CommandLine::Action::run:
    case CommandLine::Action::toggle:
    case CommandLine::Action::settings:
        break;
    }
    const int status = forwardToRunningStowly(commandLine.action());
    if (status >= 0)
        return status;
    return startStowly(argc, argv);
}

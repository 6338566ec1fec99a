// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private X server for the tests that need a real display: started before the application
// object, ended and reaped when the test program ends (killed by the kernel when it dies).

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer {
public:
    // Starts Xvfb on a display number it picks itself; exits the program when that fails.
    XvfbServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            fail("pipe");
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid < 0)
            fail("fork");
        if (m_pid == 0) {
            // A test program that crashes or is killed on a timeout never runs the destructor:
            // the server goes with it all the same.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            ::close(fds[0]);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                     "-nolisten", "tcp", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd waiting{fds[0], POLLIN, 0};
        while (number.empty() || number.back() != '\n') {
            if (::poll(&waiting, 1, 60000) <= 0)
                fail("Xvfb did not report its display");
            char c;
            if (::read(fds[0], &c, 1) != 1)
                fail("Xvfb ended before reporting its display");
            number += c;
        }
        ::close(fds[0]);
        number.pop_back();
        m_display = ":" + QByteArray::fromStdString(number);
        qputenv("DISPLAY", m_display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }

    ~XvfbServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    const QByteArray &display() const { return m_display; }

private:
    [[noreturn]] static void fail(const char *what)
    {
        std::fprintf(stderr, "XvfbServer: %s\n", what);
        std::exit(1);
    }

    pid_t m_pid = -1;
    QByteArray m_display;
};

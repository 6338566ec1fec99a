// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// What `stowly` was asked to do on its command line. Plain C++: the `stowly` front reads it
// before any Qt or window-system connection exists, so --help and --version work anywhere and
// requests for the running Stowly leave at once.
class CommandLine {
public:
    enum class Action {
        // Start Stowly with its panel shown (as the application menu does), or show the panel of
        // the one that runs.
        run,
        // `--autostart`: start Stowly quietly, as the login does (the autostart entry runs this);
        // when one already runs, leave it as it is.
        autostart,
        // Show or hide the panel of the Stowly that runs; start one (with its panel) when none
        // does.
        toggle,
        // `--dbus-service`: the session bus starts Stowly for a call to io.stowly.Stowly (its
        // service file runs this). Become the running Stowly, or end quietly when one already
        // is: the bus hands the call to whichever owns the name.
        dbusService,
        // Open the settings window of the Stowly that runs; start one when none does.
        settings,
        help,
        version,
        // Unknown command or option: `error` says which.
        usageError,
    };

    // `argv` with the program name first, as main() has it.
    static CommandLine parse(int argc, const char *const argv[]);
    static const char *usage();
    static const char *versionText();

    Action action() const { return m_action; }
    const std::string &error() const { return m_error; }

private:
    Action m_action = Action::run;
    std::string m_error;
};

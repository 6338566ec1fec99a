// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include <string_view>

// Turns the first command-line word into one action by exact, case-sensitive comparison, and
// supplies the fixed help and version texts. Parsing prints nothing and never exits; a bad command
// line comes back as a usage error with its message stored in the result.
CommandLine CommandLine::parse(int argc, const char *const argv[])
{
    CommandLine result;
    // Keeps the default action, run, and guards the read of argv[1] below, even when argc is 0.
    if (argc < 2)
        return result;

    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        result.m_action = Action::help;
    } else if (first == "--version" || first == "-v") {
        result.m_action = Action::version;
    } else if (first == "toggle") {
        result.m_action = Action::toggle;
    } else if (first == "--autostart") {
        result.m_action = Action::autostart;
    } else if (first == "--dbus-service") {
        result.m_action = Action::dbusService;
    } else if (first == "settings") {
        result.m_action = Action::settings;
    } else {
        result.m_action = Action::usageError;
        // An empty argument is safe here: substr(0, 1) yields an empty string, so the message
        // becomes "unknown command ''".
        result.m_error = (first.substr(0, 1) == "-" ? "unknown option '" : "unknown command '") +
                         std::string(first) + "'";
        // Returning now keeps this message from being overwritten below: `stowly foo bar`
        // complains about 'foo', not 'bar'.
        return result;
    }
    // Every action takes no operands, so even `--help x` becomes a usage error, naming only the
    // first extra word.
    if (argc > 2) {
        result.m_action = Action::usageError;
        result.m_error = "unexpected argument '" + std::string(argv[2]) + "'";
    }
    return result;
}

const char *CommandLine::usage()
{
    // Leaves out --dbus-service, which parse() accepts for the bus's use.
    return "Usage: stowly [toggle | settings | --autostart | --help | --version]\n"
           "\n"
           "Stowly keeps the files and links of a piece of work together in Spaces, in a panel\n"
           "you call up with a key.\n"
           "\n"
           "  (nothing)       start Stowly and show its panel; when it already runs, show its\n"
           "                  panel\n"
           "  toggle          show or hide the panel of the running Stowly (starts Stowly with\n"
           "                  its panel shown when none runs); bind this in your desktop's\n"
           "                  keyboard shortcuts where the Alt+Space hot key is unavailable\n"
           "  settings        open the settings window of the running Stowly (starts Stowly\n"
           "                  when none runs)\n"
           "  --autostart     start Stowly quietly, as at login (the panel shows only on the very\n"
           "                  first launch); when it already runs, leave it as it is\n"
           "  -h, --help      show this help and exit\n"
           "  -v, --version   show the version and exit\n";
}

const char *CommandLine::versionText()
{
    // STOWLY_VERSION must expand to a string literal, since adjacent literals are joined at
    // compile time.
    return "stowly " STOWLY_VERSION "\n";
}

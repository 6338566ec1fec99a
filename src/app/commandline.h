#pragma once

#include <QString>
#include <QStringList>

// What `stowly` was asked to do on its command line. Read before any window-system connection
// exists, so --help and --version work anywhere.
class CommandLine {
public:
    enum class Action {
        // Start Stowly, or show the panel of the one that runs.
        run,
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

    // `arguments` without the program name.
    static CommandLine parse(const QStringList &arguments);
    static QString usage();
    static QString versionText();

    Action action() const { return m_action; }
    QString error() const { return m_error; }

private:
    Action m_action = Action::run;
    QString m_error;
};

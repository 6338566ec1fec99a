#include "app/commandline.h"

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine result;
    if (arguments.isEmpty())
        return result;

    const QString &first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        result.m_action = Action::help;
    } else if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        result.m_action = Action::version;
    } else if (first == QLatin1String("toggle")) {
        result.m_action = Action::toggle;
    } else if (first == QLatin1String("--dbus-service")) {
        result.m_action = Action::dbusService;
    } else if (first == QLatin1String("settings")) {
        result.m_action = Action::settings;
    } else {
        result.m_action = Action::usageError;
        result.m_error = first.startsWith(u'-') ? QStringLiteral("unknown option '%1'").arg(first)
                                                : QStringLiteral("unknown command '%1'").arg(first);
        return result;
    }
    if (arguments.size() > 1) {
        result.m_action = Action::usageError;
        result.m_error = QStringLiteral("unexpected argument '%1'").arg(arguments.at(1));
    }
    return result;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: stowly [toggle | settings | --help | --version]\n"
        "\n"
        "Stowly keeps the files and links of a piece of work together in Spaces, in a panel\n"
        "you call up with a key.\n"
        "\n"
        "  (nothing)       start Stowly; when it already runs, show its panel\n"
        "  toggle          show or hide the panel of the running Stowly (starts Stowly with\n"
        "                  its panel shown when none runs); bind this in your desktop's\n"
        "                  keyboard shortcuts where the Alt+Space hot key is unavailable\n"
        "  settings        open the settings window of the running Stowly (starts Stowly\n"
        "                  when none runs)\n"
        "  -h, --help      show this help and exit\n"
        "  -v, --version   show the version and exit\n");
}

QString CommandLine::versionText()
{
    return QStringLiteral("stowly " STOWLY_VERSION "\n");
}

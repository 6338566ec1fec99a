#include "app/application.h"
#include "app/commandline.h"
#include "app/quitsignals.h"
#include "app/singleinstance.h"
#include "platform/log.h"

#include <QApplication>
#include <QIcon>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>

namespace {

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine commandLine = CommandLine::parse(argumentsOf(argc, argv));
    switch (commandLine.action()) {
    case CommandLine::Action::help:
        print(stdout, CommandLine::usage());
        return 0;
    case CommandLine::Action::version:
        print(stdout, CommandLine::versionText());
        return 0;
    case CommandLine::Action::usageError:
        print(stderr, QStringLiteral("stowly: ") + commandLine.error() + u'\n');
        print(stderr, CommandLine::usage());
        return 2;
    case CommandLine::Action::run:
    case CommandLine::Action::toggle:
    case CommandLine::Action::settings:
        break;
    }

    // Qt aborts without a display to connect to; say so plainly instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        print(stderr, QStringLiteral("stowly: no display to show Stowly on (DISPLAY and "
                                     "WAYLAND_DISPLAY are not set)\n"));
        return 1;
    }

    // The panel is small and needs no GPU: the software scene graph starts faster and idles
    // smaller. Qt's own QT_QUICK_BACKEND still chooses another.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stowly"));
    QApplication::setApplicationVersion(QStringLiteral(STOWLY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.stowly.Stowly"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/io.stowly.Stowly.svg")));
    // Stowly lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const bool toggle = commandLine.action() == CommandLine::Action::toggle;
    const bool settings = commandLine.action() == CommandLine::Action::settings;
    SingleInstance instance;
    switch (instance.claim(toggle     ? SingleInstance::Request::toggle
                           : settings ? SingleInstance::Request::settings
                                      : SingleInstance::Request::show)) {
    case SingleInstance::Outcome::forwarded:
        return 0;
    case SingleInstance::Outcome::failed:
        print(stderr, QStringLiteral("stowly: ") + instance.error() + u'\n');
        return 1;
    case SingleInstance::Outcome::primary:
        break;
    }

    Application application;
    QuitSignals quitSignals;
    if (!quitSignals.install())
        Log::write(QStringLiteral("Stowly: could not watch for quit signals"));
    QObject::connect(&quitSignals, &QuitSignals::received, &application, &Application::quit);
    QObject::connect(&instance, &SingleInstance::showRequested, &application,
                     &Application::openPanel);
    QObject::connect(&instance, &SingleInstance::toggleRequested, &application,
                     &Application::togglePanel);
    QObject::connect(&instance, &SingleInstance::settingsRequested, &application,
                     &Application::openSettings);

    application.start(toggle);
    if (settings)
        application.openSettings();
    return QApplication::exec();
}

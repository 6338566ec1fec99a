// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application itself, loaded by the `stowly` program (launcher.cpp) once it has found no
// running Stowly to hand its request to, or when the session bus started it for one.
#include "app/accessibility.h"
#include "app/application.h"
#include "app/commandline.h"
#include "app/platformchoice.h"
#include "app/quitsignals.h"
#include "app/singleinstance.h"
#include "platform/log.h"
#include "platform/waylandseat.h"

#include <QApplication>
#include <QIcon>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>

extern "C" Q_DECL_EXPORT int stowlyMain(int argc, char *argv[])
{
    const CommandLine commandLine = CommandLine::parse(argc, argv);

    // The panel is small and needs no GPU: the software scene graph starts faster and idles
    // smaller. Qt's own QT_QUICK_BACKEND still chooses another.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Drawn in software, the windows go to a Wayland compositor as shared memory. Qt
        // loads its EGL buffer integration all the same (Mesa and LLVM, some 50 MB) only to
        // learn whether it can draw window decorations; where the compositor draws them, Qt is
        // told not to, and nothing loads. Qt's own settings for it still win.
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION") &&
            !qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION") &&
            Wayland::compositorDecoratesWindows())
            qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    }

    PlatformChoice::apply();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stowly"));
    QApplication::setApplicationVersion(QStringLiteral(STOWLY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.stowly.Stowly"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/io.stowly.Stowly.svg")));
    // Stowly lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    Accessibility::install();

    const bool toggle = commandLine.action() == CommandLine::Action::toggle;
    const bool forBus = commandLine.action() == CommandLine::Action::dbusService;
    const bool settings = commandLine.action() == CommandLine::Action::settings;
    const bool quiet = commandLine.action() == CommandLine::Action::autostart;
    SingleInstance instance;
    const SingleInstance::Outcome outcome =
        forBus ? instance.claimForBus()
               : instance.claim(toggle     ? SingleInstance::Request::toggle
                                : settings ? SingleInstance::Request::settings
                                : quiet    ? SingleInstance::Request::start
                                           : SingleInstance::Request::show);
    switch (outcome) {
    case SingleInstance::Outcome::forwarded:
        return 0;
    case SingleInstance::Outcome::failed:
        std::fprintf(stderr, "stowly: %s\n", instance.error().toLocal8Bit().constData());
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
    QObject::connect(&instance, &SingleInstance::activationTokenReceived, &application,
                     &Application::setActivationToken);
    QObject::connect(&instance, &SingleInstance::settingsRequested, &application,
                     &Application::openSettings);

    // Started for the settings window, that window is what shows, also on the first launch.
    // Started from the menu, the command line or a toggle, the panel shows: the user asked for
    // something to see. At login, nothing shows but on the very first launch.
    application.start(forBus || settings ? Application::Start::forBusRequest
                      : quiet            ? Application::Start::quietly
                                         : Application::Start::withPanel);
    if (settings)
        application.openSettings();
    const int status = QApplication::exec();
    // Saved on the way out: a Stowly started meanwhile may read the spaces file now.
    instance.releaseLock();
    return status;
}

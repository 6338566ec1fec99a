// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platformchoice.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Set when apply() chose the platform, so that it can be taken back out of the environment.
bool chosenHere = false;

QByteArray fromProcess(const char *name)
{
    return qgetenv(name);
}

void forgetChoice()
{
    if (chosenHere)
        qunsetenv("QT_QPA_PLATFORM");
}

} // namespace

// Run by QCoreApplication's constructor once the platform plugin is loaded: programs that Stowly
// opens (through xdg-open, say) start with the user's environment, not with Stowly's choice.
Q_COREAPP_STARTUP_FUNCTION(forgetChoice)

namespace PlatformChoice {

bool isGnomeWayland(const Environment &environment)
{
    const QList<QByteArray> desktops = environment("XDG_CURRENT_DESKTOP").split(':');
    const bool gnome = std::any_of(desktops.cbegin(), desktops.cend(), [](const QByteArray &d) {
        return d.trimmed().compare("GNOME", Qt::CaseInsensitive) == 0;
    });
    const bool wayland =
        environment("XDG_SESSION_TYPE") == "wayland" || !environment("WAYLAND_DISPLAY").isEmpty();
    return gnome && wayland;
}

QByteArray preferredPlatform(const Environment &environment)
{
    if (!environment("QT_QPA_PLATFORM").isEmpty())
        return {};
    if (environment("DISPLAY").isEmpty())
        return {}; // no XWayland to reach: native Wayland it is
    // Qt tries each in turn: native Wayland when no X server comes up at DISPLAY.
    return isGnomeWayland(environment) ? QByteArrayLiteral("xcb;wayland") : QByteArray();
}

void apply()
{
    const QByteArray platform = preferredPlatform(fromProcess);
    if (platform.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", platform);
    chosenHere = true;
}

} // namespace PlatformChoice

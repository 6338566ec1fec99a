// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/panelviews.h"

#include "panel/favicons.h"
#include "panel/fileiconprovider.h"
#include "panel/iconprovider.h"
#include "panel/shadowprovider.h"

#include <QIcon>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>

// The module is linked statically; this pulls its plugin (and so its types) into every program
// that prepares an engine for the panel.
Q_IMPORT_QML_PLUGIN(Stowly_PanelPlugin)

namespace PanelViews {

void prepareEngine(QQmlEngine &engine)
{
    // Qt 6.4 does not yet look for modules under the resource root by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("icon"), new IconProvider);
    engine.addImageProvider(QStringLiteral("fileicon"), new FileIconProvider);
    engine.addImageProvider(QStringLiteral("shadow"), new ShadowProvider);
    engine.addImageProvider(QStringLiteral("favicon"), new FaviconProvider);
    // Bare X sessions name no icon theme; Debian's default one then provides the file icons.
    // Some platform plugins (offscreen) do not even look in the XDG data folders.
    QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList dataIcons =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    for (const QString &path : dataIcons) {
        if (!searchPaths.contains(path))
            searchPaths.append(path);
    }
    QIcon::setThemeSearchPaths(searchPaths);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1StringView("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

FaviconLoader *faviconLoader(QQmlEngine &engine)
{
    auto *provider =
        dynamic_cast<FaviconProvider *>(engine.imageProvider(QStringLiteral("favicon")));
    return provider ? provider->loader() : nullptr;
}

QUrl rootViewUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Stowly/Panel/RootView.qml"));
}

} // namespace PanelViews

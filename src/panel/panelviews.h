// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

class FaviconLoader;
class QQmlEngine;

// The panel's QML module (Stowly.Panel) as the window that hosts it sees it.
namespace PanelViews {
// Makes the module importable by `engine` and installs the image providers its views use
// ("fileicon", "favicon"). Call once per engine, before loading rootViewUrl().
void prepareEngine(QQmlEngine &engine);
// The site icons' loader of an engine prepared above.
FaviconLoader *faviconLoader(QQmlEngine &engine);
// The root view; it takes the initial properties `store` (Store *) and `prefs` (Prefs *).
QUrl rootViewUrl();
} // namespace PanelViews

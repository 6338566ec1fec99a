// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <utility>

// Lower-cased tag name → absolute paths (no trailing "/") of the files and folders carrying it.
using FinderTagMap = QHash<QString, QSet<QString>>;

// What a delivery knows beyond the map, about the tagged entries it no longer lists: those that
// moved within the watched tree (matched by inode in the same burst; old path → new path), and
// the paths of the others (deleted, moved away, or gone with their folder).
struct FinderTagChanges {
    QList<std::pair<QString, QString>> moved;
    QList<QString> gone;
};

// How a FinderTagMonitor watches. The defaults are the production ones.
struct FinderTagMonitorOptions {
    // The folder searched; empty means the home folder.
    QString root;
    // Most inotify watches to hold; 0 means as many as the kernel grants.
    int maxWatches = 0;
    // How often folders that could not be watched are read again.
    std::chrono::milliseconds rescanInterval{60000};
    // A burst of changes is delivered once, after this long without further changes.
    std::chrono::milliseconds coalescing{40};
    // Called on the monitor's thread with every delivered map, before the signal.
    std::function<void(const FinderTagMap &, const FinderTagChanges &)> onDelivery;
};

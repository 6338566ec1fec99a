// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tags/tagmonitoroptions.h"

#include <QObject>

#include <memory>
#include <thread>

class TagWatcher;

// Tells which files and folders under the home folder carry which tags. A worker thread crawls
// the tree, reading each entry's `user.xdg.tags`, and watches every folder with inotify; the
// complete map reaches `Options::onDelivery` and the signal on this object's thread once the
// first crawl is done and again after every burst of changes. Destroying the monitor stops the
// worker.
class FinderTagMonitor : public QObject {
    Q_OBJECT

public:
    using Options = FinderTagMonitorOptions;

    explicit FinderTagMonitor(Options options = Options());
    ~FinderTagMonitor() override;

Q_SIGNALS:
    void tagsChanged(const FinderTagMap &map);

private:
    void deliver(const FinderTagMap &map, const FinderTagChanges &changes);

    std::function<void(const FinderTagMap &, const FinderTagChanges &)> m_onDelivery;
    std::unique_ptr<TagWatcher> m_watcher;
    std::thread m_thread;
};

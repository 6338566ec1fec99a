// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/tagmonitor.h"

#include "platform/log.h"
#include "tags/tagwatcher.h"

FinderTagMonitor::FinderTagMonitor(Options options) : m_onDelivery(options.onDelivery)
{
    // The worker only posts to this object; posts still queued when it is destroyed are dropped
    // with it, so nothing arrives after destruction.
    TagWatcher::Callbacks callbacks{
        [this](const FinderTagMap &map, const FinderTagChanges &changes) {
            QMetaObject::invokeMethod(
                this, [this, map, changes] { deliver(map, changes); }, Qt::QueuedConnection);
        },
        [this](const QString &line) {
            QMetaObject::invokeMethod(
                this, [line] { Log::write(line); }, Qt::QueuedConnection);
        }};
    m_watcher = std::make_unique<TagWatcher>(options, std::move(callbacks));
    m_thread = std::thread([watcher = m_watcher.get()] { watcher->run(); });
}

FinderTagMonitor::~FinderTagMonitor()
{
    m_watcher->stop();
    m_thread.join();
}

void FinderTagMonitor::deliver(const FinderTagMap &map, const FinderTagChanges &changes)
{
    if (m_onDelivery)
        m_onDelivery(map, changes);
    Q_EMIT tagsChanged(map);
}

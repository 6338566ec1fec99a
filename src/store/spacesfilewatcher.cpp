// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/spacesfilewatcher.h"

#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
// Turns inotify events on folders into one changed() signal about a single file. The constructor
// opens a non-blocking descriptor and gives it to a socket notifier, so the event loop calls
// readEvents() when news is waiting. watch() fills m_watches through addWatch(); readEvents()
// matches events against that list and drops the entries of a folder that went. Such a folder is
// watched again only when the owner calls watch().
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM |
                                   IN_CREATE | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                   IN_MOVE_SELF | IN_ONLYDIR;
} // namespace

SpacesFileWatcher::SpacesFileWatcher(const QString &filePath, QObject *parent)
    : QObject(parent), m_filePath(filePath)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without inotify the object stays silent: m_fd remains negative, watch() returns at once and
    // changed() is not emitted.
    if (m_fd < 0) {
        Log::write(QStringLiteral("Stowly: cannot watch the spaces file for other programs' "
                                  "changes — ") +
                   QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SpacesFileWatcher::readEvents);
    watch();
}

SpacesFileWatcher::~SpacesFileWatcher()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SpacesFileWatcher::watch()
{
    if (m_fd < 0)
        return;
    const QFileInfo file(m_filePath);
    addWatch(file.absolutePath(), file.fileName());
    // A spaces file kept elsewhere (a synced folder) behind a link changes there.
    if (file.isSymLink()) {
        const QFileInfo target(file.symLinkTarget());
        addWatch(target.absolutePath(), target.fileName());
    }
}

void SpacesFileWatcher::addWatch(const QString &folder, const QString &name)
{
    const QByteArray encodedName = QFile::encodeName(name);
    for (const Watch &w : std::as_const(m_watches)) {
        if (w.folder == folder && w.name == encodedName)
            return;
    }
    // inotify returns the same descriptor for a folder it already watches, so a link and its
    // target in one folder make two entries with one wd. A folder that does not exist fails here
    // and leaves no entry, so a later watch() tries it again.
    const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kFolderEvents);
    if (wd >= 0)
        m_watches.append(Watch{wd, folder, encodedName});
}

void SpacesFileWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    bool relevant = false;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Events vary in length: len counts the name with its null padding, so the step to the
            // next event must include it.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // The kernel dropped events, and one of them may have been about the file, so this
            // counts as news.
            if (event->mask & IN_Q_OVERFLOW) {
                relevant = true;
                continue;
            }
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // The folder went (or moved): watch it again by its path once it is back.
                if (!(event->mask & IN_IGNORED))
                    ::inotify_rm_watch(m_fd, event->wd);
                m_watches.removeIf([event](const Watch &w) { return w.wd == event->wd; });
                relevant = true;
                continue;
            }
            if (event->len == 0)
                continue;
            const QByteArray name(event->name);
            for (const Watch &w : std::as_const(m_watches)) {
                if (w.wd == event->wd && w.name == name)
                    relevant = true;
            }
        }
    }
    // One signal for the whole batch, however many events a save caused.
    if (relevant)
        Q_EMIT changed();
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/filefacts.h"

#include "tags/filetaskqueue.h"

#include <QFile>
#include <QMimeDatabase>

#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace {

QStringList namesOf(const QMimeType &type)
{
    QStringList names{type.iconName(), type.genericIconName()};
    names.removeDuplicates();
    names.removeAll(QString());
    return names;
}

} // namespace

// Lets jobs hand answers back only while the FileFacts lives.
struct FileFacts::Inbox {
    std::mutex mutex;
    FileFacts *owner = nullptr;

    void post(const QString &path, const FileFact &fact)
    {
        std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(
                owner, [owner = owner, path, fact] { owner->take(path, fact); },
                Qt::QueuedConnection);
    }
};

FileFacts::FileFacts(QObject *parent, std::chrono::milliseconds stuckAfter)
    : QObject(parent), m_queue(std::make_unique<FileTaskQueue>(stuckAfter)),
      m_inbox(std::make_shared<Inbox>())
{
    m_inbox->owner = this;
}

FileFacts::~FileFacts()
{
    std::lock_guard lock(m_inbox->mutex);
    m_inbox->owner = nullptr;
}

std::optional<FileFact> FileFacts::fact(const QString &path)
{
    if (const auto it = m_facts.constFind(path); it != m_facts.constEnd())
        return *it;
    lookUpLater(path);
    return std::nullopt;
}

void FileFacts::refresh()
{
    for (auto it = m_facts.cbegin(); it != m_facts.cend(); ++it)
        lookUpLater(it.key());
}

void FileFacts::lookUpLater(const QString &path)
{
    if (m_pending.contains(path))
        return;
    m_pending.insert(path);
    FileFact unreachable;
    unreachable.kind = FileFact::Kind::unreachable;
    m_queue->post(
        [inbox = m_inbox, path, unreachable] {
            inbox->post(path, FileTaskQueue::reach(path) ? lookUp(path) : unreachable);
        },
        [inbox = m_inbox, path, unreachable] { inbox->post(path, unreachable); });
}

void FileFacts::take(const QString &path, const FileFact &fact)
{
    // A lookup left behind as stuck answers twice: unreachable first, then what the file system
    // said once it woke up. Either way the latest answer is the truth.
    m_pending.remove(path);
    auto it = m_facts.find(path);
    if (it != m_facts.end() && *it == fact)
        return;
    m_facts.insert(path, fact);
    Q_EMIT known(path);
}

FileFact FileFacts::lookUp(const QString &path)
{
    FileFact fact;
    // A relative path would be looked up against whatever folder the process runs in.
    if (!path.startsWith(u'/'))
        return fact;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // A FUSE mount whose daemon is gone answers ENOTCONN; anything else counts as not there.
        if (errno == ENOTCONN)
            fact.kind = FileFact::Kind::unreachable;
        fact.iconNames = iconNamesByName(path);
        return fact;
    }
    if (S_ISDIR(st.st_mode)) {
        fact.kind = FileFact::Kind::folder;
        fact.iconNames = {QStringLiteral("folder"), QStringLiteral("inode-directory")};
        return fact;
    }
    fact.kind = FileFact::Kind::file;
    fact.size = qint64(st.st_size);
    static const QMimeDatabase db;
    // Sniffed from the content only when the name says nothing.
    fact.iconNames = namesOf(db.mimeTypeForFile(path));
    return fact;
}

QStringList FileFacts::iconNamesByName(const QString &path)
{
    static const QMimeDatabase db;
    return namesOf(db.mimeTypeForFile(path, QMimeDatabase::MatchExtension));
}

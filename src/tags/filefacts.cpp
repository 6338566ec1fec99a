// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/filefacts.h"

#include "tags/filetaskqueue.h"

#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

// One shared list per type, so that thousands of answers about files of a few types hold a few
// lists between them.
QStringList namesOf(const QMimeType &type)
{
    static std::mutex mutex;
    static QHash<QString, QStringList> byType;
    const QString typeName = type.name();
    std::lock_guard lock(mutex);
    if (const auto it = byType.constFind(typeName); it != byType.cend())
        return *it;
    QStringList names{type.iconName(), type.genericIconName()};
    names.removeDuplicates();
    names.removeAll(QString());
    byType.insert(typeName, names);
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

FileFacts::FileFacts(QObject *parent, std::chrono::milliseconds stuckAfter, qsizetype mostFacts)
    : QObject(parent), m_queue(std::make_unique<FileTaskQueue>(stuckAfter)),
      m_inbox(std::make_shared<Inbox>()), m_mostFacts(std::max<qsizetype>(mostFacts, 1))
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
    if (const auto it = m_facts.find(path); it != m_facts.end()) {
        it->used = ++m_uses;
        return it->fact;
    }
    lookUpLater(path);
    return std::nullopt;
}

void FileFacts::ask(const QString &path, QObject *context,
                    std::function<void(const FileFact &)> answer)
{
    m_waiting[path].append({QPointer<QObject>(context), std::move(answer)});
    lookUpLater(path);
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
        [inbox = m_inbox, path, unreachable] { inbox->post(path, unreachable); },
        FileTaskQueue::mountOf(path));
}

void FileFacts::take(const QString &path, const FileFact &fact)
{
    // A lookup left behind as stuck answers twice: unreachable first, then what the file system
    // said once it woke up. Either way the latest answer is the truth.
    const bool wasPending = m_pending.remove(path);
    const auto waiting = m_waiting.take(path);
    auto it = m_facts.find(path);
    const bool wasUnreachable = it != m_facts.end() && it->fact.kind == FileFact::Kind::unreachable;
    const bool changed = it == m_facts.end() || it->fact != fact;
    if (changed) {
        m_facts.insert(path, {fact, ++m_uses});
        if (m_facts.size() > m_mostFacts)
            trim();
        Q_EMIT known(path);
    } else {
        it->used = ++m_uses;
    }
    for (const auto &[context, answer] : waiting) {
        if (context)
            answer(fact);
    }
    // A late answer from a file system that hung: it answers again, so the files taken as out of
    // reach meanwhile are looked at again.
    if (changed && !wasPending && wasUnreachable && fact.kind != FileFact::Kind::unreachable) {
        for (auto other = m_facts.cbegin(); other != m_facts.cend(); ++other) {
            if (other->fact.kind == FileFact::Kind::unreachable)
                lookUpLater(other.key());
        }
    }
}

void FileFacts::trim()
{
    // Down to three quarters of the cap at once, so that trimming is rare.
    std::vector<quint64> uses;
    uses.reserve(size_t(m_facts.size()));
    for (const Entry &entry : std::as_const(m_facts))
        uses.push_back(entry.used);
    const size_t dropped = uses.size() - size_t(m_mostFacts - m_mostFacts / 4);
    std::nth_element(uses.begin(), uses.begin() + qsizetype(dropped), uses.end());
    const quint64 keepFrom = uses[dropped];
    m_facts.removeIf(
        [keepFrom](QHash<QString, Entry>::iterator it) { return it->used < keepFrom; });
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

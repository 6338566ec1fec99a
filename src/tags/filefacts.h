// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FileTaskQueue;

// What the file system says about one path, as a row shows it.
struct FileFact {
    enum class Kind {
        missing,
        folder,
        file,
        // Its file system does not answer (a stopped FUSE daemon, a dead NFS server).
        unreachable,
    };
    Kind kind = Kind::missing;
    // None when the attributes cannot be read.
    std::optional<qint64> size;
    // The theme icon names of the file's type, best first (by its name alone when it is not
    // there).
    QStringList iconNames;

    bool operator==(const FileFact &) const = default;
    bool exists() const { return kind == Kind::folder || kind == Kind::file; }
};

// Looks up facts about users' files (existence, kind, size, type) on a FileTaskQueue, so that
// whoever shows them never waits on a disk. `fact()` answers at once from what is known and
// starts a lookup for a path it does not know; `known()` then tells that an answer arrived.
// Each file system is looked at on a lane of its own, so a hung one holds up only its own files;
// a file held up by a hung file system is reported as unreachable once the queue gives up on it.
// At most `mostFacts` answers are kept: past that, those asked for least recently go.
class FileFacts : public QObject {
    Q_OBJECT
public:
    explicit FileFacts(QObject *parent = nullptr,
                       std::chrono::milliseconds stuckAfter = std::chrono::seconds(2),
                       qsizetype mostFacts = 20000);
    ~FileFacts() override;

    // What is known of the file at `path`; none while it is being looked up.
    std::optional<FileFact> fact(const QString &path);
    // Looks at the file at `path` afresh and calls `answer` with what was found, on this object's
    // thread, unless `context` is gone by then.
    void ask(const QString &path, QObject *context, std::function<void(const FileFact &)> answer);
    // How many answers are kept.
    qsizetype size() const { return m_facts.size(); }
    // Looks again at every path known (the answers stay until the new ones arrive, and
    // `known()` follows only for those that changed).
    void refresh();
    // Whether lookups are under way.
    bool isBusy() const { return !m_pending.isEmpty(); }

    // Looks at the file at `path` now, in the calling thread (may wait on the disk).
    static FileFact lookUp(const QString &path);
    // The icon names of a file's type as its name alone gives them (touches no disk).
    static QStringList iconNamesByName(const QString &path);

Q_SIGNALS:
    void known(const QString &path);

private:
    struct Inbox;
    struct Entry {
        FileFact fact;
        quint64 used = 0;
    };
    void lookUpLater(const QString &path);
    void take(const QString &path, const FileFact &fact);
    void trim();

    std::unique_ptr<FileTaskQueue> m_queue;
    std::shared_ptr<Inbox> m_inbox;
    QHash<QString, Entry> m_facts;
    QSet<QString> m_pending;
    QHash<QString, QList<QPair<QPointer<QObject>, std::function<void(const FileFact &)>>>>
        m_waiting;
    qsizetype m_mostFacts;
    quint64 m_uses = 0;
};

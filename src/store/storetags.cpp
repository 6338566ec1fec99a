// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/log.h"
#include "store/store.h"
#include "tags/filefacts.h"
#include "tags/filetags.h"
#include "tags/filetaskqueue.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <malloc.h>
#include <mutex>
#include <sys/stat.h>

// Tag reads and writes on users' files run on a FileTaskQueue, never on the main thread: a
// file on a mount that stopped answering would otherwise freeze the panel, the tray and the bus.
// A sync pass works on a snapshot of the Spaces (a shared copy, so taking it costs nothing) and
// hands back what to change; the change is made only if the Spaces are still that snapshot,
// otherwise the pass runs again on the Spaces as they now are.

namespace {

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool holdsTag(const QStringList &names, const QString &tag)
{
    return std::any_of(names.cbegin(), names.cend(), [&tag](const QString &name) {
        return name.compare(tag, Qt::CaseInsensitive) == 0;
    });
}

// Whether the folder holds anything.
bool holdsEntries(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    bool any = false;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))) {
            any = true;
            break;
        }
    }
    ::closedir(dir);
    return any;
}

} // namespace

// What the worker remembers between passes: the device each file was last found on, so that a
// file that is gone can be told apart from a file system that is gone (unmounted, or a mount
// point left empty).
struct FileMemory {
    std::mutex mutex;
    QHash<QString, dev_t> devices;
};

struct Store::TagFiles {
    FileTaskQueue queue;
    std::shared_ptr<Liveness> liveness = std::make_shared<Liveness>();
    std::shared_ptr<FileMemory> memory = std::make_shared<FileMemory>();
    std::optional<FinderTagMap> pendingMap;
    FinderTagChanges pendingChanges;
    bool passRunning = false;
    quint64 generation = 0;
    int writesPending = 0;
    // Records whose files a write is still putting their Space's tag on (an add, a rename), with
    // the number of such writes under way. Until those end, the records count as not tag-sourced
    // but their files as carrying the tag.
    QHash<QUuid, int> tagging;

    ~TagFiles() { liveness->end(); }
};

struct Store::TagPass {
    QList<Space> spaces;
    FinderTagMap map;
    FinderTagChanges changes;
    quint64 generation = 0;

    struct Outcome {
        QList<std::pair<int, Resource>> renamed; // row → the record with its new path
        QList<int> removed;                      // ascending
        QList<Resource> added;
    };
    QList<Outcome> outcomes;

    void compute(FileMemory &memory);

private:
    enum class Verdict { keep, remove };
    Verdict check(const QString &path, const QString &tag, FileMemory &memory) const;
    bool isDeleted(const QString &path, FileMemory &memory) const;
    QString follow(const QString &path) const;

    QSet<QString> m_gone;
    QHash<QString, QString> m_moved;
};

QString Store::TagPass::follow(const QString &path) const
{
    QString at = path;
    // Bounded: a chain of renames within one burst is short, and a cycle leads nowhere new.
    for (int step = 0; step < 16; ++step) {
        const auto next = m_moved.constFind(at);
        if (next == m_moved.cend())
            break;
        at = *next;
    }
    return at;
}

// Whether the file at `path`, which reads as missing, is known to be deleted rather than out of
// reach: the monitor saw it go; or its nearest existing folder sits on the device the file was
// last found on; or, never found since start, its own folder is still there and not empty (an
// unmounted file system leaves an empty mount point, or none).
bool Store::TagPass::isDeleted(const QString &path, FileMemory &memory) const
{
    if (m_gone.contains(path))
        return true;
    std::optional<dev_t> device;
    {
        std::lock_guard lock(memory.mutex);
        const auto known = memory.devices.constFind(path);
        if (known != memory.devices.cend())
            device = *known;
    }
    const QString parent = folderOf(path);
    for (QString folder = parent;; folder = folderOf(folder)) {
        if (!FileTaskQueue::reach(folder))
            return false;
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            if (device)
                return st.st_dev == *device;
            return folder == parent && holdsEntries(folder);
        }
        if ((errno != ENOENT && errno != ENOTDIR) || folder == u'/')
            return false;
    }
}

Store::TagPass::Verdict Store::TagPass::check(const QString &path, const QString &tag,
                                              FileMemory &memory) const
{
    if (!FileTaskQueue::reach(path))
        return Verdict::keep; // on a file system that does not answer
    int error = 0;
    const QStringList names = FinderTags::names(path, error);
    if (error == 0) {
        if (!holdsTag(names, tag)) {
            std::lock_guard lock(memory.mutex);
            memory.devices.remove(path);
            return Verdict::remove;
        }
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            std::lock_guard lock(memory.mutex);
            memory.devices.insert(path, st.st_dev);
        }
        return Verdict::keep;
    }
    if ((error == ENOENT || error == ENOTDIR) && isDeleted(path, memory)) {
        std::lock_guard lock(memory.mutex);
        memory.devices.remove(path);
        return Verdict::remove;
    }
    // Permission denied, an I/O error, a file system gone or not answering: kept until the file
    // is known to be untagged or deleted.
    return Verdict::keep;
}

void Store::TagPass::compute(FileMemory &memory)
{
    m_gone = QSet<QString>(changes.gone.cbegin(), changes.gone.cend());
    for (const auto &[from, to] : std::as_const(changes.moved))
        m_moved.insert(from, to);
    static const QSet<QString> none;

    outcomes.resize(spaces.size());
    for (qsizetype s = 0; s < spaces.size(); ++s) {
        // Read through const access only: a write access would copy the Spaces.
        const Space &space = std::as_const(spaces).at(s);
        Outcome &outcome = outcomes[s];
        const auto entry = map.constFind(space.finderTag.toLower());
        const QSet<QString> &paths = entry == map.cend() ? none : *entry;

        QSet<QString> held;
        held.reserve(space.resources.size());
        for (const Resource &resource : space.resources) {
            if (resource.isFile())
                held.insert(resource.value);
        }

        // Tag-sourced resources: the map answers for the files it lists; the others are asked
        // themselves whether they still carry the tag, or moved, or are only out of reach.
        QSet<QString> existing;
        existing.reserve(held.size());
        for (qsizetype r = 0; r < space.resources.size(); ++r) {
            const Resource &resource = space.resources[r];
            const std::optional<QString> path = taggablePath(resource);
            if (resource.fromFinderTag && path && !paths.contains(*path)) {
                const QString target = follow(*path);
                if (target != *path && paths.contains(target) && !held.contains(target)) {
                    Resource moved = resource;
                    const Resource before = Resource::from(QUrl::fromLocalFile(*path));
                    const Resource after = Resource::from(QUrl::fromLocalFile(target));
                    moved.value = after.value;
                    // A label the user chose stays; the file's own name follows the file.
                    if (moved.name == before.name)
                        moved.name = after.name;
                    held.insert(moved.value);
                    existing.insert(moved.value);
                    outcome.renamed.append({int(r), moved});
                    continue;
                }
                if (check(*path, space.finderTag, memory) == Verdict::remove) {
                    outcome.removed.append(int(r));
                    continue;
                }
            }
            if (resource.isFile())
                existing.insert(resource.value);
        }

        QStringList fresh;
        for (const QString &path : paths) {
            if (path.startsWith(u'/') && !existing.contains(path))
                fresh.append(path);
        }
        std::sort(fresh.begin(), fresh.end());
        for (const QString &path : std::as_const(fresh)) {
            Resource resource = Resource::from(QUrl::fromLocalFile(path));
            // A path spelled otherwise than the record keeps it ("/a//b") would come back at
            // every sync; its record form is what must be new.
            if (existing.contains(resource.value))
                continue;
            // The map may be older than a tag just taken off here: the file has the last word,
            // unless it cannot be asked.
            if (FileTaskQueue::reach(path)) {
                int error = 0;
                const QStringList names = FinderTags::names(path, error);
                if ((error == 0 && !holdsTag(names, space.finderTag)) || error == ENOENT)
                    continue;
            }
            existing.insert(resource.value);
            resource.fromFinderTag = true;
            outcome.added.append(resource);
        }
    }
}

Store::TagFiles &Store::tagFiles()
{
    if (!m_tagFiles)
        m_tagFiles = std::make_shared<TagFiles>();
    return *m_tagFiles;
}

bool Store::isFileWorkPending() const
{
    return m_tagFiles &&
           (m_tagFiles->passRunning || m_tagFiles->pendingMap || m_tagFiles->writesPending > 0);
}

FileFacts *Store::fileFacts()
{
    if (!m_fileFacts)
        m_fileFacts = new FileFacts(this);
    return m_fileFacts;
}

void Store::syncFinderTaggedFiles(const FinderTagMap &taggedFiles, const FinderTagChanges &changes)
{
    TagFiles &files = tagFiles();
    files.pendingMap = taggedFiles;
    files.pendingChanges.moved += changes.moved;
    files.pendingChanges.gone += changes.gone;
    if (!files.passRunning)
        runTagPass();
}

void Store::runTagPass()
{
    TagFiles &files = tagFiles();
    if (!files.pendingMap)
        return;
    auto pass = std::make_shared<TagPass>();
    pass->spaces = m_spaces;
    pass->map = std::move(*files.pendingMap);
    pass->changes = std::move(files.pendingChanges);
    pass->generation = ++files.generation;
    files.pendingMap.reset();
    files.pendingChanges = {};
    files.passRunning = true;

    const std::weak_ptr<TagPass> weak = pass;
    files.queue.post(
        [pass, memory = files.memory, liveness = files.liveness, store = this] {
            pass->compute(*memory);
            liveness->post(store, [store, pass] { store->applyTagPass(pass); });
        },
        [weak, liveness = files.liveness, store = this] {
            if (const std::shared_ptr<TagPass> pass = weak.lock())
                liveness->post(store, [store, pass] { store->tagPassLeftBehind(pass); });
        });
}

void Store::tagPassLeftBehind(const std::shared_ptr<TagPass> &pass)
{
    TagFiles &files = tagFiles();
    if (pass->generation != files.generation || !files.passRunning)
        return;
    // The same news again: the files that held the pass up now count as out of reach.
    files.passRunning = false;
    requeueTagPass(pass);
}

void Store::requeueTagPass(const std::shared_ptr<TagPass> &pass)
{
    TagFiles &files = tagFiles();
    if (!files.pendingMap)
        files.pendingMap = pass->map;
    files.pendingChanges.moved = pass->changes.moved + files.pendingChanges.moved;
    files.pendingChanges.gone = pass->changes.gone + files.pendingChanges.gone;
    runTagPass();
}

void Store::applyTagPass(const std::shared_ptr<TagPass> &pass)
{
    TagFiles &files = tagFiles();
    if (pass->generation != files.generation || !files.passRunning)
        return; // a pass left behind that came back after all
    files.passRunning = false;
    if (!m_spaces.isSharedWith(pass->spaces)) {
        // The Spaces changed while the files were read: read again against them.
        requeueTagPass(pass);
        return;
    }
    // Let go of the snapshot, so that the changes below do not copy the Spaces.
    pass->spaces = {};

    bool anyChanged = false;
    // Announced before the first change signal only, so a sync that changes nothing stays silent.
    const auto announce = [this, &anyChanged] {
        if (!anyChanged)
            setActivity(Activity::SyncingTags);
        anyChanged = true;
    };
    for (int s = 0; s < int(pass->outcomes.size()) && s < m_spaces.size(); ++s) {
        const TagPass::Outcome &outcome = pass->outcomes[s];
        if (outcome.renamed.isEmpty() && outcome.removed.isEmpty() && outcome.added.isEmpty())
            continue;
        announce();
        for (const auto &[row, resource] : outcome.renamed) {
            m_spaces[s].resources[row] = resource;
            Q_EMIT resourceChanged(s, row);
        }
        if (!outcome.removed.isEmpty())
            removeRows(s, outcome.removed);
        if (!outcome.added.isEmpty()) {
            QList<Resource> &into = m_spaces[s].resources;
            const int first = static_cast<int>(into.size());
            into.append(outcome.added);
            Q_EMIT resourcesInserted(s, first, static_cast<int>(into.size()) - 1);
        }
    }
    if (anyChanged) {
        Q_EMIT spacesChanged();
        setActivity(Activity::None);
        scheduleSave();
    }
    // The first pass follows the crawl of the whole home, whose buffers are gone once this pass
    // is: return their pages to the system rather than keep them for the life of the process.
    if (pass->generation == 1)
        QTimer::singleShot(0, this, [] { ::malloc_trim(0); });
    runTagPass();
}

bool Store::carriesSpaceTag(const Resource &resource)
{
    return resource.fromFinderTag || tagFiles().tagging.contains(resource.id);
}

void Store::noteTagWrite(const QUuid &resourceId)
{
    ++tagFiles().tagging[resourceId];
}

bool Store::endTagWrite(const QUuid &resourceId)
{
    TagFiles &files = tagFiles();
    const auto at = files.tagging.find(resourceId);
    if (at == files.tagging.end())
        return true;
    if (--at.value() > 0)
        return false;
    files.tagging.erase(at);
    return true;
}

void Store::writeTags(std::function<bool(QString *error)> write,
                      std::function<void(const QString &error)> done)
{
    TagFiles &files = tagFiles();
    ++files.writesPending;
    // Answered once: by the write, or by the watchdog when the write is held up.
    auto answered = std::make_shared<std::atomic_bool>(false);
    auto finish = std::make_shared<std::function<void(const QString &)>>(
        [this, done = std::move(done)](const QString &error) {
            --tagFiles().writesPending;
            done(error);
        });
    files.queue.post(
        [write = std::move(write), answered, finish, liveness = files.liveness, store = this] {
            QString error;
            const bool ok = write(&error);
            if (answered->exchange(true))
                return;
            if (ok)
                error.clear();
            else if (error.isEmpty())
                error = QStringLiteral("The tags could not be written.");
            liveness->post(store, [finish, error] { (*finish)(error); });
        },
        [answered, finish, liveness = files.liveness, store = this] {
            if (answered->exchange(true))
                return;
            liveness->post(store, [finish] { (*finish)(FileTaskQueue::hungMessage()); });
        });
}

void Store::retagSpaceFiles(int spaceIndex, const QString &oldTag, const QString &newTag)
{
    // Adding first and removing second cannot work when the names differ only in case: the tag
    // operations compare without case, so the add would find the old spelling and the remove
    // would then take the tag off. Such a rename respells the tag in place; meanwhile the old
    // spelling still counts as the tag.
    const bool caseOnly = oldTag.compare(newTag, Qt::CaseInsensitive) == 0;
    const QUuid spaceId = m_spaces.at(spaceIndex).id;
    const QList<Resource> resources = m_spaces.at(spaceIndex).resources;
    for (int r = 0; r < resources.size(); ++r) {
        const Resource &resource = resources.at(r);
        // Records still waiting for an earlier write (an add, a rename) follow this one too.
        if (!carriesSpaceTag(resource))
            continue;
        const std::optional<QString> path = taggablePath(resource);
        if (!path)
            continue;
        // Saved as not tag-sourced until its file has the new tag: should Stowly stop before
        // that, the next start puts the tag on the file instead of dropping the record.
        if (!caseOnly && resource.fromFinderTag) {
            m_spaces[spaceIndex].resources[r].fromFinderTag = false;
            Q_EMIT resourceChanged(spaceIndex, r);
        }
        noteTagWrite(resource.id);
        auto tagged = std::make_shared<std::atomic_bool>(false);
        writeTags(
            [oldTag, newTag, caseOnly, tagged, path = *path](QString *error) {
                if (!FileTaskQueue::reach(path, error))
                    return false;
                if (caseOnly) {
                    *tagged = FinderTags::respell(oldTag, newTag, path, error);
                    return tagged->load();
                }
                *tagged = FinderTags::add(newTag, path, error);
                return *tagged && FinderTags::remove(oldTag, path, error);
            },
            [this, tagged, spaceId, newTag, id = resource.id, path = *path](const QString &error) {
                const bool last = endTagWrite(id);
                if (!error.isEmpty()) {
                    showToast(QStringLiteral("Could not update a file tag"));
                    Log::write(QStringLiteral("Stowly: could not update the file tag of %1 — %2")
                                   .arg(path, error));
                }
                // Tag-sourced again once the last write for it has put on its Space's tag.
                if (*tagged && last)
                    markTagSourced(spaceId, id, path, newTag);
            });
    }
}

void Store::linkExistingFilesToFinderTags()
{
    struct Candidate {
        QUuid id;
        QString tag;
        QString path;
        QString error;     // after the job: why the tag could not be put on
        bool done = false; // after the job: tagged
    };
    auto candidates = std::make_shared<QList<Candidate>>();
    for (const Space &space : std::as_const(m_spaces)) {
        for (const Resource &resource : space.resources) {
            // Only absolute paths: a relative one would name whatever file sits at that name in
            // the folder the process happens to run in.
            const std::optional<QString> path = taggablePath(resource);
            if (path && !resource.fromFinderTag)
                candidates->append({resource.id, space.finderTag, *path, {}, false});
        }
    }
    if (candidates->isEmpty())
        return;

    TagFiles &files = tagFiles();
    ++files.writesPending;
    auto answered = std::make_shared<std::atomic_bool>(false);
    const auto apply = [this, candidates] {
        --tagFiles().writesPending;
        bool changed = false;
        for (const Candidate &candidate : std::as_const(*candidates)) {
            if (!candidate.error.isEmpty())
                Log::write(QStringLiteral("Stowly: could not tag %1 — %2")
                               .arg(candidate.path, candidate.error));
            if (!candidate.done)
                continue;
            // Still the same record in a Space with that tag: it is tag-sourced now.
            for (int s = 0; s < m_spaces.size(); ++s) {
                if (m_spaces.at(s).finderTag.compare(candidate.tag, Qt::CaseInsensitive) != 0)
                    continue;
                const QList<Resource> &resources = m_spaces.at(s).resources;
                for (int r = 0; r < resources.size(); ++r) {
                    const Resource &resource = resources.at(r);
                    if (resource.id == candidate.id && resource.value == candidate.path &&
                        !resource.fromFinderTag) {
                        m_spaces[s].resources[r].fromFinderTag = true;
                        changed = true;
                        Q_EMIT resourceChanged(s, r);
                    }
                }
            }
        }
        if (changed) {
            Q_EMIT spacesChanged();
            scheduleSave();
        }
    };
    files.queue.post(
        [candidates, answered, apply, liveness = files.liveness, store = this] {
            for (Candidate &candidate : *candidates) {
                // Missing files are left alone, and so are files out of reach this time.
                struct stat st {};
                if (!FileTaskQueue::reach(candidate.path) ||
                    ::stat(QFile::encodeName(candidate.path).constData(), &st) != 0)
                    continue;
                candidate.done = FinderTags::add(candidate.tag, candidate.path, &candidate.error);
            }
            if (!answered->exchange(true))
                liveness->post(store, apply);
        },
        [answered, liveness = files.liveness, store = this] {
            // Held up by a file system that stopped answering: the rest waits for the next start.
            if (!answered->exchange(true))
                liveness->post(store, [store] { --store->tagFiles().writesPending; });
        });
}

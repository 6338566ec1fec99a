// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/tagwatcher.h"

#include "tags/filetags.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Keeps an in-memory index of the tagged files and folders below one root in step with the disk.
// `run()` crawls the tree, then polls for inotify events, and an event leads to a re-read, a drop
// or a fresh crawl of the path it names. These steps update `m_folders`, `m_pathByWatch` and
// `m_tagged` and set `m_changed`; `flush()` later turns the index into a map plus the moves and
// removals of the burst. Folders without a watch are covered by periodic rescans, which compare
// their listing with the index. The maps have no lock, so they belong to the thread in `run()`.
constexpr uint32_t kWatchMask = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// A burst that never goes quiet is still delivered after this many coalescing windows.
constexpr int kLongestBurst = 10;

// The root "/" already ends in a slash; adding another would give "//", which no stored path
// starts with.
QByteArray prefixOf(const QByteArray &path)
{
    return path.endsWith('/') ? path : path + '/';
}

// With the prefix "/h/", "/h/a" is a direct child, while "/h/a/b" has a further slash at index 4
// and is not.
bool isDirectChild(const QByteArray &path, const QByteArray &prefix)
{
    return path.startsWith(prefix) && path.indexOf('/', prefix.size()) < 0;
}

// Erases `path` and everything below it, calling `onErase` for each entry first. Keys that only
// start with the same bytes ("a-b" next to "a") are not below it, hence the two lookups.
template <typename Value, typename OnErase>
void eraseSubtree(std::map<QByteArray, Value> &map, const QByteArray &path, OnErase onErase)
{
    if (auto it = map.find(path); it != map.end()) {
        onErase(*it);
        map.erase(it);
    }
    // `path` is still read here, after the first erase, so callers must not pass a reference to a
    // key of the map itself.
    const QByteArray prefix = prefixOf(path);
    for (auto it = map.lower_bound(prefix); it != map.end() && it->first.startsWith(prefix);) {
        onErase(*it);
        it = map.erase(it);
    }
}

} // namespace

// The root is made absolute and loses any trailing slash, because paths are compared byte by byte
// with `m_root` and used as map keys.
TagWatcher::TagWatcher(const FinderTagMonitorOptions &options, Callbacks callbacks)
    : m_options(options), m_callbacks(std::move(callbacks))
{
    const QString root = m_options.root.isEmpty() ? QDir::homePath() : m_options.root;
    m_root = QFile::encodeName(QDir::cleanPath(QDir(root).absolutePath()));
    m_options.coalescing = std::max(m_options.coalescing, std::chrono::milliseconds(1));
    // The lower bound keeps the loop in `run()` from rescanning without a pause when the interval
    // is zero or negative.
    m_options.rescanInterval = std::max(m_options.rescanInterval, std::chrono::milliseconds(10));
    m_threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    startInotify();
}

// `run()` must have returned before this, since it polls both descriptors. Closing the inotify
// instance also frees its watches.
TagWatcher::~TagWatcher()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_wake >= 0)
        ::close(m_wake);
}

// The flag is set before the write, so a poll ended by the write finds it set. The counter is not
// read back, which leaves the descriptor readable and makes later polls return at once too. A
// failed write is ignored, as `run()` looks at the flag itself.
void TagWatcher::stop()
{
    m_stop.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

void TagWatcher::startInotify()
{
    // Without an instance every folder counts as unwatched and is rescanned.
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Watches go with their instance, so the count starts again at zero when an overflow replaces
    // it.
    m_watchCount.store(0);
}

// Returns the watch descriptor, or a negative errno. The folder is counted before the kernel is
// asked, and the count is given back on failure. The kernel returns the existing descriptor for a
// folder it already watches, so a caller that finds the result in `m_pathByWatch` must take one
// off `m_watchCount`.
int TagWatcher::addWatch(int fd, const QByteArray &path)
{
    const int limit = m_options.maxWatches;
    // Adding and testing in one atomic step keeps parallel callers within the limit. With a limit
    // of 2, the callers that see 0 and 1 go on, and the one that sees 2 gives its place back.
    if (m_watchCount.fetch_add(1) >= limit && limit > 0) {
        m_watchCount.fetch_sub(1);
        return -ENOSPC;
    }
    // The root may itself be a symbolic link (a home folder on another disk); nothing below it.
    // A path too long for the kernel is watched through the open folder, which was opened
    // without following a link.
    int watch;
    if (path.size() < TagCrawler::shortPathLength) {
        const uint32_t mask = m_root == path ? (kWatchMask & ~IN_DONT_FOLLOW) : kWatchMask;
        watch = ::inotify_add_watch(m_inotify, path.constData(), mask);
    } else {
        const QByteArray open = "/proc/self/fd/" + QByteArray::number(fd);
        watch = ::inotify_add_watch(m_inotify, open.constData(), kWatchMask & ~IN_DONT_FOLLOW);
    }
    if (watch < 0) {
        const int error = errno;
        m_watchCount.fetch_sub(1);
        return -error;
    }
    return watch;
}

void TagWatcher::run()
{
    crawl(m_root, m_threads);
    if (m_stop.load())
        return;
    reportLimit();
    // Forced, so that the first map is delivered even when nothing is tagged.
    flush(true);

    // With the default 40 ms this is 400 ms. Events arriving every 30 ms keep pushing
    // `m_quietUntil` ahead, yet the map goes out about 400 ms after the burst began.
    const auto longestBurst = m_options.coalescing * kLongestBurst;
    m_nextRescan = Clock::now() + m_options.rescanInterval;
    while (!m_stop.load()) {
        Clock::time_point due = m_nextRescan;
        if (m_burstStart)
            due = std::min({due, m_quietUntil, *m_burstStart + longestBurst});
        // Rounded up, because a remaining 0.4 ms cut to 0 would make the loop spin until the time
        // is reached. A time already past gives a negative wait, which is raised to 0 below.
        qint64 wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
        // Without the wake-up descriptor, `stop()` is noticed by looking often.
        if (m_wake < 0)
            wait = std::min<qint64>(wait, 50);
        // `poll` skips negative descriptors, so a missing inotify instance leaves just the timed
        // rescans.
        pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, int(std::max<qint64>(wait, 0)));
        if (m_stop.load())
            break;
        if (ready > 0 && (fds[0].revents & POLLIN) && readEvents()) {
            const auto now = Clock::now();
            if (!m_burstStart)
                m_burstStart = now;
            m_quietUntil = now + m_options.coalescing;
            reportLimit();
        }
        const auto now = Clock::now();
        if (m_burstStart && (now >= m_quietUntil || now >= *m_burstStart + longestBurst))
            flush(false);
        if (now >= m_nextRescan) {
            rescanUnwatched();
            reportLimit();
            flush(false);
            // Counted from the end of the rescan, so a slow one is still followed by a full
            // interval.
            m_nextRescan = Clock::now() + m_options.rescanInterval;
        }
    }
}

// Forgets what is known at and below `path`, then reads it from disk. Tagged entries found again
// pass through both `m_erased` and `m_arrived`; `takeChanges()` leaves them out because their path
// is tagged again.
void TagWatcher::crawl(const QByteArray &path, int threads)
{
    drop(path);
    if (path == m_root) {
        struct stat st {};
        // The device is read again with each crawl of the root, since another file system may have
        // been mounted there in the meantime.
        m_device = ::stat(m_root.constData(), &st) == 0 ? st.st_dev : 0;
    }
    const TagCrawler crawler(
        m_device, m_root, [this](int fd, const QByteArray &folder) { return addWatch(fd, folder); },
        m_stop);
    merge(crawler.crawl(path, threads));
    noteMissingRoot();
}

void TagWatcher::merge(TagCrawler::Result &&result)
{
    // A folder whose watch is already known under another path moved there unseen (its old
    // parent was not watched): its old entries go, but the watch stays.
    std::unordered_set<int> fresh;
    std::vector<QByteArray> stale;
    for (const TagCrawler::Folder &folder : result.folders) {
        if (folder.watch < 0)
            continue;
        fresh.insert(folder.watch);
        const auto known = m_pathByWatch.find(folder.watch);
        if (known != m_pathByWatch.end()) {
            // `addWatch()` counted this folder a second time, although the kernel handed back the
            // watch it already had.
            m_watchCount.fetch_sub(1);
            if (known->second != folder.path)
                stale.push_back(known->second);
        }
    }
    // Stale paths are dropped before the new ones are stored; the other way round, a drop could
    // remove entries that were just merged.
    for (const QByteArray &path : stale)
        drop(path, &fresh);
    for (TagCrawler::Folder &folder : result.folders) {
        if (folder.watch >= 0)
            m_pathByWatch[folder.watch] = folder.path;
        else
            m_watchRefused = true;
        m_folders[std::move(folder.path)] = Folder{folder.watch, folder.watch < 0, folder.inode};
    }
    for (const TagCrawler::Tagged &tagged : result.tagged)
        setTagged(tagged.path, tagged.value, tagged.inode);
}

// Forgets `path` and everything below it: folders with their watches, tagged entries and
// remembered tags. Watches in `keep` stay in the kernel, because the same folder now goes by
// another path and would otherwise go unwatched; `merge()` has already corrected their count.
void TagWatcher::drop(const QByteArray &path, const std::unordered_set<int> *keep)
{
    eraseSubtree(m_folders, path, [this, keep](const auto &entry) {
        const int watch = entry.second.watch;
        if (watch < 0)
            return;
        // The descriptor may already stand for another path, and that mapping must survive.
        if (const auto it = m_pathByWatch.find(watch);
            it != m_pathByWatch.end() && it->second == entry.first)
            m_pathByWatch.erase(it);
        if (keep && keep->count(watch))
            return;
        ::inotify_rm_watch(m_inotify, watch);
        m_watchCount.fetch_sub(1);
    });
    m_tagged.eraseSubtree(path, [this](const QByteArray &entry, const Tagged &tagged) {
        noteErased(entry, tagged);
        m_changed = true;
    });
    eraseSubtree(m_replaced, path, [](const auto &) {});
}

void TagWatcher::noteMissingRoot()
{
    // A missing root stays listed as an unwatched folder, so the rescans notice its return.
    if (!m_folders.count(m_root))
        m_folders[m_root] = Folder{};
}

// Brings the index in line with one path on disk. A missing entry and one without the attribute
// end the same way: it leaves the index.
void TagWatcher::readEntry(const QByteArray &path)
{
    std::optional<QByteArray> value = TagCrawler::readTags(path);
    struct stat st {};
    const TagCrawler::ShortPath reachable(path);
    if (value && reachable.get() && ::lstat(reachable.get(), &st) == 0)
        setTagged(path, *value, st.st_ino);
    else
        eraseTagged(path);
}

void TagWatcher::setTagged(const QByteArray &path, const QByteArray &value, ino_t inode)
{
    const Tagged *known = m_tagged.find(path);
    // Repeated events for an unchanged entry stop here, including the one caused by
    // `restoreReplaced()` writing the attribute, so they lead to no delivery.
    if (known && known->value == value && known->inode == inode)
        return;
    // The value's bytes are shared with its entry in m_values.
    auto shared = m_values.constFind(value);
    if (shared == m_values.cend()) {
        QStringList names = FinderTags::parse(value);
        for (QString &name : names)
            name = name.toLower();
        shared = m_values.insert(value, names);
    }
    // A changed value on the same inode is no arrival; a new path or a new inode is.
    if (!known || known->inode != inode)
        m_arrived[inode] = path;
    m_tagged.set(path, Tagged{inode, shared.key()});
    m_changed = true;
}

void TagWatcher::eraseTagged(const QByteArray &path)
{
    if (const std::optional<Tagged> tagged = m_tagged.take(path)) {
        noteErased(path, *tagged);
        m_changed = true;
    }
}

void TagWatcher::noteErased(const QByteArray &path, const Tagged &tagged)
{
    // `emplace` keeps the first path noted for an inode, while `m_arrived` keeps the last. A file
    // renamed a → b → c in one burst is thus reported as one move, a → c.
    m_erased.emplace(tagged.inode, path);
}

// The reference points into `m_values` and holds until that hash is changed.
const QStringList &TagWatcher::namesOf(const QByteArray &value)
{
    static const QStringList none;
    const auto it = m_values.constFind(value);
    return it == m_values.cend() ? none : *it;
}

FinderTagChanges TagWatcher::takeChanges()
{
    // An entry that went and one with the same inode that came in the same burst are one file
    // that moved (the watched tree is on one file system). Entries found again where they were
    // (a folder crawled anew) are no news.
    FinderTagChanges changes;
    for (const auto &[inode, path] : m_erased) {
        if (m_tagged.find(path))
            continue;
        const auto arrived = m_arrived.find(inode);
        if (arrived != m_arrived.end() && arrived->second != path) {
            // The arrival may itself have been erased or replaced later in the burst, so it counts
            // as a move just when the index still has this inode there.
            const Tagged *now = m_tagged.find(arrived->second);
            if (now && now->inode == inode) {
                changes.moved.append({QFile::decodeName(path), QFile::decodeName(arrived->second)});
                continue;
            }
        }
        changes.gone.append(QFile::decodeName(path));
    }
    m_erased.clear();
    m_arrived.clear();
    return changes;
}

// Empties the queue of the non-blocking descriptor and tells whether there were events. `run()`
// uses the answer to start or prolong a burst.
bool TagWatcher::readEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    bool any = false;
    for (;;) {
        const ssize_t size = ::read(m_inotify, buffer, sizeof buffer);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            return any;
        any = true;
        for (const char *at = buffer; at < buffer + size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // After an overflow the rest of the buffer refers to watches of the closed instance,
            // and the new crawl has already read the current state.
            if (!handle(event->wd, event->mask, event->len ? event->name : ""))
                return true;
            at += sizeof(inotify_event) + event->len;
        }
    }
}

// Applies one event to the index. Returns false when the inotify instance was replaced and the
// events already read must be discarded.
bool TagWatcher::handle(int watch, uint32_t mask, const char *name)
{
    if (mask & IN_Q_OVERFLOW) {
        // Events were lost: start again from a clean slate.
        ::close(m_inotify);
        m_folders.clear();
        m_pathByWatch.clear();
        if (!m_tagged.empty())
            m_changed = true;
        m_tagged.forEach(
            [this](const QByteArray &folder, const QByteArray &name, const Tagged &tagged) {
                noteErased(TaggedEntries::join(folder, name), tagged);
            });
        m_tagged.clear();
        m_replaced.clear();
        startInotify();
        crawl(m_root, m_threads);
        return false;
    }
    const auto known = m_pathByWatch.find(watch);
    // Events still queued for a watch that `drop()` removed arrive here, including its closing
    // `IN_IGNORED`, and are skipped.
    if (known == m_pathByWatch.end())
        return true;
    // A copy, since the steps below may erase the map entry it comes from.
    const QByteArray folder = known->second;

    if (mask & IN_IGNORED) {
        // The kernel took the watch away: the folder is rescanned from now on.
        m_pathByWatch.erase(known);
        m_watchCount.fetch_sub(1);
        if (const auto it = m_folders.find(folder);
            it != m_folders.end() && it->second.watch == watch)
            it->second.watch = -1;
        return true;
    }
    // An event without a name is about the watched folder itself. For the root, and for folders
    // whose parent has no watch, this is the one event that tells of it.
    if (*name == '\0') {
        if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            // A move reported after the folder was already found again at this path is old news.
            // (The root alone may be reached through a link.)
            const auto it = m_folders.find(folder);
            struct stat st {};
            const TagCrawler::ShortPath reachable(folder);
            const int found = !reachable.get()   ? -1
                              : folder == m_root ? ::stat(reachable.get(), &st)
                                                 : ::lstat(reachable.get(), &st);
            if ((mask & IN_MOVE_SELF) && it != m_folders.end() && found == 0 &&
                st.st_ino == it->second.inode)
                return true;
            drop(folder);
            noteMissingRoot();
        } else if (mask & IN_ATTRIB) {
            readEntry(folder);
        }
        return true;
    }

    const size_t length = std::strlen(name);
    const bool isFolder = mask & IN_ISDIR;
    // Hidden folders are left out, but hidden files are not.
    if ((isFolder && name[0] == '.') || !TagCrawler::isFaithful(name, length))
        return true;
    const QByteArray path = TagCrawler::join(folder, name, length);
    if (mask & (IN_DELETE | IN_MOVED_FROM))
        drop(path);
    if (mask & IN_CREATE) {
        // A folder is crawled rather than just read, because things may have been made in it
        // before its watch existed. After "mkdir -p a/b", b may have no event of its own.
        if (isFolder)
            crawl(path, 1);
        else
            readEntry(path);
    }
    if (mask & IN_MOVED_TO) {
        if (isFolder)
            crawl(path, 1);
        else
            movedOnto(path);
    }
    if (mask & IN_ATTRIB) {
        // A folder seen for the first time here was unreadable before and may be readable now.
        if (isFolder && !m_folders.count(path))
            crawl(path, 1);
        else
            readEntry(path);
    }
    return true;
}

// Handles a file renamed to `path`, possibly over a tagged one. Such a replacement sends no delete
// event for the old file, so the index still holds its tags at this point.
void TagWatcher::movedOnto(const QByteArray &path)
{
    struct stat st {};
    const TagCrawler::ShortPath reachable(path);
    if (!reachable.get() || ::lstat(reachable.get(), &st) != 0) {
        drop(path);
        return;
    }
    if (std::optional<QByteArray> value = TagCrawler::readTags(path)) {
        setTagged(path, *value, st.st_ino);
        m_replaced.erase(path);
        return;
    }
    // Editors save by renaming a new file over the old one, which loses the old file's
    // attributes. Remember the old tags; the flush puts them back unless the new file gets tags
    // of its own first.
    QByteArray previous;
    if (const Tagged *tagged = m_tagged.find(path))
        previous = tagged->value;
    else if (const auto replaced = m_replaced.find(path); replaced != m_replaced.end())
        previous = replaced->second.value;
    eraseTagged(path);
    if (!previous.isNull() && S_ISREG(st.st_mode))
        m_replaced[path] = Replaced{st.st_ino, previous};
    else
        m_replaced.erase(path);
}

// Writes remembered tags back if the path still holds the same regular file, by inode, and it has
// no tags yet. `readEntry()` then indexes whatever is on disk, so a failed write leaves the entry
// untagged. It does not touch `m_replaced`, which the loop is walking through.
void TagWatcher::restoreReplaced()
{
    for (const auto &[path, replaced] : m_replaced) {
        struct stat st {};
        const TagCrawler::ShortPath reachable(path);
        if (reachable.get() && ::lstat(reachable.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_ino == replaced.inode && !TagCrawler::readTags(path)) {
            // XATTR_CREATE: tags that appeared meanwhile win.
            ::lsetxattr(reachable.get(), FinderTags::attributeName, replaced.value.constData(),
                        size_t(replaced.value.size()), XATTR_CREATE);
        }
        readEntry(path);
    }
    m_replaced.clear();
}

// Ends the burst and delivers the map if the index changed and the result differs from the last
// one. `force` skips both tests.
void TagWatcher::flush(bool force)
{
    m_burstStart.reset();
    // Done before the map is built, so a file saved by renaming does not lose its tags for one
    // delivery.
    if (!m_replaced.empty())
        restoreReplaced();
    if (!m_changed && !force)
        return;
    m_changed = false;
    // The map is made here and handed over; the watcher keeps only its digest.
    FinderTagMap map;
    quint64 digest = 0;
    QHash<QByteArray, qsizetype> uses;
    m_tagged.forEach([&](const QByteArray &folder, const QByteArray &name, const Tagged &tagged) {
        const QStringList &tags = namesOf(tagged.value);
        if (tags.isEmpty())
            return;
        const QString path = QFile::decodeName(TaggedEntries::join(folder, name));
        for (const QString &tag : tags)
            map[tag].insert(path);
        // Order-free: a sum of one mixed hash per entry.
        const size_t where = qHash(name, qHash(folder, 0x9e3779b9));
        // The multiplier is made odd because an odd factor loses no bits of the value's hash
        // modulo 2^64.
        digest += (quint64(where) << 1 | 1) * quint64(qHash(tagged.value, 7));
        ++uses[tagged.value];
    });
    // Values no entry holds any more go.
    if (m_values.size() > 2 * uses.size() + 64) {
        for (auto it = m_values.begin(); it != m_values.end();)
            it = uses.contains(it.key()) ? std::next(it) : m_values.erase(it);
    }
    // Taken before the digest test, so the next burst starts with empty lists even if this one is
    // not delivered.
    FinderTagChanges changes = takeChanges();
    if (!force && digest == m_lastDigest && changes.moved.isEmpty())
        return;
    m_lastDigest = digest;
    m_callbacks.deliver(map, changes);
}

void TagWatcher::rescanUnwatched()
{
    // Paths are copied first because a rescan adds and removes folders. For the same reason each
    // one is looked up again below: an earlier rescan may have dropped it or given it a watch.
    std::vector<QByteArray> unwatched;
    for (const auto &[path, folder] : m_folders) {
        if (folder.watch < 0)
            unwatched.push_back(path);
    }
    for (const QByteArray &path : unwatched) {
        if (m_stop.load())
            return;
        const auto it = m_folders.find(path);
        if (it != m_folders.end() && it->second.watch < 0)
            rescan(path);
    }
}

// Reads one unwatched folder again and tries once more to watch it. Just its direct children are
// compared with the index; known subfolders have their own watch or their own rescan, and new ones
// are crawled.
void TagWatcher::rescan(const QByteArray &path)
{
    const bool isRoot = path == m_root;
    const TagCrawler::ShortPath reachable(path);
    const int fd = reachable.get() ? ::open(reachable.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC |
                                                                 (isRoot ? 0 : O_NOFOLLOW))
                                   : -1;
    if (fd < 0) {
        drop(path);
        noteMissingRoot();
        return;
    }
    struct stat st {};
    auto folder = m_folders.find(path);
    if (::fstat(fd, &st) != 0 || folder == m_folders.end() || st.st_ino != folder->second.inode ||
        (!isRoot && st.st_dev != m_device)) {
        // Not the folder known under this path: take it as new.
        ::close(fd);
        crawl(path, isRoot ? m_threads : 1);
        return;
    }
    // The watch is asked for before the listing, so a change made while the folder is being read
    // still sends an event.
    const int watch = addWatch(fd, path);
    if (watch >= 0) {
        const auto known = m_pathByWatch.find(watch);
        if (known != m_pathByWatch.end()) {
            m_watchCount.fetch_sub(1);
            // The kernel knows this folder under another path, so it moved here unseen. The crawl
            // lets `merge()` clear the old path and keep the watch.
            if (known->second != path) {
                ::close(fd);
                crawl(path, 1);
                return;
            }
        }
        m_pathByWatch[watch] = path;
        folder->second.watch = watch;
        folder->second.limited = false;
    } else {
        folder->second.limited = true;
        m_watchRefused = true;
    }
    readEntry(path);

    const QByteArray prefix = prefixOf(path);
    QSet<QByteArray> seen;
    std::vector<QByteArray> added;
    TagCrawler::list(fd, [&](const char *name, size_t length, unsigned char type, ino_t) {
        if ((type != DT_DIR && type != DT_REG) || (type == DT_DIR && name[0] == '.') ||
            !TagCrawler::isFaithful(name, length))
            return;
        const QByteArray child = TagCrawler::join(path, name, length);
        seen.insert(child);
        if (type == DT_REG)
            readEntry(child);
        else if (!m_folders.count(child))
            added.push_back(child);
    });
    ::close(fd);

    // Collected first and dropped afterwards, since `drop()` erases from the containers being
    // walked. A tagged subfolder can be listed twice; its second drop finds nothing.
    std::vector<QByteArray> gone;
    m_tagged.forEachIn(path, [&](const QByteArray &name, const Tagged &) {
        QByteArray child = TaggedEntries::join(path, name);
        if (!seen.contains(child))
            gone.push_back(std::move(child));
    });
    for (auto it = m_folders.lower_bound(prefix);
         it != m_folders.end() && it->first.startsWith(prefix); ++it) {
        if (isDirectChild(it->first, prefix) && !seen.contains(it->first))
            gone.push_back(it->first);
    }
    for (const QByteArray &child : gone)
        drop(child);
    for (const QByteArray &child : added)
        crawl(child, 1);
}

// Logs at most once per watcher. `m_watchRefused` spares counting the folders until a watch has
// been refused, and a count of zero leaves the message for a later call.
void TagWatcher::reportLimit()
{
    if (m_loggedLimit || !m_watchRefused)
        return;
    const auto unwatched = std::count_if(m_folders.begin(), m_folders.end(),
                                         [](const auto &entry) { return entry.second.limited; });
    if (unwatched == 0)
        return;
    m_loggedLimit = true;
    // The default 60000 ms is shown as 60 s.
    const double seconds = double(m_options.rescanInterval.count()) / 1000.0;
    m_callbacks.log(QStringLiteral("Stowly: %1 folders are not watched live (the inotify watch "
                                   "limit is reached); they are rescanned every %2 s")
                        .arg(unwatched)
                        .arg(seconds));
}

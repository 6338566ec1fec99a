// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/tagcrawler.h"

#include "tags/filetags.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace {

// True when the value holds something besides separators and white space.
bool holdsAName(const char *value, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const char c = value[i];
        if (c != ',' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            return true;
    }
    return false;
}

#ifndef __NR_getxattrat
// The same number on every architecture Debian builds for (the calls added since 5.x share one
// table), but missing from older kernel headers.
#define __NR_getxattrat 464
#endif

// struct xattr_args of <linux/xattr.h> (Linux 6.13).
struct XattrArgs {
    alignas(8) uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// Whether the kernel has getxattrat(2) (Linux 6.13): reading a tag relative to an open folder
// saves a path walk per file. Older kernels answer ENOSYS once, and paths are used from then on.
std::atomic_bool s_hasGetxattrat{true};

// getxattrat(fd, name, AT_SYMLINK_NOFOLLOW): the size read, or -1 with errno set.
ssize_t getTagsAt(int fd, const char *name, char *buffer, size_t size)
{
    XattrArgs args{reinterpret_cast<uintptr_t>(buffer), uint32_t(size), 0};
    return ::syscall(__NR_getxattrat, fd, name, AT_SYMLINK_NOFOLLOW, FinderTags::attributeName,
                     &args, sizeof args);
}

// Reads the attribute through `get(buffer, size)` (a getxattr of some kind), when it holds a name.
template <typename Get> std::optional<QByteArray> readWith(Get get)
{
    char buffer[1024];
    errno = 0;
    ssize_t size = get(buffer, sizeof buffer);
    if (size >= 0)
        return holdsAName(buffer, size_t(size)) ? std::optional(QByteArray(buffer, size))
                                                : std::nullopt;
    // A value longer than the buffer: ask for its size, then read it (it may grow in between).
    while (errno == ERANGE) {
        size = get(nullptr, 0);
        if (size < 0)
            break;
        QByteArray value(size + 64, Qt::Uninitialized);
        size = get(value.data(), size_t(value.size()));
        if (size >= 0) {
            value.truncate(size);
            return holdsAName(value.constData(), size_t(size)) ? std::optional(value)
                                                               : std::nullopt;
        }
    }
    return std::nullopt;
}

QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd) + '/';
}

} // namespace

// One crawl: a shared stack of folders to list, drained by every thread; each thread keeps its
// own results, joined at the end. A listed folder stays open until its subfolders are opened
// relative to it (no walk of the whole path per folder, and deep folders without opening their
// path piece by piece); a few such folders at a time, the rest are opened by path.
class TagCrawler::Walk {
public:
    Walk(const TagCrawler &crawler, const QByteArray &root) : m_crawler(crawler)
    {
        m_pending.push_back({root, nullptr});
    }

    void drain(Result &result)
    {
        std::vector<QByteArray> found;
        Pending item;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] {
                    return !m_pending.empty() || m_busy == 0 || m_crawler.m_stop.load();
                });
                if (m_pending.empty() || m_crawler.m_stop.load()) {
                    m_ready.notify_all();
                    return;
                }
                item = std::move(m_pending.back());
                m_pending.pop_back();
                ++m_busy;
            }
            const std::shared_ptr<const Opened> opened = visit(item, result, found);
            {
                std::lock_guard lock(m_mutex);
                for (QByteArray &child : found)
                    m_pending.push_back({std::move(child), opened});
                --m_busy;
            }
            found.clear();
            m_ready.notify_all();
        }
    }

private:
    // A listed folder held open for its subfolders; closed with the last of them.
    struct Opened {
        Opened(int fd, std::atomic_int &held) : fd(fd), held(held) { ++held; }
        ~Opened()
        {
            ::close(fd);
            --held;
        }
        Opened(const Opened &) = delete;
        Opened &operator=(const Opened &) = delete;
        const int fd;
        std::atomic_int &held;
    };
    struct Pending {
        QByteArray path;
        std::shared_ptr<const Opened> parent; // null: opened by path
    };
    // Folders held open at a time, far below any descriptor limit.
    static constexpr int kMostHeld = 64;

    // Lists the folder `item`, collecting its subfolders in `found`; returns the folder, still
    // open, when they are to be opened relative to it.
    std::shared_ptr<const Opened> visit(Pending &item, Result &result,
                                        std::vector<QByteArray> &found)
    {
        const QByteArray &path = item.path;
        const int noFollow = path == m_crawler.m_followed ? 0 : O_NOFOLLOW;
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow;
        int fd;
        if (item.parent) {
            const char *name = path.constData() + path.lastIndexOf('/') + 1;
            fd = ::openat(item.parent->fd, name, flags);
            item.parent.reset();
        } else if (path.size() < shortPathLength) {
            fd = ::open(path.constData(), flags);
        } else {
            const ShortPath reachable(path);
            fd = reachable.get() ? ::open(reachable.get(), flags) : -1;
        }
        if (fd < 0)
            return nullptr;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != m_crawler.m_device || !firstVisit(st.st_ino)) {
            ::close(fd);
            return nullptr;
        }
        const int watch = m_crawler.m_watch(fd, path);
        result.folders.push_back({path, st.st_ino, watch < 0 ? -1 : watch, watch < 0 ? -watch : 0});
        if (std::optional<QByteArray> value = readTagsOf(fd))
            result.tagged.push_back({path, std::move(*value), st.st_ino});

        // Without getxattrat, files are read by path: the folder's own while it is short enough
        // for any name in it, otherwise one through the open folder.
        const bool byPath = !s_hasGetxattrat.load(std::memory_order_relaxed);
        m_entry = byPath && path.size() >= shortPathLength ? procPath(fd) : path;
        if (!m_entry.endsWith('/'))
            m_entry.append('/');
        const qsizetype base = m_entry.size();
        list(fd, [&](const char *name, size_t length, unsigned char type, ino_t inode) {
            if (type == DT_DIR) {
                if (name[0] != '.' && isFaithful(name, length))
                    found.push_back(join(path, name, length));
            } else if (type == DT_REG) {
                std::optional<QByteArray> value;
                if (!byPath) {
                    value = readWith([&](char *buffer, size_t size) {
                        return getTagsAt(fd, name, buffer, size);
                    });
                }
                if (!byPath && !value && errno == ENOSYS) {
                    s_hasGetxattrat.store(false);
                    value = readTagsAt(fd, path, name, length);
                } else if (byPath) {
                    m_entry.truncate(base);
                    m_entry.append(name, qsizetype(length));
                    value = readWith([this](char *buffer, size_t size) {
                        return ::lgetxattr(m_entry.constData(), FinderTags::attributeName, buffer,
                                           size);
                    });
                }
                if (value && isFaithful(name, length))
                    result.tagged.push_back({join(path, name, length), std::move(*value), inode});
            }
        });
        if (!found.empty() && m_held.load(std::memory_order_relaxed) < kMostHeld)
            return std::make_shared<const Opened>(fd, m_held);
        ::close(fd);
        return nullptr;
    }

    // A folder reached twice (through a bind mount) is walked once.
    bool firstVisit(ino_t inode)
    {
        std::lock_guard lock(m_mutex);
        return m_visited.insert(inode).second;
    }

    const TagCrawler &m_crawler;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::atomic_int m_held{0}; // before m_pending, whose folders count themselves out of it
    std::vector<Pending> m_pending;
    std::unordered_set<ino_t> m_visited;
    int m_busy = 0;
    static thread_local QByteArray m_entry;
};

thread_local QByteArray TagCrawler::Walk::m_entry;

TagCrawler::TagCrawler(dev_t device, QByteArray followed, WatchFunction watch,
                       const std::atomic_bool &stop)
    : m_device(device), m_followed(std::move(followed)), m_watch(std::move(watch)), m_stop(stop)
{
}

TagCrawler::Result TagCrawler::crawl(const QByteArray &root, int threads) const
{
    Walk walk(*this, root);
    std::vector<Result> results(size_t(std::max(threads, 1)));
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < results.size(); ++i)
        helpers.emplace_back([&walk, &results, i] { walk.drain(results[i]); });
    walk.drain(results[0]);
    for (std::thread &helper : helpers)
        helper.join();

    Result all = std::move(results[0]);
    for (size_t i = 1; i < results.size(); ++i) {
        for (Folder &folder : results[i].folders)
            all.folders.push_back(std::move(folder));
        for (Tagged &tagged : results[i].tagged)
            all.tagged.push_back(std::move(tagged));
    }
    return all;
}

std::optional<QByteArray> TagCrawler::readTags(const QByteArray &path)
{
    const ShortPath reachable(path);
    if (!reachable.get())
        return std::nullopt;
    return readWith([&reachable](char *buffer, size_t size) {
        return ::lgetxattr(reachable.get(), FinderTags::attributeName, buffer, size);
    });
}

std::optional<QByteArray> TagCrawler::readTagsAt(int fd, const QByteArray &folder, const char *name,
                                                 size_t length)
{
    if (s_hasGetxattrat.load(std::memory_order_relaxed)) {
        std::optional<QByteArray> value =
            readWith([&](char *buffer, size_t size) { return getTagsAt(fd, name, buffer, size); });
        if (value || errno != ENOSYS)
            return value;
        s_hasGetxattrat.store(false);
    }
    const QByteArray path =
        folder.size() < shortPathLength ? join(folder, name, length) : procPath(fd) + name;
    return readWith([&path](char *buffer, size_t size) {
        return ::lgetxattr(path.constData(), FinderTags::attributeName, buffer, size);
    });
}

std::optional<QByteArray> TagCrawler::readTagsOf(int fd)
{
    return readWith([fd](char *buffer, size_t size) {
        return ::fgetxattr(fd, FinderTags::attributeName, buffer, size);
    });
}

TagCrawler::ShortPath::ShortPath(const QByteArray &path)
{
    if (path.size() < shortPathLength) {
        m_path = path;
        return;
    }
    // Opens the folders on the way a piece at a time, each piece a little under the limit.
    qsizetype at = 0;
    while (path.size() - at >= shortPathLength) {
        const qsizetype end = path.lastIndexOf('/', at + shortPathLength - 1);
        if (end <= at && !(at == 0 && end == 0)) {
            errno = ENAMETOOLONG;
            break;
        }
        const QByteArray piece = end == 0 ? QByteArray("/") : path.mid(at, end - at);
        const int next = ::openat(m_fd < 0 ? AT_FDCWD : m_fd, piece.constData(),
                                  O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = next;
        if (next < 0) {
            errno = error;
            return;
        }
        at = end + 1;
    }
    if (m_fd >= 0 && path.size() - at < shortPathLength)
        m_path = procPath(m_fd) + path.mid(at);
}

TagCrawler::ShortPath::~ShortPath()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TagCrawler::isFaithful(const char *name, size_t length)
{
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(name[i]) < 0x80;
    if (ascii)
        return true;
    const QByteArray bytes = QByteArray::fromRawData(name, qsizetype(length));
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

QByteArray TagCrawler::join(const QByteArray &folder, const char *name, size_t length)
{
    QByteArray path;
    path.reserve(folder.size() + qsizetype(length) + 1);
    path.append(folder);
    if (!path.endsWith('/'))
        path.append('/');
    path.append(name, qsizetype(length));
    return path;
}

#include "tags/tagcrawler.h"

#include "tags/filetags.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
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

} // namespace

// One crawl: a shared stack of folders to list, drained by every thread; each thread keeps its
// own results, joined at the end.
class TagCrawler::Walk {
public:
    Walk(const TagCrawler &crawler, const QByteArray &root) : m_crawler(crawler)
    {
        m_pending.push_back(root);
    }

    void drain(Result &result)
    {
        std::vector<QByteArray> found;
        QByteArray path;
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
                path = std::move(m_pending.back());
                m_pending.pop_back();
                ++m_busy;
            }
            visit(path, result, found);
            {
                std::lock_guard lock(m_mutex);
                for (QByteArray &child : found)
                    m_pending.push_back(std::move(child));
                --m_busy;
            }
            found.clear();
            m_ready.notify_all();
        }
    }

private:
    void visit(const QByteArray &path, Result &result, std::vector<QByteArray> &found)
    {
        const int noFollow = path == m_crawler.m_followed ? 0 : O_NOFOLLOW;
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != m_crawler.m_device || !firstVisit(st.st_ino)) {
            ::close(fd);
            return;
        }
        const int watch = m_crawler.m_watch(path.constData());
        result.folders.push_back({path, st.st_ino, watch < 0 ? -1 : watch, watch < 0 ? -watch : 0});
        if (std::optional<QByteArray> value = readTags(path.constData()))
            result.tagged.push_back({path, std::move(*value)});

        m_entry = path;
        if (!m_entry.endsWith('/'))
            m_entry.append('/');
        const qsizetype base = m_entry.size();
        list(fd, [&](const char *name, size_t length, unsigned char type) {
            if (type == DT_DIR) {
                if (name[0] != '.' && isFaithful(name, length))
                    found.push_back(join(path, name, length));
            } else if (type == DT_REG) {
                m_entry.truncate(base);
                m_entry.append(name, qsizetype(length));
                std::optional<QByteArray> value = readTags(m_entry.constData());
                if (value && isFaithful(name, length))
                    result.tagged.push_back({m_entry, std::move(*value)});
            }
        });
        ::close(fd);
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
    std::vector<QByteArray> m_pending;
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

std::optional<QByteArray> TagCrawler::readTags(const char *path)
{
    char buffer[1024];
    ssize_t size = ::lgetxattr(path, FinderTags::attributeName, buffer, sizeof buffer);
    if (size >= 0)
        return holdsAName(buffer, size_t(size)) ? std::optional(QByteArray(buffer, size))
                                                : std::nullopt;
    // A value longer than the buffer: ask for its size, then read it (it may grow in between).
    while (errno == ERANGE) {
        size = ::lgetxattr(path, FinderTags::attributeName, nullptr, 0);
        if (size < 0)
            break;
        QByteArray value(size + 64, Qt::Uninitialized);
        size = ::lgetxattr(path, FinderTags::attributeName, value.data(), size_t(value.size()));
        if (size >= 0) {
            value.truncate(size);
            return holdsAName(value.constData(), size_t(size)) ? std::optional(value)
                                                               : std::nullopt;
        }
    }
    return std::nullopt;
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

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// Walks a folder tree and reads every entry's tag attribute, on one or more threads. Folders whose
// names start with "." are skipped, symbolic links are not followed, other file systems are not
// entered, and unreadable folders are passed over. Paths are raw bytes; entries whose names do not
// survive a round trip through QFile::decodeName/encodeName are left out.
class TagCrawler {
public:
    struct Folder {
        QByteArray path;
        ino_t inode = 0;
        int watch = -1;     // the inotify watch, or -1
        int watchError = 0; // errno of a failed watch
    };
    struct Tagged {
        QByteArray path;
        QByteArray value; // the raw attribute, holding at least one name
        ino_t inode = 0;
    };
    struct Result {
        std::vector<Folder> folders;
        std::vector<Tagged> tagged;
    };
    // Given a folder open as `fd` at `path`, returns a watch descriptor or -errno. Called from
    // crawl threads before the folder is listed, so that nothing created during the listing goes
    // unseen.
    using WatchFunction = std::function<int(int fd, const QByteArray &path)>;

    // Only `followed` (the top of the whole search) may be reached through a symbolic link.
    TagCrawler(dev_t device, QByteArray followed, WatchFunction watch,
               const std::atomic_bool &stop);

    // Crawls the tree at `root` (itself included) with `threads` threads.
    Result crawl(const QByteArray &root, int threads) const;

    // The raw attribute of one entry, when it holds at least one name. Links are not followed.
    // Paths of any length.
    static std::optional<QByteArray> readTags(const QByteArray &path);
    // The same for the entry `name` in the open folder `fd` (at `folder`).
    static std::optional<QByteArray> readTagsAt(int fd, const QByteArray &folder, const char *name,
                                                size_t length);
    // The same for the open file or folder `fd`.
    static std::optional<QByteArray> readTagsOf(int fd);
    // Whether a name survives QFile::decodeName followed by QFile::encodeName unchanged.
    static bool isFaithful(const char *name, size_t length);
    static QByteArray join(const QByteArray &folder, const char *name, size_t length);

    // Calls `visit(name, length, type, inode)` for each entry of the open folder `fd` but "." and
    // "..", with the type from the entry itself (a stat only where the file system leaves it open).
    template <typename Visit> static void list(int fd, Visit visit)
    {
        alignas(dirent64) char buffer[32 * 1024];
        for (;;) {
            const ssize_t size = ::getdents64(fd, buffer, sizeof buffer);
            if (size <= 0)
                return;
            for (ssize_t at = 0; at < size;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
                at += entry->d_reclen;
                const char *name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                unsigned char type = entry->d_type;
                const ino_t inode = entry->d_ino;
                if (type == DT_UNKNOWN) {
                    struct stat st {};
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
                }
                visit(name, std::strlen(name), type, inode);
            }
        }
    }

    // A form of `path` that the kernel takes in one call: the path itself when it is short
    // enough, otherwise "/proc/self/fd/N/…" through a folder on the way, opened a piece at a
    // time and held open while this object lives.
    class ShortPath {
    public:
        explicit ShortPath(const QByteArray &path);
        ~ShortPath();
        ShortPath(const ShortPath &) = delete;
        ShortPath &operator=(const ShortPath &) = delete;
        // Null when a folder on the way cannot be opened (errno says why).
        const char *get() const { return m_path.isNull() ? nullptr : m_path.constData(); }

    private:
        QByteArray m_path;
        int m_fd = -1;
    };

    // Paths shorter than this are used as they are.
    static constexpr qsizetype shortPathLength = 4096 - 256;

private:
    class Walk;

    dev_t m_device;
    QByteArray m_followed;
    WatchFunction m_watch;
    const std::atomic_bool &m_stop;
};

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profilefiles.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace ProfileFiles {

namespace {

// Resolves, fingerprints and reads a browser's files through POSIX calls, and answers with an
// empty optional, or 0 for a lock's process, when something does not fit. No state is kept between
// calls, so reading does not check containment by itself: a caller that needs it resolves the path
// against the profile folder first and reads the path it gets back. The reading side refuses a
// link only in the last component of a path.
std::optional<QString> realPath(const QString &path)
{
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

} // namespace

std::optional<QString> inside(const QString &folder, const QString &path)
{
    const std::optional<QString> root = realPath(folder);
    const std::optional<QString> real = realPath(path);
    if (!root || !real)
        return std::nullopt;
    // The slash keeps a sibling folder from matching: with root /a/p, the file /a/p2/x starts with
    // the root but not with /a/p/. The folder itself does not count as inside.
    const QString prefix = root->endsWith(u'/') ? *root : *root + u'/';
    if (!real->startsWith(prefix))
        return std::nullopt;
    return real;
}

std::optional<Stamp> stamp(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Stamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                 qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::optional<QByteArray> read(const QString &path, qint64 limit)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. The type is checked
    // afterwards on the descriptor, so the file checked is the file read.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit) {
        // Files under /proc report no size: read those to their end, within the limit.
        QByteArray data(qsizetype(info.st_size > 0 ? info.st_size : 4096), Qt::Uninitialized);
        qsizetype done = 0;
        for (;;) {
            if (done == data.size()) {
                // A file with a size ends here once that many bytes are in, even if it has grown
                // since; one without doubles its buffer, from 4096 to 8192 and on.
                if (info.st_size > 0 || data.size() >= limit)
                    break;
                data.resize(std::min<qsizetype>(data.size() * 2, limit));
            }
            const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // A file cut short while it was read is taken as it was; the parsers refuse a torso.
        data.truncate(done);
        result = std::move(data);
    }
    ::close(fd);
    return result;
}

std::optional<QByteArray> readSmall(const QString &path)
{
    return read(path, 1024 * 1024);
}

qint64 lockOwner(const QString &link)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), target, sizeof target - 1);
    if (n <= 0)
        return 0;
    const QByteArray text(target, n);
    // The later separator wins, so a dash in the host name does not matter: "my-host-4242" gives
    // 4242. With neither, the index is -1 and the whole text is parsed.
    const qsizetype separator = std::max(text.lastIndexOf('+'), text.lastIndexOf('-'));
    bool ok = false;
    const qint64 pid = text.mid(separator + 1).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace ProfileFiles

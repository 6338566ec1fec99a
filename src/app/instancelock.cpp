// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instancelock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstanceLock {

namespace {

const char *const fileName = "/stowly.lock";

// The folder Qt falls back to when XDG_RUNTIME_DIR is not set.
std::string fallbackFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const passwd *user = getpwuid(geteuid());
    folder += "/runtime-";
    folder += user ? user->pw_name : std::to_string(geteuid());
    return folder;
}

bool isFallback(const std::string &folder)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    return !(runtime && *runtime) && folder == fallbackFolder();
}

// The fallback folder, made private to this user as Qt makes it; false when it is somebody
// else's, or not a real folder.
bool ensurePrivateFolder(const std::string &folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        errno = EACCES;
        return false;
    }
    return true;
}

} // namespace

std::string path()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    return (runtime && *runtime ? std::string(runtime) : fallbackFolder()) + fileName;
}

int open(const std::string &path, bool create)
{
    if (create) {
        const std::string folder = path.substr(0, path.rfind('/'));
        if (isFallback(folder) && !ensurePrivateFolder(folder))
            return -1;
    }
    // O_NOFOLLOW: a link at the path fails with ELOOP instead of reaching its target. O_NONBLOCK:
    // a FIFO planted there must not hang the open; it is refused below.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

bool heldElsewhere(const std::string &path)
{
    const int fd = open(path, false);
    if (fd < 0)
        return false;
    // A shared probe: it fails only against the running Stowly's exclusive lock.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace InstanceLock

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A FUSE mount whose daemon never answers: every call on a path below it waits in the kernel
// until the mount goes (then it fails with ENOTCONN), as with a stopped FUSE daemon.
class HungMount {
public:
    explicit HungMount(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        m_fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            return;
        const QByteArray options =
            "fd=" + QByteArray::number(m_fd) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
        m_ok = ::mount("hung", m_folder.constData(), "fuse.hung", 0, options.constData()) == 0;
    }
    ~HungMount()
    {
        if (m_ok)
            ::umount2(m_folder.constData(), MNT_DETACH);
        if (m_fd >= 0)
            ::close(m_fd); // aborts the calls still waiting
    }
    HungMount(const HungMount &) = delete;
    HungMount &operator=(const HungMount &) = delete;
    bool ok() const { return m_ok; }

private:
    QByteArray m_folder;
    int m_fd = -1;
    bool m_ok = false;
};

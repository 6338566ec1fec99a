// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Careful reading of a browser's files: read only, regular files only, nothing outside the
// profile the path was built from (a symbolic link pointing elsewhere is refused), size-capped.
namespace ProfileFiles {

constexpr qint64 kMaxSessionBytes = 64 * 1024 * 1024;

// Identifies one version of a file: a change of any field means it was rewritten.
struct Stamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    bool operator==(const Stamp &) const = default;
};

// The real path of `path` when it lies inside the real path of `folder`, else nothing.
std::optional<QString> inside(const QString &folder, const QString &path);
// The stamp of a regular file (links are not followed), or nothing.
std::optional<Stamp> stamp(const QString &path);
// The whole of a regular file no larger than `limit` (links are not followed), or nothing.
std::optional<QByteArray> read(const QString &path, qint64 limit = kMaxSessionBytes);
// A small settings file (profiles.ini and the like, up to 1 MB), or nothing.
std::optional<QByteArray> readSmall(const QString &path);
// The process named by a browser's lock link (Firefox "host:+PID", Chromium "host-PID"), or 0.
qint64 lockOwner(const QString &link);

} // namespace ProfileFiles

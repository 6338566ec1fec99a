// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/browsersession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Firefox's session store: `sessionstore-backups/recovery.jsonlz4` in the profile, rewritten by
// the browser every 15 s or so while it runs.
namespace FirefoxSession {

// mozLz4: the magic "mozLz40\0", the decoded size as a little-endian 32-bit number, one LZ4
// block. Nothing when the data is anything else or does not decode to exactly that size.
std::optional<QByteArray> decodeMozLz4(const QByteArray &data);

// The session's JSON: windows, their tabs with the current history entry, and the 1-based
// "selected" and "selectedWindow". Nothing for anything that is not such a session.
std::optional<BrowserSession> parse(const QByteArray &json);

// The profile folder a Firefox-family process uses: its -profile argument (relative ones taken
// from `cwd`), its -P name looked up in profiles.ini, else the default profile of `root`
// (installs.ini, then profiles.ini), preferring the candidate whose lock names `pid`.
std::optional<QString> profileFor(const QStringList &arguments, const QString &cwd,
                                  const QString &root, qint64 pid);

// Every profile listed in `root`'s profiles.ini, as absolute paths.
QStringList profiles(const QString &root);

} // namespace FirefoxSession

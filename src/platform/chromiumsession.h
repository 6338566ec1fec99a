// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/browsersession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Chromium's session files: `Sessions/Session_<time>` in the profile, a command log the browser
// appends to as tabs change (the magic "SNSS", a 32-bit version, then commands of a 16-bit size,
// an 8-bit id and a payload).
namespace ChromiumSession {

// Replays the log into windows and tabs. Nothing when the data is not an unencrypted SNSS log;
// a command cut short at the end (the browser was writing) ends the replay there.
std::optional<BrowserSession> parse(const QByteArray &data);

// The user-data folder of a Chromium-family process (--user-data-dir, relative ones taken from
// `cwd`, else `defaultDir`) and the profile folder inside it (--profile-directory, else
// "Default"). Nothing when the profile would lie outside the user-data folder.
struct Profile {
    QString userDataDir;
    QString profileDir;
};
std::optional<Profile> profileFor(const QStringList &arguments, const QString &cwd,
                                  const QString &defaultDir);

// The newest session log of a profile folder, or nothing.
std::optional<QString> newestSessionFile(const QString &profileDir);

// The open pages listed by the browser's remote-debugging service on loopback, when the
// user-data folder has a DevToolsActivePort file; the first page is the front one.
std::optional<BrowserSession> devToolsPages(const QString &userDataDir, int timeoutMs = 250);

} // namespace ChromiumSession

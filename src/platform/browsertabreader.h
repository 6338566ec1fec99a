// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/browsersession.h"
#include "platform/chromiumsession.h"
#include "platform/profilefiles.h"

#include <QHash>
#include <QString>

#include <optional>

// A browser window the user brought to the front: which browser and its process.
struct SeenBrowser {
    BrowserFamily family = BrowserFamily::firefox;
    QString name; // the window class, lower-cased: "firefox-esr", "chromium", …
    qint64 pid = 0;
    quint64 processStart = 0; // tells a reused process id from the browser's
    qint64 frontSince = 0;    // when the window came to the front, ns since the epoch
};

// Finds the page a browser shows from its own session files, without the browser's help:
// nothing is run, nothing written, nothing outside the profile read. Decoded sessions are kept
// by file version, so asking again while the browser has written nothing costs a stat or two.
class BrowserTabReader {
public:
    // `home` and `configHome` locate the browsers' default profiles.
    BrowserTabReader(QString home, QString configHome);
    BrowserTabReader();

    // The supported browser a window class names, with its lower-cased name; nothing otherwise.
    static std::optional<BrowserFamily> familyOf(const QString &windowClass);
    // When the process started (in clock ticks after boot), or nothing when it has ended.
    static std::optional<quint64> processStart(qint64 pid);

    // The http(s) URL of the page on show in `front`, a window of `browser`, or nothing (see
    // BrowserSessions::pageOnShow).
    std::optional<QString> currentURL(const SeenBrowser &browser, const FrontWindow &front);
    // The same for a known profile folder (Firefox) or user-data and profile folder (Chromium).
    // `frontSince` as in SeenBrowser; 0 when not known.
    std::optional<QString> firefoxURL(const QString &profileDir, const FrontWindow &front,
                                      qint64 frontSince = 0);
    std::optional<QString> chromiumURL(const ChromiumSession::Profile &profile,
                                       const FrontWindow &front);

private:
    struct Cached {
        ProfileFiles::Stamp stamp;
        std::optional<BrowserSession> session;
    };
    struct ProcessProfile {
        quint64 processStart = 0;
        QString firefox;
        ChromiumSession::Profile chromium;
    };
    const std::optional<BrowserSession> *session(const QString &path, BrowserFamily family);
    std::optional<ProcessProfile> profileOf(const SeenBrowser &browser);
    QString firefoxRoot(const QString &name) const;
    QString chromiumDefault(const QString &name) const;

    QString m_home;
    QString m_configHome;
    QHash<QString, Cached> m_sessions;
    QHash<qint64, ProcessProfile> m_profiles;
};

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/browsertabreader.h"

#include "platform/firefoxsession.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

#include <climits>

namespace {

// Finds the web address of the page a browser window shows by combining what /proc says about its
// process with the session data its profile holds. A request enters at currentURL, which checks
// that the process is still the one that was seen, has profileOf work out its profile, and then
// goes down the Firefox or the Chromium path. Both paths get parsed sessions from session(), match
// them against the window through BrowserSessions, and let only http and https links out. Profiles
// and parsed sessions are cached between calls, keyed by pid plus start time and by path plus file
// stamp. Any step that cannot be settled yields nothing rather than a guess.
constexpr QLatin1StringView kRecovery("/sessionstore-backups/recovery.jsonlz4");

// The process's command line, split at its NULs, or nothing when it cannot be read.
std::optional<QStringList> commandLine(qint64 pid)
{
    const std::optional<QByteArray> raw =
        ProfileFiles::read(QStringLiteral("/proc/%1/cmdline").arg(pid), 1024 * 1024);
    // The kernel gives an empty command line for a zombie, so empty counts as unreadable.
    if (!raw || raw->isEmpty())
        return std::nullopt;
    QStringList arguments;
    for (const QByteArray &argument : raw->split('\0'))
        arguments.append(QFile::decodeName(argument));
    // Each argument ends in a NUL, so the split leaves an empty piece at the end: "firefox\0-P\0"
    // gives three pieces, of which two are kept. Only one piece is dropped, so an empty last
    // argument that was really passed survives.
    if (arguments.size() > 1 && arguments.last().isEmpty())
        arguments.removeLast();
    return arguments;
}

QString workingFolder(qint64 pid)
{
    char target[PATH_MAX];
    const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/cwd").arg(pid));
    // readlink adds no terminating NUL, so the byte count it returns must set the length of the
    // name. Failure gives an empty string.
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    return n > 0 ? QFile::decodeName(QByteArray(target, n)) : QString();
}

} // namespace

BrowserTabReader::BrowserTabReader(QString home, QString configHome)
    : m_home(std::move(home)), m_configHome(std::move(configHome))
{
}

BrowserTabReader::BrowserTabReader()
    : BrowserTabReader(QDir::homePath(),
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
{
}

// Compares the whole class name without regard to case: "Firefox-esr" is Firefox, while a class
// that merely contains a listed name belongs to no family.
std::optional<BrowserFamily> BrowserTabReader::familyOf(const QString &windowClass)
{
    static const QStringList firefox = {QStringLiteral("firefox"), QStringLiteral("firefox-esr"),
                                        QStringLiteral("librewolf")};
    static const QStringList chromium = {QStringLiteral("chromium"),
                                         QStringLiteral("chromium-browser"),
                                         QStringLiteral("google-chrome"),
                                         QStringLiteral("google-chrome-beta"),
                                         QStringLiteral("google-chrome-unstable"),
                                         QStringLiteral("brave-browser"),
                                         QStringLiteral("vivaldi"),
                                         QStringLiteral("vivaldi-stable"),
                                         QStringLiteral("microsoft-edge"),
                                         QStringLiteral("microsoft-edge-beta"),
                                         QStringLiteral("microsoft-edge-dev")};
    const QString name = windowClass.toLower();
    if (firefox.contains(name))
        return BrowserFamily::firefox;
    if (chromium.contains(name))
        return BrowserFamily::chromium;
    return std::nullopt;
}

// A pid can be reused, so callers pair it with this start time, in clock ticks since boot, to tell
// one process from a later one. Nothing for a process that is gone, a zombie or dead.
std::optional<quint64> BrowserTabReader::processStart(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::optional<QByteArray> stat =
        ProfileFiles::read(QStringLiteral("/proc/%1/stat").arg(pid), 4096);
    if (!stat)
        return std::nullopt;
    // Fields after the command name (which may hold anything, so find its closing parenthesis
    // from the end): state is field 3, the start time field 22.
    const qsizetype close = stat->lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Skipping the parenthesis and the blank after it makes field 3 the first element, so field n
    // sits at index n - 3: the start time, field 22, is at 19, and at least 20 elements are
    // needed.
    const QList<QByteArray> fields = stat->mid(close + 2).split(' ');
    if (fields.size() < 20 || fields.first() == "Z" || fields.first() == "X")
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields.at(19).toULongLong(&ok);
    return ok ? std::optional<quint64>(start) : std::nullopt;
}

// The comparison is exact, so the name has to be in lower case; any name other than librewolf gets
// the Mozilla folder.
QString BrowserTabReader::firefoxRoot(const QString &name) const
{
    if (name == QLatin1StringView("librewolf"))
        return m_home + QLatin1StringView("/.librewolf");
    return m_home + QLatin1StringView("/.mozilla/firefox");
}

// Names without a case here are their own folder name, so google-chrome becomes google-chrome
// under the config folder.
QString BrowserTabReader::chromiumDefault(const QString &name) const
{
    QString folder = name;
    if (name == QLatin1StringView("chromium-browser"))
        folder = QStringLiteral("chromium");
    else if (name == QLatin1StringView("brave-browser"))
        folder = QStringLiteral("BraveSoftware/Brave-Browser");
    else if (name == QLatin1StringView("vivaldi-stable"))
        folder = QStringLiteral("vivaldi");
    return m_configHome + u'/' + folder;
}

// Has two levels of failure: a null pointer when the file has no stamp or is too large, and a
// pointer to an empty optional when it could not be read or parsed. The pointer leads into
// m_sessions, so use it before the next call, which may clear or replace the entry.
const std::optional<BrowserSession> *BrowserTabReader::session(const QString &path,
                                                               BrowserFamily family)
{
    // The stamp is taken before reading. If the file changes in between, the cached stamp is the
    // older one and the next call parses again instead of keeping outdated content.
    const std::optional<ProfileFiles::Stamp> stamp = ProfileFiles::stamp(path);
    if (!stamp || stamp->size > ProfileFiles::kMaxSessionBytes)
        return nullptr;
    if (const auto found = m_sessions.constFind(path);
        found != m_sessions.cend() && found->stamp == *stamp)
        return &found->session;

    // A failed read or parse is cached too, and is not tried again until the stamp changes.
    Cached cached{*stamp, std::nullopt};
    if (const std::optional<QByteArray> data = ProfileFiles::read(path)) {
        if (family == BrowserFamily::chromium) {
            cached.session = ChromiumSession::parse(*data);
        } else if (const std::optional<QByteArray> json = FirefoxSession::decodeMozLz4(*data)) {
            cached.session = FirefoxSession::parse(*json);
        }
    }
    // A handful of profiles at most are ever asked about; forget them all rather than grow.
    if (m_sessions.size() > 8)
        m_sessions.clear();
    return &m_sessions.insert(path, std::move(cached))->session;
}

std::optional<QString> BrowserTabReader::firefoxURL(const QString &profileDir,
                                                    const FrontWindow &front, qint64 frontSince)
{
    const std::optional<QString> file = ProfileFiles::inside(profileDir, profileDir + kRecovery);
    if (!file)
        return std::nullopt;
    const std::optional<BrowserSession> *decoded = session(*file, BrowserFamily::firefox);
    if (!decoded || !*decoded)
        return std::nullopt;
    FrontWindow shown = front;
    const std::optional<ProfileFiles::Stamp> stamp = ProfileFiles::stamp(*file);
    // A frontSince of zero or less counts as unknown. The file must be strictly newer: with equal
    // times the stored selection is not relied on.
    shown.savedSinceFront = stamp && frontSince > 0 && stamp->modified > frontSince;
    const std::optional<BrowserTab> tab =
        BrowserSessions::pageOnShow(**decoded, shown, BrowserFamily::firefox);
    return tab ? BrowserSessions::webLink(tab->url) : std::nullopt;
}

std::optional<QString> BrowserTabReader::chromiumURL(const ChromiumSession::Profile &profile,
                                                     const FrontWindow &front)
{
    // The profile must lie inside the user-data folder; everything read lies inside the profile.
    if (!ProfileFiles::inside(profile.userDataDir, profile.profileDir))
        return std::nullopt;
    const std::optional<BrowserSession> *decoded = nullptr;
    if (const std::optional<QString> file = ChromiumSession::newestSessionFile(profile.profileDir))
        decoded = session(*file, BrowserFamily::chromium);
    if (!decoded || !*decoded)
        return std::nullopt;
    // A matching tab settles the answer even if webLink refuses its address, so an internal page
    // ends here without the debugging service being asked.
    if (const std::optional<BrowserTab> tab =
            BrowserSessions::pageOnShow(**decoded, front, BrowserFamily::chromium))
        return BrowserSessions::webLink(tab->url);
    // The log knows the window but not yet its page: ask the browser itself when it offers its
    // debugging service. Its list does not say which window a page is in.
    const std::optional<QString> page =
        BrowserSessions::pageTitle(front.title, BrowserFamily::chromium);
    // Since that list cannot place a page in a window, the front window must first be one the
    // session log knows by its place. Without this, an incognito window's title could be matched
    // to a page of another window.
    if (!page || BrowserSessions::windowOf(**decoded, front) < 0)
        return std::nullopt;
    const std::optional<BrowserSession> pages = ChromiumSession::devToolsPages(profile.userDataDir);
    if (!pages || pages->windows.isEmpty())
        return std::nullopt;
    // Two listed pages with this title but different addresses give nothing.
    const std::optional<BrowserTab> tab =
        BrowserSessions::agreedPage(pages->windows.first().tabs, *page);
    return tab ? BrowserSessions::webLink(tab->url) : std::nullopt;
}

// Works out which profile a process uses from its command line, working folder and the default
// folder for its name. A cached answer counts only while the start time matches; an entry left by
// an earlier process with the same pid is overwritten.
std::optional<BrowserTabReader::ProcessProfile>
BrowserTabReader::profileOf(const SeenBrowser &browser)
{
    if (const auto found = m_profiles.constFind(browser.pid);
        found != m_profiles.cend() && found->processStart == browser.processStart)
        return *found;
    const std::optional<QStringList> arguments = commandLine(browser.pid);
    if (!arguments)
        return std::nullopt;
    const QString cwd = workingFolder(browser.pid);
    ProcessProfile profile;
    profile.processStart = browser.processStart;
    if (browser.family == BrowserFamily::firefox) {
        const std::optional<QString> dir =
            FirefoxSession::profileFor(*arguments, cwd, firefoxRoot(browser.name), browser.pid);
        if (!dir)
            return std::nullopt;
        profile.firefox = *dir;
    } else {
        const std::optional<ChromiumSession::Profile> dirs =
            ChromiumSession::profileFor(*arguments, cwd, chromiumDefault(browser.name));
        if (!dirs)
            return std::nullopt;
        profile.chromium = *dirs;
    }
    // Only a profile that exists is kept: a first start may not have made it yet.
    const QString folder =
        browser.family == BrowserFamily::firefox ? profile.firefox : profile.chromium.profileDir;
    if (QFileInfo(folder).isDir()) {
        // Clearing happens before the insert, so the cache holds at most 17 entries.
        if (m_profiles.size() > 16)
            m_profiles.clear();
        m_profiles.insert(browser.pid, profile);
    }
    return profile;
}

std::optional<QString> BrowserTabReader::currentURL(const SeenBrowser &browser,
                                                    const FrontWindow &front)
{
    const std::optional<quint64> start = processStart(browser.pid);
    // This has to come before profileOf, which reads /proc by pid alone and would store another
    // process's profile under the start time in browser.
    if (!start || *start != browser.processStart)
        return std::nullopt;
    const std::optional<ProcessProfile> profile = profileOf(browser);
    if (!profile)
        return std::nullopt;
    if (browser.family == BrowserFamily::firefox)
        return firefoxURL(profile->firefox, front, browser.frontSince);
    return chromiumURL(profile->chromium, front);
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/chromiumsession.h"

#include "platform/profilefiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace ChromiumSession {

namespace {

// Command ids of the session log (the ones that say which page each tab shows).
enum Command : quint8 {
    SetTabWindow = 0,
    SetTabIndexInWindow = 2,
    TabClosedOld = 3,
    WindowClosedOld = 4,
    PrunedFromBack = 5,
    UpdateTabNavigation = 6,
    SetSelectedNavigationIndex = 7,
    SetSelectedTabInIndex = 8,
    PrunedFromFront = 11,
    TabClosed = 16,
    WindowClosed = 17,
    SetWindowBounds = 14,
    SetActiveWindow = 20,
    Pruned = 24,
};

// Default values matter, as commands may name a tab before its window or selection is known.
// Window 0 means no window was given, and assemble leaves such a tab out. A current of -1 lies
// before the navigations, so assemble falls to the first one.
struct Tab {
    qint32 window = 0;
    qint32 visualIndex = 0;
    qint32 current = -1;
    std::map<qint32, BrowserTab> navigations; // by navigation index
};

// selectedVisual is compared with Tab::visualIndex; it is not a position in a list of tabs.
struct Window {
    qint32 selectedVisual = 0;
    bool closed = false;
    WindowPlace place;
};

// The browser's show states: 0 default and 4 inactive are normal windows too.
WindowPlace placeOf(qint32 x, qint32 y, qint32 width, qint32 height, qint32 showState)
{
    using State = WindowPlace::State;
    WindowPlace place;
    switch (showState) {
    case 0:
    case 1:
    case 4:
        place.state = State::normal;
        break;
    case 2:
        place.state = State::minimized;
        break;
    case 3:
        place.state = State::maximized;
        break;
    case 5:
        place.state = State::fullscreen;
        break;
    // An unknown show state keeps whatever state WindowPlace starts with.
    default:
        break;
    }
    // Bounds are filled in for a normal window with a real size. For a minimized, maximized or
    // fullscreen one they stay unset, so the state has to be looked at first.
    if (place.state == State::normal && width > 0 && height > 0)
        place.bounds = QRect(x, y, width, height);
    return place;
}

// Little-endian reads within one command's payload.
class Payload {
public:
    Payload(const char *data, qsizetype size) : m_data(data), m_size(size) {}

    bool int32(qint32 &out)
    {
        // The position moves on success alone, so a failed read leaves both the output and the
        // position as they were. The copy goes through memcpy because a payload may start at an
        // odd address in the log.
        if (m_pos + 4 > m_size)
            return false;
        std::memcpy(&out, m_data + m_pos, 4);
        m_pos += 4;
        return true;
    }
    // A pickled string: a 32-bit count, the units, padding to 4 bytes.
    bool bytes(qsizetype unit, const char *&start, qint32 &count)
    {
        if (!int32(count) || count < 0)
            return false;
        // The count is in units, not bytes. Five units of 2 bytes give a length of 10, and the
        // position then moves on by 12.
        const qsizetype length = qsizetype(count) * unit;
        if (length > m_size - m_pos)
            return false;
        start = m_data + m_pos;
        // The last string may end the payload without its padding, so the rounded position is held
        // at the end. The start pointer refers into the log's own bytes and lives no longer than
        // they do.
        m_pos = std::min(m_size, m_pos + ((length + 3) & ~qsizetype(3)));
        return true;
    }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

// Drops the navigations from index up to index + count and closes the gap. With entries 0 to 6,
// index 2 and count 3, entries 0 and 1 stay and 5 and 6 become 2 and 3. A current of 6 becomes 3;
// a current of 4, inside the gap, becomes 1, the entry just before it.
void prune(Tab &tab, qint32 index, qint32 count)
{
    // Map keys can't be changed in place, so the survivors move to a new map that then replaces
    // the old one.
    std::map<qint32, BrowserTab> kept;
    for (auto &[i, entry] : tab.navigations) {
        if (i < index)
            kept.emplace(i, std::move(entry));
        else if (i >= index + count)
            kept.emplace(i - count, std::move(entry));
    }
    tab.navigations = std::move(kept);
    if (tab.current >= index + count)
        tab.current -= count;
    else if (tab.current >= index)
        tab.current = index - 1;
}

// Stores one page of a tab's history. An index seen before is overwritten, which is how a later
// title or URL replaces the earlier one. Nothing is stored until all the fields have been read, so
// a short payload leaves no half-filled entry and no empty tab.
bool readNavigation(Payload p, std::map<qint32, Tab> &tabs)
{
    qint32 pickleSize = 0;
    qint32 tabId = 0;
    qint32 index = 0;
    const char *url = nullptr;
    const char *title = nullptr;
    qint32 urlLength = 0;
    qint32 titleLength = 0;
    // The reads must keep this order, since each starts where the last one ended. The URL has
    // 8-bit units and the title 16-bit ones; whatever follows the title is not looked at.
    if (!p.int32(pickleSize) || !p.int32(tabId) || !p.int32(index) || !p.bytes(1, url, urlLength) ||
        !p.bytes(2, title, titleLength))
        return false;
    BrowserTab entry;
    entry.url = QString::fromUtf8(url, urlLength);
    entry.title = QString::fromUtf16(reinterpret_cast<const char16_t *>(title), titleLength);
    tabs[tabId].navigations[index] = std::move(entry);
    return true;
}

// Turns the replayed state into windows with ordered tabs, one page for each tab. Both selected
// values in the result are positions in its lists, not the ids or visual indexes of the log.
BrowserSession assemble(std::map<qint32, Tab> &tabs, std::map<qint32, Window> &windows,
                        qint32 activeWindow)
{
    std::map<qint32, std::vector<std::pair<std::pair<qint32, qint32>, BrowserTab>>> byWindow;
    for (auto &[id, tab] : tabs) {
        // Looking up a window the log named through a tab alone creates it as open, with visual
        // index 0 selected, so its tabs are still listed. Tabs without a navigation are dropped
        // here, which also makes the std::prev below valid.
        if (tab.window == 0 || tab.navigations.empty() || windows[tab.window].closed)
            continue;
        // The entry at the selected index, else the nearest after it, else the last.
        auto entry = tab.navigations.lower_bound(tab.current);
        // With entries 0, 3 and 5, a current of 4 gives entry 5, and a current of 7 runs past the
        // end and also gives 5.
        if (entry == tab.navigations.end())
            entry = std::prev(tab.navigations.end());
        // The tab id follows the visual index in the sort key, so tabs with equal indexes still
        // come out in a fixed order.
        byWindow[tab.window].push_back({{tab.visualIndex, id}, entry->second});
    }
    BrowserSession session;
    for (auto &[windowId, list] : byWindow) {
        std::sort(list.begin(), list.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        BrowserWindow window;
        window.selected = 0;
        window.place = windows[windowId].place;
        for (const auto &[key, tab] : list) {
            // Visual indexes may have gaps, so the position is counted afresh: with tabs at 0 and
            // 2 and index 2 selected, the result is 1. If no tab matches, the first one stays
            // selected.
            if (key.first == windows[windowId].selectedVisual)
                window.selected = int(window.tabs.size());
            window.tabs.append(tab);
        }
        // An activeWindow of 0 means the log named none. It can't match here, as tabs of window 0
        // were left out above.
        if (windowId == activeWindow)
            session.selectedWindow = int(session.windows.size());
        session.windows.append(window);
    }
    // A lone window needs no active-window command to be the one meant.
    if (session.selectedWindow < 0 && session.windows.size() == 1)
        session.selectedWindow = 0;
    return session;
}

bool isDigits(const QString &text)
{
    // The empty check is needed because all_of holds for an empty text. Signs are refused too,
    // which toInt would accept.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Chromium's browser process rewrites its command line as one space-joined string: the
// options are then split at " --", and a value may carry the page arguments that followed it.
QStringList splitJoined(const QStringList &arguments)
{
    // A list of several arguments is intact and returned as it is. The joined "chromium --a=x y
    // --b=z" becomes "chromium", "--a=x y" and "--b=z".
    if (arguments.size() != 1 || !arguments.first().contains(QLatin1StringView(" --")))
        return arguments;
    QStringList parts = arguments.first().split(QLatin1StringView(" --"));
    // The split swallowed the dashes, so they are put back on each part but the first, which is
    // the program.
    for (qsizetype i = 1; i < parts.size(); ++i)
        parts[i].prepend(QLatin1StringView("--"));
    return parts;
}

// `path`, or the longest part of it before a space that names a folder (see splitJoined).
QString existingFolder(QString path)
{
    // Cutting from the end keeps folder names that contain spaces: "/data/my profile page.html" is
    // tried whole, then as "/data/my profile". If no part is a folder, the result is the text
    // before the first space, not the path that was passed in.
    while (!QFileInfo(path).isDir()) {
        const qsizetype space = path.lastIndexOf(u' ');
        if (space <= 0)
            return path;
        path.truncate(space);
    }
    return path;
}

// Accepts both "--name=value" and "--name" followed by the value. The search runs to the end, so
// the last occurrence wins; an empty result means the option is absent or has no value.
QString option(const QStringList &arguments, QLatin1StringView name)
{
    const QString prefix = name + u'=';
    QString found;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).startsWith(prefix))
            found = arguments.at(i).mid(prefix.size());
        else if (arguments.at(i) == name && i + 1 < arguments.size())
            found = arguments.at(i + 1);
    }
    return found;
}

// One HTTP GET on loopback, answered within `timeoutMs`; the body, or nothing.
std::optional<QByteArray> loopbackGet(quint16 port, const QByteArray &path, int timeoutMs)
{
    // The socket is non-blocking, so that time is spent waiting in poll alone, where the limit
    // applies.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    // One time budget covers connecting and reading together: with 200 ms allowed and 150 gone,
    // the next poll waits at most 50. A hang-up counts as ready, because recv then reports the end
    // of the answer.
    const auto wait = [&](short events) {
        pollfd p{fd, events, 0};
        const qint64 left = timeoutMs - clock.elapsed();
        return left > 0 && ::poll(&p, 1, int(left)) == 1 && (p.revents & (events | POLLHUP));
    };
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::optional<QByteArray> body;
    bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    // A non-blocking connect usually reports EINPROGRESS. The socket turns writable when the
    // attempt ends, whether it worked or not, and SO_ERROR tells which.
    if (!connected && errno == EINPROGRESS && wait(POLLOUT)) {
        int error = 0;
        socklen_t length = sizeof error;
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    // Asking for HTTP/1.0 and a closed connection lets the end of the stream mark the end of the
    // body, so no length header has to be read.
    const QByteArray request = "GET " + path +
                               " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nConnection: close\r\n\r\n";
    // A request sent in part counts as failed. MSG_NOSIGNAL turns a closed peer into an error
    // instead of a SIGPIPE that would end the process.
    if (connected && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) ==
                         ssize_t(request.size())) {
        QByteArray response;
        char buffer[16384];
        // Leaving this loop by timeout or by the size limit leaves the body unset, so a cut-off
        // answer is not passed on as a whole one.
        while (response.size() < 8 * 1024 * 1024 && wait(POLLIN)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                // The body is taken when the peer has closed in order (n is 0) and the status is
                // 200. The 4 skips the blank line that ends the headers.
                const qsizetype end = response.indexOf("\r\n\r\n");
                const bool ok =
                    response.startsWith("HTTP/1.1 200") || response.startsWith("HTTP/1.0 200");
                if (n == 0 && ok)
                    body = end < 0 ? QByteArray() : response.mid(end + 4);
                break;
            }
            response.append(buffer, n);
        }
    }
    ::close(fd);
    return body;
}

} // namespace

// Replays the log from the start, later commands overriding earlier ones, and builds the session
// from the state at its end. A plain log without usable commands gives a session without windows,
// not nothing.
std::optional<BrowserSession> parse(const QByteArray &data)
{
    if (data.size() < 8 || !data.startsWith("SNSS"))
        return std::nullopt;
    qint32 version = 0;
    std::memcpy(&version, data.constData() + 4, 4);
    // 1 and 3 (with a marker command) are plain; 2 and 4 are encrypted.
    if (version != 1 && version != 3)
        return std::nullopt;

    std::map<qint32, Tab> tabs;
    std::map<qint32, Window> windows;
    qint32 activeWindow = 0;
    const char *bytes = data.constData();
    qsizetype pos = 8;
    while (pos + 2 <= data.size()) {
        quint16 size = 0;
        std::memcpy(&size, bytes + pos, 2);
        // The size counts the id byte and the payload: a size of 9 is one id byte and 8 payload
        // bytes, and the next command starts 11 bytes on. A size of 0 has no id to read. A last
        // command that is cut short ends the replay, and what came before it still counts.
        if (size == 0 || pos + 2 + size > data.size())
            break;
        const quint8 id = quint8(bytes[pos + 2]);
        Payload p(bytes + pos + 3, size - 1);
        // The position moves on before the command is handled, so unknown ids and short payloads
        // are stepped over.
        pos += 2 + size;
        qint32 a = 0;
        qint32 b = 0;
        qint32 c = 0;
        qint32 d = 0;
        switch (id) {
        case SetTabWindow:
            // The window id comes first in this command; in the other tab commands the tab id
            // does.
            if (p.int32(a) && p.int32(b))
                tabs[b].window = a;
            break;
        case SetTabIndexInWindow:
            if (p.int32(a) && p.int32(b))
                tabs[a].visualIndex = b;
            break;
        case PrunedFromBack:
            // The count reaches up to the largest qint32, so index + count in prune does not
            // overflow. The check for a known tab keeps a prune from creating one.
            if (p.int32(a) && p.int32(b) && b >= 0 && tabs.count(a))
                prune(tabs[a], b, std::numeric_limits<qint32>::max() - b);
            break;
        case PrunedFromFront:
            // With entries 0 to 4 and b at 2, entries 2, 3 and 4 become 0, 1 and 2.
            if (p.int32(a) && p.int32(b) && b > 0 && tabs.count(a))
                prune(tabs[a], 0, b);
            break;
        case Pruned:
            if (p.int32(a) && p.int32(b) && p.int32(c) && c > 0 && b >= 0 && tabs.count(a))
                prune(tabs[a], b, c);
            break;
        case UpdateTabNavigation:
            readNavigation(p, tabs);
            break;
        case SetSelectedNavigationIndex:
            if (p.int32(a) && p.int32(b))
                tabs[a].current = b;
            break;
        case SetSelectedTabInIndex:
            if (p.int32(a) && p.int32(b))
                windows[a].selectedVisual = b;
            break;
        case TabClosed:
        case TabClosedOld:
            if (p.int32(a))
                tabs.erase(a);
            break;
        case WindowClosed:
        case WindowClosedOld:
            // The window is marked, not erased: assemble looks windows up by id and would bring an
            // erased one back as open, along with tabs that still name it.
            if (p.int32(a))
                windows[a].closed = true;
            break;
        case SetWindowBounds: {
            qint32 height = 0;
            qint32 showState = 0;
            // The fields are window id, x, y, width, height and show state, in that order.
            if (p.int32(a) && p.int32(b) && p.int32(c) && p.int32(d) && p.int32(height) &&
                p.int32(showState))
                windows[a].place = placeOf(b, c, d, height, showState);
            break;
        }
        case SetActiveWindow:
            if (p.int32(a))
                activeWindow = a;
            break;
        default:
            break;
        }
    }
    return assemble(tabs, windows, activeWindow);
}

std::optional<Profile> profileFor(const QStringList &arguments, const QString &cwd,
                                  const QString &defaultDir)
{
    // Splitting yields at least two parts, so a changed count shows that the command line was
    // joined and its values may have page arguments at their end.
    const QStringList options = splitJoined(arguments);
    const bool joined = options.size() != arguments.size();
    QString userData = option(options, QLatin1StringView("--user-data-dir"));
    if (userData.isEmpty())
        userData = defaultDir;
    else if (!QDir::isAbsolutePath(userData))
        userData = cwd + u'/' + userData;
    if (joined)
        userData = existingFolder(userData);
    if (userData.isEmpty())
        return std::nullopt;
    userData = QDir::cleanPath(userData);
    QString profile = option(options, QLatin1StringView("--profile-directory"));
    // The profile is tested as a folder inside userData, then the prefix is cut off again. With
    // "/d" and "Profile 1 page.html", "/d/Profile 1" is found and "Profile 1" remains. The prefix
    // length relies on the cleaned userData above.
    if (joined && !profile.isEmpty())
        profile = existingFolder(userData + u'/' + profile).mid(userData.size() + 1);
    if (profile.isEmpty())
        profile = QStringLiteral("Default");
    // The profile must be a single folder name directly under userData; a separator or a dot name
    // would lead elsewhere.
    if (profile.contains(u'/') || profile == QLatin1StringView("..") ||
        profile == QLatin1StringView("."))
        return std::nullopt;
    return Profile{userData, userData + u'/' + profile};
}

std::optional<QString> newestSessionFile(const QString &profileDir)
{
    const std::optional<QString> sessions =
        ProfileFiles::inside(profileDir, profileDir + QLatin1StringView("/Sessions"));
    if (!sessions)
        return std::nullopt;
    QDir dir(*sessions);
    const QStringList names =
        dir.entryList({QStringLiteral("Session_*")}, QDir::Files | QDir::System);
    std::optional<QString> newest;
    qint64 newestTime = -1;
    for (const QString &name : names) {
        const QString path = *sessions + u'/' + name;
        const std::optional<ProfileFiles::Stamp> stamp = ProfileFiles::stamp(path);
        // The modification time decides, not the name. Files without a stamp are passed over, and
        // on equal times the one listed first stays.
        if (stamp && stamp->modified > newestTime) {
            newestTime = stamp->modified;
            newest = path;
        }
    }
    return newest;
}

// Asks the running browser for its pages through the port it wrote into its user-data folder. The
// answer says nothing of windows, so the pages all go into one, with no place set. The call blocks
// for up to about timeoutMs.
std::optional<BrowserSession> devToolsPages(const QString &userDataDir, int timeoutMs)
{
    const std::optional<QString> portFile =
        ProfileFiles::inside(userDataDir, userDataDir + QLatin1StringView("/DevToolsActivePort"));
    if (!portFile)
        return std::nullopt;
    const std::optional<QByteArray> text = ProfileFiles::read(*portFile, 4096);
    if (!text)
        return std::nullopt;
    const QString portText = QString::fromLatin1(text->split('\n').first()).trimmed();
    // A number too large for toInt gives 0 and is refused with the other values outside 1 to
    // 65535.
    const int port = isDigits(portText) ? portText.toInt() : 0;
    if (port <= 0 || port > 65535)
        return std::nullopt;
    const std::optional<QByteArray> body = loopbackGet(quint16(port), "/json/list", timeoutMs);
    if (!body)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*body);
    if (!document.isArray())
        return std::nullopt;
    BrowserWindow window;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject target = value.toObject();
        // Targets of other types are skipped, and so are array items that aren't objects, as their
        // type reads as empty.
        if (target.value(QLatin1StringView("type")).toString() != QLatin1StringView("page"))
            continue;
        window.tabs.append({target.value(QLatin1StringView("url")).toString(),
                            target.value(QLatin1StringView("title")).toString()});
    }
    // Without a page there would be no tab for the selected position 0 to refer to.
    if (window.tabs.isEmpty())
        return std::nullopt;
    // The service lists pages by their latest activity, the front one first.
    window.selected = 0;
    BrowserSession session;
    session.windows.append(window);
    session.selectedWindow = 0;
    return session;
}

} // namespace ChromiumSession

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the front tab from browser session files made here: recovery.jsonlz4 files compressed
// with liblz4 from JSON written in the test, and SNSS logs written command by command.

#include "platform/browsertabreader.h"
#include "platform/chromiumsession.h"
#include "platform/firefoxsession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <lz4.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// It starts with a slash because the tests append it straight to a profile folder. write() makes
// the folder in between.
const QString kRecovery = QStringLiteral("/sessionstore-backups/recovery.jsonlz4");

// Wraps the JSON as the browser does: eight magic bytes, the unpacked size in four bytes, then one
// raw LZ4 block from offset 12. firefoxBadFiles_data cuts and patches at these offsets, so the
// layout here and the rows there must change together.
QByteArray mozLz4(const QByteArray &json)
{
    // LZ4_compressBound is the worst case for this input, so the compression cannot run out of
    // room. Only the first n bytes are written, and the rest of the buffer stays uninitialized,
    // which is why the return takes block.left(n).
    QByteArray block(LZ4_compressBound(int(json.size())), Qt::Uninitialized);
    const int n =
        LZ4_compress_default(json.constData(), block.data(), int(json.size()), int(block.size()));
    // The size before compression, appended lowest byte first: 300 (0x12c) goes out as 2c 01 00
    // 00.
    const quint32 size = quint32(json.size());
    // The length is given because the magic ends in a NUL byte, which a plain C string would lose.
    QByteArray out("mozLz40\0", 8);
    for (int i = 0; i < 4; ++i)
        out.append(char((size >> (8 * i)) & 0xff));
    return out + block.left(n);
}

// {url, title} pairs; a tab's "index" points at its last entry unless given.
QJsonObject tab(const QList<QPair<QString, QString>> &entries, int index = 0)
{
    QJsonArray list;
    for (const auto &[url, title] : entries) {
        QJsonObject entry{{QStringLiteral("url"), url}};
        // A null title leaves the member out altogether, while an empty but non-null one is
        // written as "".
        if (!title.isNull())
            entry.insert(QStringLiteral("title"), title);
        list.append(entry);
    }
    // The file counts entries from 1. With two entries the default is 2, the newest, and passing 1
    // makes the older one current. 0 stands for "not given", so this helper cannot write an index
    // of 0.
    return {{QStringLiteral("entries"), list},
            {QStringLiteral("index"), index ? index : int(entries.size())}};
}

// `selected` counts from 1, as in the session file: window({a, b}, 2) has b selected.
QJsonObject window(const QList<QJsonObject> &tabs, int selected)
{
    QJsonArray list;
    for (const QJsonObject &t : tabs)
        list.append(t);
    return {{QStringLiteral("tabs"), list}, {QStringLiteral("selected"), selected}};
}

// A window as Firefox stores a normal one: its outer rectangle on the screen.
QJsonObject placed(QJsonObject window, const QRect &bounds)
{
    // The window comes in by value, so the caller's object stays without a place. Windows that
    // never pass through here have no position or size in the file.
    window.insert(QStringLiteral("sizemode"), QStringLiteral("normal"));
    window.insert(QStringLiteral("screenX"), bounds.x());
    window.insert(QStringLiteral("screenY"), bounds.y());
    window.insert(QStringLiteral("width"), bounds.width());
    window.insert(QStringLiteral("height"), bounds.height());
    return window;
}

// The window in front: a normal one at `bounds`, or a maximized one when `bounds` is null;
// `others` likewise.
FrontWindow front(const QString &title, const QRect &bounds = {}, const QList<QRect> &others = {},
                  bool placeKnown = true)
{
    // QRect::isNull is true only when width and height are both 0, so a default QRect() gives a
    // maximized place, and a real rectangle at the origin, such as (0, 0, 800, 600), still gives a
    // normal one.
    const auto place = [](const QRect &r) {
        WindowPlace p;
        p.state = r.isNull() ? WindowPlace::State::maximized : WindowPlace::State::normal;
        p.bounds = r;
        p.frame = r;
        return p;
    };
    FrontWindow window;
    window.title = title;
    // Without placeKnown the place keeps its default value. That is not the same as passing a null
    // rectangle, which says the window is maximized.
    if (placeKnown)
        window.place = place(bounds);
    // The other windows get no title, so they can be told from the front one only by place. Tests
    // that need titled ones append them to `others` themselves.
    for (const QRect &other : others)
        window.others.append({QString(), place(other)});
    return window;
}

// `selectedWindow` counts from 1, like `selected` in window(), so the default names the first
// window of the list.
QByteArray firefoxSession(const QList<QJsonObject> &windows, int selectedWindow = 1)
{
    QJsonArray list;
    for (const QJsonObject &w : windows)
        list.append(w);
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), QJsonArray{"sessionrestore", 1}},
                                     {QStringLiteral("windows"), list},
                                     {QStringLiteral("selectedWindow"), selectedWindow}})
        .toJson(QJsonDocument::Compact);
}

// Three different addresses, so the one returned shows which tab or entry was picked even where
// two pages share a title. B has a query, which must come back whole.
const QString A = QStringLiteral("http://127.0.0.1:8000/a.html");
const QString B = QStringLiteral("https://example.org/b?x=1");
const QString C = QStringLiteral("https://example.com/c");

// A Chromium session log, command by command, as the browser appends them.
class Snss {
public:
    // The log opens with four magic bytes and a 32-bit version. The methods below each append one
    // command and return the object, so calls chain and the order of the calls is the order in the
    // log. Later commands change what earlier ones set.
    explicit Snss(qint32 version = 1) : m_data("SNSS") { int32(m_data, version); }

    // The window comes first in this payload, while tabIndex and selectedNavigation lead with the
    // tab. Both numbers are plain qint32, so a swapped pair would compile and describe another
    // tab.
    Snss &tabWindow(qint32 window, qint32 tab) { return command(0, pair(window, tab)); }
    Snss &tabIndex(qint32 tab, qint32 index) { return command(2, pair(tab, index)); }
    // Appends one history entry: a length, then tab, index, address and title. The address is
    // UTF-8 counted in bytes and the title UTF-16 counted in code units. Writing the same tab and
    // index again replaces the earlier entry, which the row with the missing title in
    // chromium_data relies on.
    Snss &navigation(qint32 tab, qint32 index, const QString &url, const QString &title)
    {
        QByteArray pickle;
        int32(pickle, tab);
        int32(pickle, index);
        const QByteArray u = url.toUtf8();
        int32(pickle, qint32(u.size()));
        // Strings are filled up to a multiple of four, and the stored length leaves the filling
        // out. 29 bytes get (4 - 1) % 4 = 3 zeros. 28 bytes give (4 - 0) % 4 = 0, where without
        // the outer remainder four needless zeros would shift the fields after them.
        pickle += u + QByteArray((4 - u.size() % 4) % 4, '\0');
        // This counts code units, half the number of bytes that follow: "New Tab" is stored as 7,
        // then 14 bytes of text and 2 of filling. A null title is stored as 0 with no text.
        int32(pickle, qint32(title.size()));
        QByteArray t(reinterpret_cast<const char *>(title.utf16()), title.size() * 2);
        pickle += t + QByteArray((4 - t.size() % 4) % 4, '\0');
        // Page state and the rest of the entry, which the reader skips.
        int32(pickle, 0);
        int32(pickle, 1);
        QByteArray payload;
        // The payload has a length of its own in front, besides the size command() writes. It
        // counts the bytes after itself, not its own four.
        int32(payload, qint32(pickle.size()));
        return command(6, payload + pickle);
    }
    Snss &selectedNavigation(qint32 tab, qint32 index) { return command(7, pair(tab, index)); }
    Snss &selectedTab(qint32 window, qint32 index) { return command(8, pair(window, index)); }
    Snss &tabClosed(qint32 tab)
    {
        QByteArray payload;
        int32(payload, tab);
        payload += QByteArray(12, '\0');
        return command(16, payload);
    }
    // show state 1 normal, 3 maximized
    Snss &bounds(qint32 window, const QRect &r, qint32 showState = 1)
    {
        QByteArray payload;
        // The order in the braces is the order in the log. Six values of four bytes make a payload
        // of 24, which command() records as 25 with the id.
        for (const qint32 v : {window, qint32(r.x()), qint32(r.y()), qint32(r.width()),
                               qint32(r.height()), showState})
            int32(payload, v);
        return command(14, payload);
    }
    Snss &activeWindow(qint32 window)
    {
        QByteArray payload;
        int32(payload, window);
        return command(20, payload);
    }
    Snss &command(quint8 id, const QByteArray &payload)
    {
        // The size covers the id byte as well as the payload and goes out lowest byte first: a
        // pair of numbers is 8 bytes, so the size is 9, stored as 09 00. It has 16 bits, so a
        // payload must stay below 65535 bytes. An empty payload is valid and has size 1.
        const quint16 size = quint16(payload.size() + 1);
        m_data.append(char(size & 0xff)).append(char(size >> 8)).append(char(id)).append(payload);
        return *this;
    }
    QByteArray data() const { return m_data; }

private:
    static void int32(QByteArray &out, qint32 value)
    {
        // Copies the value's four bytes as they lie in memory, so they have the host's byte order.
        out.append(reinterpret_cast<const char *>(&value), 4);
    }
    static QByteArray pair(qint32 a, qint32 b)
    {
        QByteArray out;
        int32(out, a);
        int32(out, b);
        return out;
    }
    QByteArray m_data;
};

// One window (1) with tabs 10 (A), 11 (B); `selected` is the visual index of the selected tab.
Snss twoTabs(qint32 selected)
{
    // Visual indexes count from 0, so `selected` 0 means tab 10 (A) and 1 means tab 11 (B).
    Snss log;
    log.tabWindow(1, 10).tabIndex(10, 0).navigation(10, 0, A, QStringLiteral("Page A"));
    log.tabWindow(1, 11).tabIndex(11, 1).navigation(11, 0, B, QStringLiteral("Page B"));
    log.selectedNavigation(10, 0).selectedNavigation(11, 0).selectedTab(1, selected);
    // Returned by value, so a test can chain further commands onto its own copy. They land after
    // everything logged here and override it.
    return log.activeWindow(1);
}

// Makes the missing folders and replaces an existing file. It is true only if every byte was
// accepted, and empty data counts as written, since 0 == 0. Callers wrap it in QVERIFY so that a
// failed write cannot pass for a reader that rightly found nothing.
bool write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

// Checks which page address is offered for the browser window in front. Most tests build a session
// file with the helpers above, write it into a temporary home, and ask a BrowserTabReader about a
// made-up FrontWindow. Slots ending in _data fill tables, and the slot of the same name without
// the ending runs once per row. Many rows expect an empty string, meaning that no address may be
// offered: when the window cannot be told for certain, no answer is right and a guess is wrong.
class TestBrowserTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firefox_data()
    {
        // The JSON before compression. firefox() wraps it with mozLz4, so these rows vary what the
        // session says, and damage to the container is left to firefoxBadFiles.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("windowTitle");
        QTest::addColumn<QRect>("frontBounds"); // null: the front window's place is not known
        QTest::addColumn<QString>("expected");

        const QJsonObject a = tab({{A, QStringLiteral("Page A")}});
        const QJsonObject b = tab({{B, QStringLiteral("Page B")}});
        const QJsonObject c = tab({{C, QStringLiteral("Page C")}});
        // Has the title of `a` but the address of `c`, so together with `a` it makes the title
        // alone ambiguous.
        const QJsonObject otherA = tab({{C, QStringLiteral("Page A")}});
        const QJsonObject newTab =
            tab({{QStringLiteral("about:newtab"), QStringLiteral("New Tab")}});
        const QString titleA = QStringLiteral("Page A — Mozilla Firefox");
        const QString titleB = QStringLiteral("Page B — Mozilla Firefox");
        const QRect left(0, 0, 800, 600);
        const QRect right(400, 100, 800, 600);
        QTest::newRow("title names the selected tab")
            << firefoxSession({window({a, b}, 2)}) << titleB << QRect() << B;
        // The file says tab 1 is selected, but the screen already shows Page B. The title is the
        // newer evidence, so the selection must not win.
        QTest::newRow("title beats a stale selection")
            << firefoxSession({window({a, b}, 1)}) << titleB << QRect() << B;
        // The match is in the second window and is not its selected tab, so both the session's
        // selected window and that window's selected tab point elsewhere.
        QTest::newRow("title found in another window")
            << firefoxSession({window({a}, 1), window({c, b}, 1)}) << titleB << QRect() << B;
        // Only the browser's own ending may be cut from the window title. Cutting at the first
        // separator would leave "Notes", which is the other tab, and return C instead of B.
        QTest::newRow("page title with a separator of its own")
            << firefoxSession({window({tab({{C, QStringLiteral("Notes")}}),
                                       tab({{B, QStringLiteral("Notes - Draft")}})},
                                      1)})
            << QStringLiteral("Notes - Draft — Mozilla Firefox") << QRect() << B;
        // The page has put a counter in its title since the file was saved. "(2) Page A" is not
        // "Page A", and falling back to the selected tab would be a guess, even though it would be
        // right here.
        QTest::newRow("no title matches: nothing, never the selection")
            << firefoxSession({window({a, b}, 1)}) << QStringLiteral("(2) Page A — Mozilla Firefox")
            << QRect() << QString();
        // The page title matches a stored tab, but the ending marks a private window, so the
        // stored tab belongs to another window.
        QTest::newRow("private window")
            << firefoxSession({window({a}, 1)})
            << QStringLiteral("Page A — Mozilla Firefox Private Browsing") << QRect() << QString();
        QTest::newRow("same title in two windows, two addresses")
            << firefoxSession({window({a}, 1), window({otherA}, 1)}) << titleA << QRect()
            << QString();
        // Two tabs match, but both lead to A, so it does not matter which one is in front. The row
        // before has the same titles with two addresses and must give nothing.
        QTest::newRow("same title in two windows, one address")
            << firefoxSession({window({a}, 1), window({b, a}, 1)}) << titleA << QRect() << A;
        // The two rectangles overlap and have the same size, so only the position tells them
        // apart. The front window is at `right`, where the tab titled "Page A" leads to C.
        QTest::newRow("same title in two windows, the front one told by its place")
            << firefoxSession({placed(window({a}, 1), left), placed(window({otherA}, 1), right)})
            << titleA << right << C;
        // The selected tab is one of the two matches, yet the selection may not break the tie.
        QTest::newRow("same title in one window, two addresses")
            << firefoxSession({window({a, otherA}, 1)}) << titleA << QRect() << QString();
        // The index 1 makes the older of the two entries current, as after going back. The next
        // row uses the same history with the title of the other entry, which must not match
        // because that page is not on show.
        QTest::newRow("history: the current entry")
            << firefoxSession({window(
                   {tab({{A, QStringLiteral("Page A")}, {B, QStringLiteral("Page B")}}, 1)}, 1)})
            << titleA << QRect() << A;
        QTest::newRow("history: not an entry behind")
            << firefoxSession({window(
                   {tab({{A, QStringLiteral("Page A")}, {B, QStringLiteral("Page B")}}, 1)}, 1)})
            << titleB << QRect() << QString();
        QTest::newRow("no window title")
            << firefoxSession({window({a}, 1)}) << QString() << QRect() << QString();
        QTest::newRow("another browser's title")
            << firefoxSession({window({a}, 1)}) << QStringLiteral("Page A - Chromium") << QRect()
            << QString();
        // The title matches a tab whose address is internal to the browser. Nothing is offered,
        // nor is the ordinary page selected in the same window.
        QTest::newRow("internal page named by the title")
            << firefoxSession({window({a, newTab}, 1)})
            << QStringLiteral("New Tab — Mozilla Firefox") << QRect() << QString();
        // With the browser's name alone there is no page title to compare, so the stored selection
        // must not fill the gap.
        QTest::newRow("an untitled new tab while the file still shows a page")
            << firefoxSession({window({a}, 1)}) << QStringLiteral("Mozilla Firefox") << QRect()
            << QString();
        QTest::newRow("a local file")
            << firefoxSession({window(
                   {tab({{QStringLiteral("file:///etc/hosts"), QStringLiteral("hosts")}})}, 1)})
            << QStringLiteral("hosts — Mozilla Firefox") << QRect() << QString();
        // Written by hand to hold what the helpers never produce: escaped slashes and quotes, a
        // character given as a surrogate pair, a null index, and members with unexpected types.
        // The title must match after decoding, and it holds the same long dash that sets off the
        // browser's name.
        QTest::newRow("escapes, null index, unknown members")
            << QByteArray("{\"version\":[\"sessionrestore\",1],\"windows\":[{\"tabs\":[{"
                          "\"entries\":[{\"url\":\"https:\\/\\/example.org\\/q\",\"title\":"
                          "\"Say \\\"hi\\\" \\u2014 \\ud83d\\ude00\",\"scroll\":{\"scroll\":"
                          "\"0,10\"},\"x\":[1.5e3,true,null]}],\"index\":null}],\"selected\":1,"
                          "\"screenX\":null,\"sizemode\":7,\"_closedTabs\":[]}],"
                          "\"selectedWindow\":1}")
            << QStringLiteral("Say \"hi\" \u2014 \U0001F600 \u2014 Mozilla Firefox") << QRect()
            << QStringLiteral("https://example.org/q");
        QTest::newRow("no windows") << firefoxSession({}) << titleA << QRect() << QString();
        // The document before the extra brace is complete and would give A. The whole file must be
        // refused, not read as far as it makes sense.
        QTest::newRow("trailing garbage")
            << firefoxSession({window({a}, 1)}) + "}" << titleA << QRect() << QString();
        // The 100000 brackets are never closed. The row passes only if parsing ends in an ordinary
        // failure, not by exhausting the stack.
        QTest::newRow("nested too deep")
            << QByteArray("{\"windows\":[],\"x\":") + QByteArray(100000, '[') << titleA << QRect()
            << QString();
        QTest::newRow("not a session")
            << QByteArray("{\"foo\":1}") << titleA << QRect() << QString();
        QTest::newRow("not JSON") << QByteArray("windows: none") << titleA << QRect() << QString();
    }

    void firefox()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, windowTitle);
        QFETCH(QRect, frontBounds);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const QString profile = home.path() + QStringLiteral("/profile");
        QVERIFY(write(profile + kRecovery, mozLz4(json)));
        BrowserTabReader reader(home.path(), home.path() + QStringLiteral("/.config"));
        // In this table a null rectangle means the place is unknown, so placeKnown has to be
        // turned off. Otherwise front() would take the same null for a maximized window.
        const FrontWindow shown = front(windowTitle, frontBounds, {}, !frontBounds.isNull());
        // No result becomes a null string, which compares equal to the empty `expected` of the
        // rows that want nothing.
        QCOMPARE(reader.firefoxURL(profile, shown).value_or(QString()), expected);
    }

    // A window not saved yet may be the one in front, showing another page under a stored
    // title; a private window is never saved and counts for nothing.
    void firefoxWindowsNotSavedYet()
    {
        BrowserSession session;
        session.windows.append({{{A, QStringLiteral("Page A")}}, 0, {}});
        // In memory, windows and tabs count from 0, unlike in the JSON, where they count from 1.
        // The -1 further down names no window.
        session.selectedWindow = 0;
        FrontWindow shown = front(QStringLiteral("Page A — Mozilla Firefox"));
        QCOMPARE(BrowserSessions::pageOnShow(session, shown, BrowserFamily::firefox)
                     .value_or(BrowserTab{})
                     .url,
                 A);
        shown.others.append({QStringLiteral("Page C — Mozilla Firefox Private Browsing"), {}});
        QCOMPARE(BrowserSessions::pageOnShow(session, shown, BrowserFamily::firefox)
                     .value_or(BrowserTab{})
                     .url,
                 A);
        // Now two ordinary windows on screen carry the title, but the session holds only one. The
        // front window could be the unsaved one, so the stored address is no longer certain.
        shown.others.append({QStringLiteral("Page A — Mozilla Firefox"), {}});
        QVERIFY(!BrowserSessions::pageOnShow(session, shown, BrowserFamily::firefox));
        // Saved since the window came to the front: the session's selected window is this one.
        shown.savedSinceFront = true;
        QCOMPARE(BrowserSessions::pageOnShow(session, shown, BrowserFamily::firefox)
                     .value_or(BrowserTab{})
                     .url,
                 A);
        // The answer just before rested on the selected window alone. Without one, savedSinceFront
        // has nothing to point at, and the doubt is back.
        session.selectedWindow = -1;
        QVERIFY(!BrowserSessions::pageOnShow(session, shown, BrowserFamily::firefox));
    }

    void firefoxBadFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = mozLz4(firefoxSession({window({tab({{A, "Page A"}})}, 1)}));
        // Each row spoils this file in one way. If it did not decode to begin with, all of them
        // would pass without testing anything.
        QVERIFY(FirefoxSession::decodeMozLz4(good));
        QByteArray corrupt = good;
        // Starts past the 12 bytes of header and two bytes into the block, so the magic and the
        // size stay right and only the compressed data is wrong.
        for (qsizetype i = 14; i < corrupt.size(); i += 3)
            corrupt[i] = char(0xff);
        QByteArray wrongSize = good;
        // Offset 8 holds the lowest byte of the stored size, so the block is sound but unpacks to
        // another length than the header promises.
        wrongSize[8] = char(wrongSize[8] + 1);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only") << good.left(12);
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("corrupt block") << corrupt;
        QTest::newRow("size does not match") << wrongSize;
        QTest::newRow("plain JSON") << firefoxSession({window({tab({{A, "Page A"}})}, 1)});
        QTest::newRow("foreign file") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        // Size and block are those of the good file, so nothing but the last digit of the magic
        // can cause the refusal.
        QTest::newRow("other magic") << QByteArray("mozLz41\0", 8) + good.mid(8);
        // The header claims 4294967295 bytes, which is -1 when read as a signed 32-bit number. The
        // file must be refused under either reading.
        QTest::newRow("huge size") << QByteArray("mozLz40\0\xff\xff\xff\xff", 12) + good.mid(12);
    }

    void firefoxBadFiles()
    {
        QFETCH(QByteArray, data);
        QTemporaryDir home;
        const QString profile = home.path() + QStringLiteral("/profile");
        QVERIFY(write(profile + kRecovery, data));
        BrowserTabReader reader(home.path(), home.path());
        // The title matches the page in the undamaged file, so any row whose data were accepted
        // after all would return A and fail here.
        QVERIFY(!reader.firefoxURL(profile, front(QStringLiteral("Page A — Mozilla Firefox"))));
    }

    void firefoxRefusesLinksOutAndHugeFiles()
    {
        QTemporaryDir home;
        const QString profile = home.path() + QStringLiteral("/profile");
        const QByteArray good = mozLz4(firefoxSession({window({tab({{A, "Page A"}})}, 1)}));
        // A link leading out of the profile is not followed, even to a good session.
        QVERIFY(write(home.path() + QStringLiteral("/elsewhere.jsonlz4"), good));
        // The folder must exist before the link can be made in it. It is a real folder inside the
        // profile, so in this first case only the file itself leads out.
        QDir().mkpath(profile + QStringLiteral("/sessionstore-backups"));
        QVERIFY(
            QFile::link(home.path() + QStringLiteral("/elsewhere.jsonlz4"), profile + kRecovery));
        BrowserTabReader reader(home.path(), home.path());
        QVERIFY(!reader.firefoxURL(profile, front(QStringLiteral("Page A — Mozilla Firefox"))));
        // Nor is a session folder that is a link out of the profile.
        QDir(profile).removeRecursively();
        QVERIFY(write(home.path() + QStringLiteral("/other/recovery.jsonlz4"), good));
        // The profile was removed with all it held, so it is made again, this time without the
        // session folder, whose place the link takes.
        QDir().mkpath(profile);
        QVERIFY(QFile::link(home.path() + QStringLiteral("/other"),
                            profile + QStringLiteral("/sessionstore-backups")));
        QVERIFY(!reader.firefoxURL(profile, front(QStringLiteral("Page A — Mozilla Firefox"))));
        // Over 64 MB (sparse, so the test stays quick): refused without being read.
        QDir(profile).removeRecursively();
        QVERIFY(write(profile + kRecovery, good));
        // Growing the file keeps the good header and block at its start, and its length is one
        // byte over the limit: 67108864 + 1. Only the size can be the reason for the refusal.
        QVERIFY(QFile::resize(profile + kRecovery, 64 * 1024 * 1024 + 1));
        QVERIFY(!reader.firefoxURL(profile, front(QStringLiteral("Page A — Mozilla Firefox"))));
    }

    void firefoxFollowsRewrites()
    {
        QTemporaryDir home;
        const QString profile = home.path() + QStringLiteral("/profile");
        // One reader serves all the lookups below, so anything it keeps from an earlier one is put
        // to the test. A new reader for each call would prove nothing about rewrites.
        BrowserTabReader reader(home.path(), home.path());
        QVERIFY(write(profile + kRecovery,
                      mozLz4(firefoxSession({window({tab({{A, "Page A"}})}, 1)}))));
        QCOMPARE(reader.firefoxURL(profile, front(QStringLiteral("Page A — Mozilla Firefox")))
                     .value_or(QString()),
                 A);
        // The same question with the file untouched must give the same answer the second time.
        QCOMPARE(reader.firefoxURL(profile, front(QStringLiteral("Page A — Mozilla Firefox")))
                     .value_or(QString()),
                 A);
        // The browser replaces the file (a new one renamed over it): the new content counts.
        const QString next = profile + QStringLiteral("/sessionstore-backups/recovery.jsonlz4.tmp");
        // The new file is written in the same folder, so the rename stays within one file system
        // and puts another file under the old name in a single step. ::rename is used because
        // QFile::rename does not replace an existing file.
        QVERIFY(write(next, mozLz4(firefoxSession({window({tab({{B, "Page B"}})}, 1)}))));
        QVERIFY(::rename(QFile::encodeName(next).constData(),
                         QFile::encodeName(profile + kRecovery).constData()) == 0);
        // The old content has no page titled "Page B", so a stale copy would give nothing here.
        QCOMPARE(reader.firefoxURL(profile, front(QStringLiteral("Page B — Mozilla Firefox")))
                     .value_or(QString()),
                 B);
    }

    void firefoxProfiles()
    {
        QTemporaryDir home;
        const QString root = home.path() + QStringLiteral("/.mozilla/firefox");
        // Three profiles compete: one merely listed, one marked as the default in its own section,
        // and one named by the install section. The folders are not created, so the first answers
        // come from the ini text alone.
        QVERIFY(write(root + QStringLiteral("/profiles.ini"),
                      "[Profile1]\nName=work\nIsRelative=1\nPath=w0rk.work\n\n"
                      "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\nDefault=1\n\n"
                      "[Install4F96D1932A9F858E]\nDefault=xyz.default-esr\nLocked=1\n"));
        // A command line without a profile option, so the choice falls to the files. The process
        // id 1 used with it appears in no lock.
        const QStringList none = {QStringLiteral("firefox-esr")};
        // Installs first (current Firefox), then the old default.
        QCOMPARE(FirefoxSession::profileFor(none, QStringLiteral("/"), root, 1).value_or(QString()),
                 root + QStringLiteral("/xyz.default-esr"));
        // Both files now name a profile for the same install, and the one in installs.ini must
        // win.
        QVERIFY(write(root + QStringLiteral("/installs.ini"),
                      "[4F96D1932A9F858E]\nDefault=from-installs\nLocked=1\n"));
        QCOMPARE(FirefoxSession::profileFor(none, QStringLiteral("/"), root, 1).value_or(QString()),
                 root + QStringLiteral("/from-installs"));
        // A profile whose lock names the process is the one it uses.
        QDir().mkpath(root + QStringLiteral("/w0rk.work"));
        // The link's target is not a path but text: an address, a colon, a plus sign and the
        // process id. It leads nowhere, so it has to be read as a link and not opened. Asking with
        // 4242 then beats both ini files.
        QVERIFY(QFile::link(QStringLiteral("127.0.1.1:+4242"),
                            root + QStringLiteral("/w0rk.work/lock")));
        QCOMPARE(
            FirefoxSession::profileFor(none, QStringLiteral("/"), root, 4242).value_or(QString()),
            root + QStringLiteral("/w0rk.work"));
        // The name after -P is looked up in profiles.ini, where "work" has the path w0rk.work. The
        // process id is 1 again, so the lock is not what finds it.
        QCOMPARE(
            FirefoxSession::profileFor({"firefox", "-P", "work"}, "/", root, 1).value_or(QString()),
            root + QStringLiteral("/w0rk.work"));
        // The option's value ends with its own argument, and the page address after it must not be
        // joined to the path.
        QCOMPARE(FirefoxSession::profileFor({"firefox", "-profile", "/p/q", "http://x.org"}, "/",
                                            root, 1)
                     .value_or(QString()),
                 QStringLiteral("/p/q"));
        // A relative path counts from the working directory given as the second argument, not from
        // the folder of profiles.
        QCOMPARE(FirefoxSession::profileFor({"firefox", "--profile", "rel/p"}, "/home/u", root, 1)
                     .value_or(QString()),
                 QStringLiteral("/home/u/rel/p"));
        QVERIFY(!FirefoxSession::profileFor(none, "/", home.path() + QStringLiteral("/none"), 1));
    }

    void chromium_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("windowTitle");
        QTest::addColumn<QString>("expected");

        const QString titleA = QStringLiteral("Page A - Chromium");
        const QString titleB = QStringLiteral("Page B - Chromium");
        QTest::newRow("title names the selected tab") << twoTabs(1).data() << titleB << B;
        QTest::newRow("title beats a stale selection") << twoTabs(0).data() << titleB << B;
        // The tab gets a second entry at index 1 and moves to it. The entry at 0 stays in the log,
        // so the current index has to be followed to reach C.
        QTest::newRow("the latest navigation of a tab")
            << twoTabs(0)
                   .navigation(10, 1, C, QStringLiteral("Page C"))
                   .selectedNavigation(10, 1)
                   .data()
            << QStringLiteral("Page C - Chromium") << C;
        // Both entries remain in the log, and the last selectedNavigation decides: first 1, then
        // 0, so Page A is on show again.
        QTest::newRow("back in a tab's history")
            << twoTabs(0)
                   .navigation(10, 1, C, QStringLiteral("Page C"))
                   .selectedNavigation(10, 1)
                   .selectedNavigation(10, 0)
                   .data()
            << titleA << A;
        // The commands that made tab 11 are still in the log. The closing command must outweigh
        // them, or its title would still give B.
        QTest::newRow("a closed tab is gone")
            << twoTabs(1).tabClosed(11).selectedTab(1, 0).data() << titleB << QString();
        QTest::newRow("no title matches: nothing, never the selection")
            << twoTabs(1).data() << QStringLiteral("Page Z - Chromium") << QString();
        // Entry 0 of the selected tab is logged again without a title. With no stored title to
        // contradict the one on screen, the selected tab may be offered. In the row on "Page Z"
        // before this one, the selected tab has a title that differs, so nothing is.
        QTest::newRow("the selected tab logged without its title")
            << twoTabs(0).navigation(10, 0, A, QString()).data()
            << QStringLiteral("Page Z - Chromium") << A;
        QTest::newRow("new-tab page")
            << twoTabs(0)
                   .tabWindow(1, 12)
                   .tabIndex(12, 2)
                   .navigation(12, 0, QStringLiteral("chrome://newtab/"), QStringLiteral("New Tab"))
                   .selectedTab(1, 2)
                   .data()
            << QStringLiteral("New Tab - Chromium") << QString();
        QTest::newRow("untitled page on screen, a page in the log")
            << twoTabs(0).data() << QStringLiteral("Chromium") << QString();
        // The last command takes 11 bytes: two for the size, one for the id and eight of payload.
        // Cutting 3 leaves a record shorter than its size says, as when a file is read in the
        // middle of a write. That record is dropped and the commands before it count.
        QTest::newRow("cut short in the last command")
            << twoTabs(0).selectedTab(1, 1).data().chopped(3) << titleA << A;
        QTest::newRow("version with marker")
            << Snss(3).tabWindow(1, 10).navigation(10, 0, A, "Page A").command(255, {}).data()
            << titleA << A;
        // The commands are plain and would give A, so the version in the header alone must cause
        // the refusal.
        QTest::newRow("encrypted") << Snss(2).tabWindow(1, 10).navigation(10, 0, A, "Page A").data()
                                   << titleA << QString();
        // Read as a size, two of these bytes give 65535, far more than the 200 that follow, so
        // reading must stop at the end of the data.
        QTest::newRow("garbage after the header")
            << QByteArray("SNSS\1\0\0\0") + QByteArray(200, '\xff') << titleA << QString();
        QTest::newRow("foreign file") << QByteArray("PK\3\4 not a session") << titleA << QString();
        QTest::newRow("empty") << QByteArray() << titleA << QString();
    }

    void chromium()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, windowTitle);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const QString userData = home.path() + QStringLiteral("/chromium");
        const QString profile = userData + QStringLiteral("/Default");
        // An older log of another run lies beside the current one.
        QVERIFY(write(profile + QStringLiteral("/Sessions/Session_13350000000000000"),
                      twoTabs(1).navigation(11, 1, C, "Page B").selectedNavigation(11, 1).data()));
        // Gives the second log a later modification time too, so it is the newer one by name and
        // by time. The older log has "Page B" at C, so a reader that picked it would return C
        // where the rows want B or nothing.
        QTest::qWait(20);
        QVERIFY(write(profile + QStringLiteral("/Sessions/Session_13350000000000001"), data));
        BrowserTabReader reader(home.path(), home.path());
        QCOMPARE(reader.chromiumURL({userData, profile}, front(windowTitle)).value_or(QString()),
                 expected);
    }

    // Chromium titles incognito windows as normal ones: the window in front must be one the log
    // holds, told by where it is, before any of its pages is offered.
    void chromiumWindows_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QRect>("frontBounds"); // null: maximized
        QTest::addColumn<QList<QRect>>("others");
        QTest::addColumn<QString>("expected");

        // Same size and only 10 pixels apart each way, so a loose comparison of places would mix
        // the two up.
        const QRect first(10, 10, 1050, 780);
        const QRect second(20, 20, 1050, 780);
        // Window 1 (A) at `first`; window 2 (tab 20: a page titled as A, at C) at `second`.
        const auto twoWindows = [&](qint32 firstState, qint32 secondState) {
            // Both windows show a page titled "Page A", so the title cannot decide between them.
            // Window 1 stays the active one in the log, because nothing later changes it, so a row
            // that expects C also shows that the place outweighs the logged active window.
            Snss log = twoTabs(0).bounds(1, first, firstState);
            log.tabWindow(2, 20).tabIndex(20, 0).navigation(20, 0, C, QStringLiteral("Page A"));
            return log.selectedTab(2, 0).bounds(2, second, secondState).data();
        };
        const QByteArray oneWindow = twoTabs(0).bounds(1, first).data();
        QTest::newRow("the only window, alone") << oneWindow << first << QList<QRect>{} << A;
        // The top edge moves from 10 to 42 and the height shrinks from 780 to 748, while left,
        // right and bottom stay. This still counts as the logged window, although the incognito
        // one lies only 10 pixels away.
        QTest::newRow("the logged window under a title bar, beside an incognito one")
            << oneWindow << first.adjusted(0, 32, 0, 0) << QList<QRect>{second} << A;
        QTest::newRow("the logged window beside an incognito one")
            << oneWindow << first << QList<QRect>{second} << A;
        // The other window stands exactly where the log has its only one, so the front window must
        // be one the log does not know.
        QTest::newRow("an incognito window beside the logged one")
            << oneWindow << second << QList<QRect>{first} << QString();
        // The same front place as in the row before, but with no other window on screen. The one
        // in the log can then only be this one, wherever it was last recorded.
        QTest::newRow("the only window, moved since it was logged")
            << oneWindow << second << QList<QRect>{} << A;
        QTest::newRow("an incognito window where the logged one is")
            << oneWindow << first << QList<QRect>{first} << QString();
        // Maximized windows have no place of their own to compare, so with two on screen and one
        // in the log either could be the logged one.
        QTest::newRow("maximized beside a maximized incognito window")
            << twoTabs(0).bounds(1, first, 3).data() << QRect() << QList<QRect>{QRect()}
            << QString();
        QTest::newRow("maximized beside a normal window")
            << twoTabs(0).bounds(1, first, 3).data() << QRect() << QList<QRect>{second} << A;
        QTest::newRow("two logged windows: the first")
            << twoWindows(1, 1) << first << QList<QRect>{second} << A;
        QTest::newRow("two logged windows: the second")
            << twoWindows(1, 1) << second << QList<QRect>{first} << C;
        QTest::newRow("two logged windows, neither where the front one is")
            << twoWindows(1, 1) << QRect(300, 300, 500, 500) << QList<QRect>{first, second}
            << QString();
        // The state is enough here: only window 2 is logged as maximized, and so is the window in
        // front.
        QTest::newRow("two logged windows: the maximized one")
            << twoWindows(1, 3) << QRect() << QList<QRect>{first} << C;
        QTest::newRow("two logged windows, both maximized")
            << twoWindows(3, 3) << QRect() << QList<QRect>{QRect()} << QString();
    }

    void chromiumWindows()
    {
        QFETCH(QByteArray, data);
        QFETCH(QRect, frontBounds);
        QFETCH(QList<QRect>, others);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const QString userData = home.path() + QStringLiteral("/chromium");
        const QString profile = userData + QStringLiteral("/Default");
        QVERIFY(write(profile + QStringLiteral("/Sessions/Session_13350000000000001"), data));
        BrowserTabReader reader(home.path(), home.path());
        // The place is always known in this table, so a null rectangle means maximized, unlike in
        // firefox(). The title is the same for every row, which leaves place and state to decide.
        const FrontWindow shown = front(QStringLiteral("Page A - Chromium"), frontBounds, others);
        QCOMPARE(reader.chromiumURL({userData, profile}, shown).value_or(QString()), expected);
    }

    void chromiumProfiles()
    {
        using ChromiumSession::profileFor;
        const QString fallback = QStringLiteral("/home/u/.config/chromium");
        auto dirs = profileFor({"chromium"}, "/", fallback);
        QVERIFY(dirs);
        QCOMPARE(dirs->profileDir, fallback + QStringLiteral("/Default"));
        // Each option is an argument of its own here, so the space in "Profile 2" simply belongs
        // to the value. The profile is a name below the user data folder, not a path.
        dirs = profileFor({"chromium", "--user-data-dir=/tmp/d", "--profile-directory=Profile 2"},
                          "/", fallback);
        QVERIFY(dirs);
        QCOMPARE(dirs->userDataDir, QStringLiteral("/tmp/d"));
        QCOMPARE(dirs->profileDir, QStringLiteral("/tmp/d/Profile 2"));
        dirs = profileFor({"chromium", "--user-data-dir=rel"}, "/work", fallback);
        QVERIFY(dirs);
        QCOMPARE(dirs->userDataDir, QStringLiteral("/work/rel"));
        // The value would climb out of the user data folder, so no folders are given at all, not
        // even the default ones.
        QVERIFY(!profileFor({"chromium", "--profile-directory=../../etc"}, "/", fallback));

        // The browser process shows its command line joined by spaces; the page it was started
        // with follows the last option.
        QTemporaryDir home;
        // This folder's name and the profile's hold spaces, and the whole command line below is a
        // single string. A space therefore does not end a value: the profile name runs up to the
        // next option, and the folder must come out without the page address behind it. Both
        // folders really exist here.
        const QString data = home.path() + QStringLiteral("/user data");
        QVERIFY(QDir().mkpath(data + QStringLiteral("/Profile 1")));
        dirs = profileFor({QStringLiteral("/usr/lib/chromium/chromium --no-sandbox "
                                          "--profile-directory=Profile 1 --user-data-dir=") +
                           data + QStringLiteral(" http://127.0.0.1:8000/a.html")},
                          "/", fallback);
        QVERIFY(dirs);
        QCOMPARE(dirs->userDataDir, data);
        QCOMPARE(dirs->profileDir, data + QStringLiteral("/Profile 1"));
    }

    // The debugging service answers when the log has no page with the window's title.
    void chromiumDevTools()
    {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(server >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Reachable from this machine only. The port is left at 0, so the system picks a free one,
        // and getsockname below reads back which.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(server, reinterpret_cast<sockaddr *>(&address), length) == 0);
        // Listening before the thread starts means that a connection made early waits in the queue
        // and is not refused.
        QVERIFY(::listen(server, 4) == 0);
        QVERIFY(::getsockname(server, reinterpret_cast<sockaddr *>(&address), &length) == 0);
        // Page C is missing from the log written below, so only this answer can supply it. The
        // list also holds a worker and another page, so the entry has to be chosen by its title.
        // Both addresses are filled in by one arg() call, so a percent sign in the first is not
        // taken for a placeholder.
        const QByteArray body =
            QStringLiteral(
                "[{\"type\":\"page\",\"title\":\"Page C\",\"url\":\"%1\"},"
                "{\"type\":\"service_worker\",\"title\":\"sw\",\"url\":\"https://sw.example/\"},"
                "{\"type\":\"page\",\"title\":\"Page A\",\"url\":\"%2\"}]")
                .arg(C, A)
                .toUtf8();
        std::atomic<int> requests = 0;
        // Answers one connection and ends. What the request says is not looked at, and the count
        // is atomic because the test reads it from the main thread.
        std::thread answer([&] {
            const int client = ::accept(server, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[1024];
            (void)::recv(client, buffer, sizeof buffer, 0);
            ++requests;
            // The length is taken from the UTF-8 bytes that are sent, not from the number of
            // characters.
            const QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                        "Content-Length: " +
                                        QByteArray::number(body.size()) + "\r\n\r\n" + body;
            (void)::send(client, response.constData(), size_t(response.size()), MSG_NOSIGNAL);
            ::close(client);
        });
        QTemporaryDir home;
        const QString userData = home.path() + QStringLiteral("/chromium");
        QVERIFY(write(userData + QStringLiteral("/Default/Sessions/Session_1"), twoTabs(0).data()));
        // The port comes on the first line in decimal and a path on the second. The socket address
        // keeps the port in network byte order, hence ntohs. The file is written once the server
        // is listening, so it never names a dead port during the first lookup.
        QVERIFY(write(userData + QStringLiteral("/DevToolsActivePort"),
                      QByteArray::number(ntohs(address.sin_port)) + "\n/devtools/browser/x\n"));
        BrowserTabReader reader(home.path(), home.path());
        const FrontWindow shown = front(QStringLiteral("Page C - Chromium"));
        QCOMPARE(reader.chromiumURL({userData, userData + QStringLiteral("/Default")}, shown)
                     .value_or(QString()),
                 C);
        // The thread must be done before its listening socket is closed and before the count is
        // checked. Closing the socket also sets up the last check, where the port file remains but
        // nobody answers.
        answer.join();
        ::close(server);
        QCOMPARE(requests.load(), 1);
        // The service gone (the port closed): nothing, as without it; never the log's selection.
        QVERIFY(!reader.chromiumURL({userData, userData + QStringLiteral("/Default")}, shown));
    }

    void processes()
    {
        QVERIFY(BrowserTabReader::processStart(::getpid()));
        // The child leaves through _exit, so it runs none of the parent's exit handlers and does
        // not flush copies of its buffered test output.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        // Checked before waiting, because with the -1 of a failed fork waitpid would wait for any
        // child. Waiting also removes the ended process from the process table, and until then its
        // id would still be found.
        QVERIFY(child > 0);
        ::waitpid(child, nullptr, 0);
        QVERIFY(!BrowserTabReader::processStart(child));

        // A process that is not the one seen (its start differs) gives nothing.
        SeenBrowser seen;
        seen.family = BrowserFamily::firefox;
        seen.name = QStringLiteral("firefox");
        seen.pid = ::getpid();
        // Process ids are used again, so id and start time together identify a process. One more
        // than the real start stands for another process that had this id. The first check of this
        // test makes it sound to dereference the result.
        seen.processStart = *BrowserTabReader::processStart(::getpid()) + 1;
        BrowserTabReader reader;
        QVERIFY(!reader.currentURL(seen, front(QStringLiteral("Page A — Mozilla Firefox"))));
    }

    void families_data()
    {
        QTest::addColumn<QString>("windowClass");
        // An int column, so that -1 can stand for "no family" beside the values of the enum.
        QTest::addColumn<int>("family"); // -1: not a supported browser
        QTest::newRow("firefox-esr") << "firefox-esr" << int(BrowserFamily::firefox);
        QTest::newRow("Firefox") << "Firefox" << int(BrowserFamily::firefox);
        // Browsers built on the same base share its family, since the family decides how their
        // session is read. The rows also mix upper and lower case.
        QTest::newRow("librewolf") << "LibreWolf" << int(BrowserFamily::firefox);
        QTest::newRow("chromium") << "Chromium" << int(BrowserFamily::chromium);
        QTest::newRow("chrome") << "Google-chrome" << int(BrowserFamily::chromium);
        QTest::newRow("brave") << "Brave-browser" << int(BrowserFamily::chromium);
        QTest::newRow("vivaldi") << "Vivaldi-stable" << int(BrowserFamily::chromium);
        QTest::newRow("edge") << "Microsoft-edge" << int(BrowserFamily::chromium);
        QTest::newRow("Navigator alone") << "Navigator" << -1;
        QTest::newRow("terminal") << "XTerm" << -1;
    }

    void families()
    {
        QFETCH(QString, windowClass);
        QFETCH(int, family);
        const std::optional<BrowserFamily> found = BrowserTabReader::familyOf(windowClass);
        // No family turns into -1, to match the table.
        QCOMPARE(found ? int(*found) : -1, family);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file included below
// belongs to the class, as Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(TestBrowserTab)
#include "tst_browsertab.moc"

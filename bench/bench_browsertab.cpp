// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The add field's browser suggestion: currentURL() against a Firefox session of 200 tabs and a
// Chromium session log of the same tabs, on the first call (the file read and decoded) and on a
// repeated one (the browser wrote nothing since: the decoded session is reused).

#include "platform/browsertabreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <lz4.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Makes two session files out of the same invented tabs, writes them under a temporary folder and
// times how long a reader takes to answer from them. Both builders take their texts from url() and
// title(), so the two formats describe equal pages; firefoxJson() is wrapped by mozLz4(), while
// chromiumLog() strings records together through command(). main() then hands measure() one
// question per browser as a callable. measure() makes the readers itself: a new one per round for
// the first call, a single kept one for the repeated call.
constexpr int kTabs = 200;
constexpr int kHistory = 5; // entries per tab

QString url(int tab, int entry)
{
    return QStringLiteral("https://example.org/articles/%1/section-%2?ref=feed&utm_source=x")
        .arg(tab)
        .arg(entry);
}

QString title(int tab, int entry)
{
    return QStringLiteral("A reasonably long article title number %1, part %2").arg(tab).arg(entry);
}

// Close to what Firefox writes: history entries with their extra fields, tab attributes.
QByteArray firefoxJson()
{
    QJsonArray tabs;
    for (int t = 0; t < kTabs; ++t) {
        QJsonArray entries;
        for (int e = 0; e < kHistory; ++e) {
            // The numbers stay distinct because kHistory is below 10: tab 3, entry 4 gets ID 34
            // and docIdentifier 304. With more than ten entries per tab, IDs of neighbouring tabs
            // would collide.
            entries.append(QJsonObject{
                {QStringLiteral("url"), url(t, e)},
                {QStringLiteral("title"), title(t, e)},
                {QStringLiteral("charset"), QStringLiteral("UTF-8")},
                {QStringLiteral("ID"), t * 10 + e},
                {QStringLiteral("docshellUUID"),
                 QStringLiteral("{4e4bd6a2-2b23-4d3c-9b6e-0c1%1}").arg(t)},
                {QStringLiteral("triggeringPrincipal_base64"), QStringLiteral("{\"3\":{}}")},
                {QStringLiteral("hasUserInteraction"), true},
                {QStringLiteral("persist"), true},
                {QStringLiteral("docIdentifier"), t * 100 + e}});
        }
        // Firefox counts "index" from 1, so 5 names the last entry, e = 4. The Chromium log counts
        // from 0 and stores 4 for the same entry.
        tabs.append(QJsonObject{
            {QStringLiteral("entries"), entries},
            {QStringLiteral("lastAccessed"), 1700000000000.0 + t},
            {QStringLiteral("hidden"), false},
            {QStringLiteral("attributes"), QJsonObject{}},
            {QStringLiteral("image"), QStringLiteral("https://example.org/favicon-%1.ico").arg(t)},
            {QStringLiteral("index"), kHistory}});
    }
    const QJsonObject window{{QStringLiteral("tabs"), tabs},
                             {QStringLiteral("selected"), kTabs / 2},
                             {QStringLiteral("width"), 1280},
                             {QStringLiteral("height"), 800}};
    return QJsonDocument(QJsonObject{{QStringLiteral("windows"), QJsonArray{window}},
                                     {QStringLiteral("selectedWindow"), 1}})
        .toJson(QJsonDocument::Compact);
}

// Result: 8 bytes of magic, the uncompressed size in 4 bytes, then a bare LZ4 block. The block
// doesn't record its decoded size, which is why the header has to carry it.
QByteArray mozLz4(const QByteArray &json)
{
    // The bound is LZ4's worst case, so compression can't run out of room; the unused tail is cut
    // off by left(n) below.
    QByteArray block(LZ4_compressBound(int(json.size())), Qt::Uninitialized);
    const int n =
        LZ4_compress_default(json.constData(), block.data(), int(json.size()), int(block.size()));
    // The length is given because the magic ends in a zero byte, which the constructor would
    // otherwise take for the end of the string.
    QByteArray out("mozLz40\0", 8);
    // Low byte first whatever the machine: a size of 0x00012345 becomes 45 23 01 00.
    for (int i = 0; i < 4; ++i)
        out.append(char((quint32(json.size()) >> (8 * i)) & 0xff));
    return out + block.left(n);
}

void int32(QByteArray &out, qint32 value)
{
    // Copies the value in the machine's own byte order, so the log comes out little-endian on a
    // little-endian machine.
    out.append(reinterpret_cast<const char *>(&value), 4);
}

void command(QByteArray &log, quint8 id, const QByteArray &payload)
{
    // The size counts the id byte but not its own two bytes: a pair() payload of 8 gives 9,
    // written as 09 00. It has 16 bits, so a payload may hold at most 65534 bytes; the largest one
    // built here has 788.
    const quint16 size = quint16(payload.size() + 1);
    log.append(char(size & 0xff)).append(char(size >> 8)).append(char(id)).append(payload);
}

QByteArray pair(qint32 a, qint32 b)
{
    QByteArray out;
    int32(out, a);
    int32(out, b);
    return out;
}

// The same tabs as a Chromium log: each navigation with a page state blob, as the browser
// stores it.
QByteArray chromiumLog()
{
    QByteArray log("SNSS");
    int32(log, 3);
    for (int t = 0; t < kTabs; ++t) {
        // Tab t goes by the number 100 + t in all its records, which is what ties them together;
        // the offset has to change in all of them or in none.
        command(log, 0, pair(1, 100 + t));
        command(log, 2, pair(100 + t, t));
        for (int e = 0; e < kHistory; ++e) {
            QByteArray pickle;
            int32(pickle, 100 + t);
            int32(pickle, e);
            const QByteArray u = url(t, e).toUtf8();
            int32(pickle, qint32(u.size()));
            // Fills up to a multiple of 4, while the length written before it leaves the filling
            // out. The outer % 4 turns a filling of 4 into none: 62 bytes get 2 zeros, 64 get
            // none.
            pickle += u + QByteArray((4 - u.size() % 4) % 4, '\0');
            const QString name = title(t, e);
            int32(pickle, qint32(name.size()));
            // The length above counts UTF-16 units, the bytes are twice that: 49 units make 98
            // bytes and 2 zeros of filling.
            QByteArray t16(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
            pickle += t16 + QByteArray((4 - t16.size() % 4) % 4, '\0');
            // 600 is a multiple of 4, so this blob needs no filling; another size might.
            const QByteArray state(600, 'S');
            int32(pickle, qint32(state.size()));
            pickle += state;
            QByteArray payload;
            // The pickle's length stands before it, so the pickle has to be complete by now.
            int32(payload, qint32(pickle.size()));
            command(log, 6, payload + pickle);
        }
        command(log, 7, pair(100 + t, kHistory - 1));
    }
    command(log, 8, pair(1, kTabs / 2));
    QByteArray active;
    int32(active, 1);
    command(log, 20, active);
    return log;
}

// Makes the folders on the way and returns false on a failed open or a short write. The file is
// closed on return, so a reader opened afterwards finds all the bytes.
bool write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Needs at least one round, as an empty list has no middle. With 15 rounds it returns the eighth
// smallest time, with 200 the upper of the two middle ones.
template <typename F> double medianMs(int rounds, F &&run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void measure(const char *figure,
             const std::function<std::optional<QString>(BrowserTabReader &)> &ask,
             const QString &home)
{
    // Asks once untimed: a reader that finds no answer would give a fast but meaningless figure,
    // so the figure is then left out and a note goes to stderr.
    BrowserTabReader probe(home, home);
    if (!ask(probe)) {
        std::fprintf(stderr, "%s: no answer\n", figure);
        return;
    }
    // The reader is made and destroyed inside the timed call, so both count towards this figure.
    const double first = medianMs(15, [&] {
        BrowserTabReader reader(home, home);
        ask(reader);
    });
    // The untimed call lets the reader decode the session before the 200 timed ones start.
    BrowserTabReader reader(home, home);
    ask(reader);
    const double repeated = medianMs(200, [&] { ask(reader); });
    std::printf("BENCH browsertab.%s_first_ms %.3f ms\n", figure, first);
    std::printf("BENCH browsertab.%s_repeated_ms %.4f ms\n", figure, repeated);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString firefox = home.path() + QStringLiteral("/firefox");
    const QByteArray json = firefoxJson();
    const QByteArray compressed = mozLz4(json);
    write(firefox + QStringLiteral("/sessionstore-backups/recovery.jsonlz4"), compressed);
    const QString chromium = home.path() + QStringLiteral("/chromium");
    const QByteArray log = chromiumLog();
    write(chromium + QStringLiteral("/Default/Sessions/Session_13350000000000000"), log);
    std::printf("firefox session: %lld bytes of JSON, %lld compressed; chromium log: %lld bytes\n",
                qint64(json.size()), qint64(compressed.size()), qint64(log.size()));

    // The window title names a tab that is not the stored selection, as after a tab switch.
    const QString pageTitle = title(kTabs - 3, kHistory - 1);
    // The title belongs to tab 197, entry 4; the stored selections lie near the middle of the 200
    // tabs.
    const auto front = [&](const QString &browserName) {
        FrontWindow window;
        window.title = pageTitle + browserName;
        return window;
    };
    const FrontWindow firefoxFront = front(QStringLiteral(" — Mozilla Firefox"));
    const FrontWindow chromiumFront = front(QStringLiteral(" - Chromium"));
    measure(
        "firefox200", [&](BrowserTabReader &r) { return r.firefoxURL(firefox, firefoxFront); },
        home.path());
    measure(
        "chromium200",
        [&](BrowserTabReader &r) {
            return r.chromiumURL({chromium, chromium + QStringLiteral("/Default")}, chromiumFront);
        },
        home.path());
    return 0;
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The rules behind the panel's views that need no view: the editor's value rules, the add
// field's first text, the favicon service address, what the drop target takes, and the pictures
// the image providers draw.
#include "panel/droptarget.h"
#include "panel/favicons.h"
#include "panel/fileiconprovider.h"
#include "panel/iconprovider.h"
#include "panel/panelbridge.h"
#include "panel/shadowprovider.h"
#include "tags/filefacts.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QHostInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <pwd.h>

namespace {

// A local stand-in for the favicon service: a red square for domain=good.test (cacheable for a
// day), 404 for any other domain; it records the request paths. Some domains answer with what a
// hostile or broken service might: redirects (`redirects`, domain to Location), and bodies far
// over any icon's size, announced (huge.test) or not (endless.test), of which it counts what it
// managed to send.
class IconService : public QObject {
public:
    // The picture is encoded once, into m_png, and the same bytes go out with each good reply.
    // listen() gets no port, so the system picks a free one; that lets a test run two services
    // side by side, as faviconAnswers() does.
    IconService()
    {
        // At 64 by 64 the square is larger than the 32 by 32 icon the tests expect from the
        // loader, so a loader that handed the picture on unscaled would fail the size check.
        QImage red(64, 64, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting clients, so the loop takes
            // them until none is left. The sockets are children of the server and go when it does.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Counted on accept, before a byte is read: a client that connects and sends
                // nothing still shows up. The checks that a host was not even connected to rest on
                // this.
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { answer(socket); });
            }
        });
    }

    QUrl base() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }
    quint16 port() const { return m_server.serverPort(); }
    // Path and query of the requests, in order of arrival. Repeats are kept, so a test can tell
    // one fetch from two.
    QStringList requests;
    int connections = 0;
    // Has to be filled before the loader asks. A value goes out as the Location header unchanged,
    // so it may be a bare path as well as a full address.
    QHash<QByteArray, QByteArray> redirects;
    // Bytes handed to the sockets for the oversized bodies, including those still queued there,
    // summed over the connections of this service.
    qint64 streamed = 0;

private:
    // Serves both as the length huge.test announces and as the point where stream() stops, so a
    // client that never hangs up cannot keep the endless body going for ever.
    static constexpr qint64 kHugeBody = 500LL * 1024 * 1024;

    // Runs whenever a socket has data and takes what has arrived as one request. In "GET
    // /s2/favicons?domain=good.test&sz=64 HTTP/1.1" the second word, value(1), is the path;
    // value() yields an empty array where there is no such word.
    void answer(QTcpSocket *socket)
    {
        const QByteArray head = socket->readAll();
        const QByteArray path = head.split(' ').value(1);
        requests.append(QString::fromLatin1(path));
        const qsizetype at = path.indexOf("domain=");
        // The 7 is the length of "domain=". From "/s2/favicons?domain=good.test&sz=64" this cuts
        // "good.test&sz=64" and then keeps "good.test". Without the parameter the domain is empty.
        const QByteArray domain = at < 0 ? QByteArray() : path.mid(at + 7).split('&').value(0);
        QByteArray reply;
        if (domain == "good.test") {
            reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                    "Cache-Control: public, max-age=86400\r\nContent-Length: " +
                    QByteArray::number(m_png.size()) + "\r\n\r\n" + m_png;
        } else if (redirects.contains(domain)) {
            // A Content-Length of 0 tells the client that the reply is complete, so it can act on
            // the redirect without waiting for the connection to close.
            reply = "HTTP/1.1 302 Found\r\nLocation: " + redirects.value(domain) +
                    "\r\nContent-Length: 0\r\n\r\n";
        } else if (domain == "huge.test" || domain == "endless.test") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n");
            // The announced body lets a client give up on the header alone. The other one has no
            // length and would end only when the connection closes, so a client has to count what
            // it receives to notice the size.
            socket->write(domain == "huge.test"
                              ? "Content-Length: " + QByteArray::number(kHugeBody) + "\r\n\r\n"
                              : QByteArray("Connection: close\r\n\r\n"));
            // Each time the socket has passed some bytes on, stream() tops it up again; the direct
            // call below puts the first chunks in. The return is needed because these replies are
            // already under way and must not reach the common write at the end.
            QObject::connect(socket, &QTcpSocket::bytesWritten, this,
                             [this, socket] { stream(socket); });
            stream(socket);
            return;
        } else {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        }
        socket->write(reply);
        socket->flush();
    }

    // Keeps a little ahead of the client until it hangs up or the whole body is out.
    void stream(QTcpSocket *socket)
    {
        // Shared by all calls, so refilling does not build a new 64 KiB block each time. The bytes
        // are no PNG, so an icon could not come of them even if the body were read to its end.
        static const QByteArray chunk(64 * 1024, 'x');
        // Topping up stops once 256 KiB (4 chunks) are waiting, so `streamed` follows what the
        // client and the system's buffers really took instead of jumping to the full size at once.
        // 500 MiB is exactly 8000 chunks, so the announced length is met without a remainder.
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * chunk.size() && streamed < kHugeBody) {
            socket->write(chunk);
            streamed += chunk.size();
        }
    }

    QTcpServer m_server;
    QByteArray m_png;
};

// Asks the loader for `url` and waits until it has an answer; returns the state.
FaviconLoader::State settle(FaviconLoader &loader, const QUrl &url)
{
    // An answer that is already known returns without waiting. Otherwise the spy is attached after
    // the request, which works as long as finished() comes from the event loop that wait() runs.
    // Any finished() ends the wait, so only one address should be in flight on the loader.
    if (loader.request(url) == FaviconLoader::Loading) {
        QSignalSpy finished(&loader, &FaviconLoader::finished);
        // After ten seconds without an answer the state is given as Loading, which the callers'
        // comparisons with Ready or Failed turn into a test failure rather than a hang.
        if (!finished.wait(10000))
            return FaviconLoader::Loading;
    }
    return loader.state(url);
}

} // namespace

// Qt Test runs initTestCase() first and then the other slots in the order declared here; a slot
// ending in _data supplies the rows for the test of the same name and is not run as a test itself.
class TestPanelSupport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void edited_data();
    void edited();
    void expandTilde_data();
    void expandTilde();
    void draft_data();
    void draft();
    void dragData_data();
    void dragData();
    void faviconBase_data();
    void faviconBase();
    void faviconUrl();
    void faviconsAreAskedForOncePerRun();
    void faviconsWaitWhileHeld();
    void faviconAnswers_data();
    void faviconAnswers();
    void faviconRedirectVerdict_data();
    void faviconRedirectVerdict();
    void dropTargetTakes_data();
    void dropTargetTakes();
    void iconsAreDrawnInTheirColour();
    void shadowNinePatch();
    void fileIconNames_data();
    void fileIconNames();

private:
    // Lives as long as the test object and removes its folder when destroyed, taking the favicon
    // cache with it.
    QTemporaryDir m_home;
};

// Points home and the XDG folders into the temporary directory, so the tests neither read nor
// change the cache and settings of whoever runs them. It must come before anything asks for those
// places: the data functions read QDir::homePath() and faviconUrl() checks that the cache folder
// lies in here.
void TestPanelSupport::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        // Each variable gets a folder named after itself, such as XDG_CACHE_HOME under the
        // temporary home, so data, settings and cache stay apart.
        const QString dir = m_home.filePath(QString::fromLatin1(name));
        QVERIFY(QDir().mkpath(dir));
        qputenv(name, dir.toLocal8Bit());
    }
}

// An empty name or value column is what a field left blank hands over. The expected columns show
// that the two fields are judged separately: one can be kept from the old resource while the other
// changes.
void TestPanelSupport::edited_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expectName");
    QTest::addColumn<QString>("expectValue");

    const QString home = QDir::homePath();
    QTest::newRow("trimmed name") << false << " \tNew name\n"
                                  << ""
                                  << "New name"
                                  << "/data/old.txt";
    QTest::newRow("blank name keeps the old") << false << "  \n"
                                              << ""
                                              << "Old"
                                              << "/data/old.txt";
    // Checks two steps in one row: the blanks around the path have to go first, since the tilde
    // counts only as the first character.
    QTest::newRow("file path with a tilde") << false << ""
                                            << " ~/notes/a.md "
                                            << "Old" << home + "/notes/a.md";
    // A relative path is neither made absolute nor checked for existence.
    QTest::newRow("file path taken as typed") << false << ""
                                              << "relative/b.md"
                                              << "Old"
                                              << "relative/b.md";
    QTest::newRow("link that parses") << true << ""
                                      << "example.org/x"
                                      << "Old"
                                      << "https://example.org/x";
    // A value that is refused must not take the valid new name down with it.
    QTest::newRow("link that does not parse keeps the URL, not the name") << true << "Renamed"
                                                                          << "not a link"
                                                                          << "Renamed"
                                                                          << "https://old.example/";
    QTest::newRow("blank link keeps the URL") << true << ""
                                              << "   "
                                              << "Old"
                                              << "https://old.example/";
}

void TestPanelSupport::edited()
{
    QFETCH(bool, link);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, expectName);
    QFETCH(QString, expectValue);

    Resource old;
    old.kind = link ? ResourceKind::link : ResourceKind::file;
    old.name = QStringLiteral("Old");
    old.value = link ? QStringLiteral("https://old.example/") : QStringLiteral("/data/old.txt");
    // True for files and false for links, so the comparison at the end sees both values carried
    // over.
    old.fromFinderTag = !link;
    const Resource result = PanelBridge::edited(old, name, value);
    QCOMPARE(result.name, expectName);
    QCOMPARE(result.value, expectValue);
    // The id, the kind and the tag flag are not editable, so they have to come through as they
    // were whatever was typed.
    QCOMPARE(result.id, old.id);
    QCOMPARE(result.kind, old.kind);
    QCOMPARE(result.fromFinderTag, old.fromFinderTag);
}

void TestPanelSupport::expandTilde_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expanded");
    const QString home = QDir::homePath();
    // getpwnam() returns a pointer into storage that a later call may overwrite, so the folder is
    // copied into a QString at once. Root's home is looked up rather than written out because it
    // differs between systems; with /root, "~root/x" has to become "/root/x".
    const struct passwd *root = ::getpwnam("root");
    const QString rootHome = root ? QString::fromLocal8Bit(root->pw_dir) : QString();
    QTest::newRow("home alone") << "~" << home;
    QTest::newRow("in home") << "~/a/b" << home + "/a/b";
    QTest::newRow("another user's home") << "~root/x" << rootHome + "/x";
    // A user the system does not know leaves the path exactly as typed, tilde included.
    QTest::newRow("no such user") << "~nobody-here-at-all/x"
                                  << "~nobody-here-at-all/x";
    QTest::newRow("no tilde") << "/etc/hosts"
                              << "/etc/hosts";
    QTest::newRow("tilde inside") << "/tmp/~x"
                                  << "/tmp/~x";
}

void TestPanelSupport::expandTilde()
{
    QFETCH(QString, path);
    QFETCH(QString, expanded);
    QCOMPARE(PanelBridge::expandTilde(path), expanded);
}

void TestPanelSupport::draft_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("draft");
    QTest::newRow("the browser page wins") << "https://news.example/today"
                                           << "https://other.example/"
                                           << "https://news.example/today";
    QTest::newRow("a link on the clipboard") << ""
                                             << "https://example.com/a?b=1"
                                             << "https://example.com/a?b=1";
    QTest::newRow("a bare domain on the clipboard") << ""
                                                    << "example.com"
                                                    << "https://example.com";
    QTest::newRow("words on the clipboard") << ""
                                            << "two words"
                                            << "";
    QTest::newRow("nothing anywhere") << ""
                                      << ""
                                      << "";
}

void TestPanelSupport::draft()
{
    QFETCH(QString, browser);
    QFETCH(QString, clipboard);
    QFETCH(QString, draft);
    // An empty column stands for no browser page at all, so it becomes nullopt instead of a page
    // with an empty address.
    const std::optional<QString> page =
        browser.isEmpty() ? std::nullopt : std::optional<QString>(browser);
    QCOMPARE(PanelBridge::draftFor(page, clipboard), draft);
}

// What dragging a row out of the panel hands on: a link Stowly never opens hands on nothing.
void TestPanelSupport::dragData_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    // The blank in the name shows that the URL goes through fromLocalFile() while the text stays
    // the plain path, without percent encoding.
    QTest::newRow("file") << int(ResourceKind::file) << "/tmp/a b.txt"
                          << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"))}
                          << "/tmp/a b.txt";
    QTest::newRow("link") << int(ResourceKind::link) << "https://example.org/x"
                          << QList<QUrl>{QUrl(QStringLiteral("https://example.org/x"))}
                          << "https://example.org/x";
    QTest::newRow("script") << int(ResourceKind::link) << "javascript:alert(1)" << QList<QUrl>{}
                            << QString();
    QTest::newRow("content") << int(ResourceKind::link) << "data:text/html,<b>x</b>"
                             << QList<QUrl>{} << QString();
}

void TestPanelSupport::dragData()
{
    QFETCH(int, kind);
    QFETCH(QString, value);
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    Resource resource;
    resource.kind = ResourceKind(kind);
    resource.name = QStringLiteral("Row");
    resource.value = value;
    // The caller owns the returned data. The unique_ptr frees it even when a failing QCOMPARE
    // leaves the function early.
    const std::unique_ptr<QMimeData> mime(PanelBridge::dragData(resource));
    QCOMPARE(mime->urls(), urls);
    QCOMPARE(mime->text(), text);
    // Empty urls() and text() alone would not prove that nothing is handed on, as the data could
    // still carry another format; the list of formats has to be empty too.
    if (text.isEmpty())
        QCOMPARE(mime->formats(), QStringList());
}

// The configured address is used if it is https, or plain http on the loopback address. The other
// rows, an empty setting included, fall back to the default service.
void TestPanelSupport::faviconBase_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("base");
    QTest::newRow("none") << ""
                          << "https://www.google.com";
    // The slash at the end is dropped, so that the /s2/favicons path that follows the base does
    // not start with two.
    QTest::newRow("https") << "https://icons.example.net/"
                           << "https://icons.example.net";
    QTest::newRow("https with a path") << "https://example.net/proxy"
                                       << "https://example.net/proxy";
    QTest::newRow("plain http elsewhere") << "http://icons.example.net"
                                          << "https://www.google.com";
    QTest::newRow("plain http on loopback") << "http://127.0.0.1:8123"
                                            << "http://127.0.0.1:8123";
    QTest::newRow("another scheme") << "file:///etc"
                                    << "https://www.google.com";
    QTest::newRow("not a URL") << "::::"
                               << "https://www.google.com";
}

void TestPanelSupport::faviconBase()
{
    QFETCH(QString, configured);
    QFETCH(QString, base);
    QCOMPARE(Favicons::baseUrl(configured).toString(), base);
}

void TestPanelSupport::faviconUrl()
{
    const QUrl base(QStringLiteral("https://www.google.com"));
    QCOMPARE(Favicons::iconUrl(base, QStringLiteral("github.com")).toString(),
             QStringLiteral("https://www.google.com/s2/favicons?domain=github.com&sz=64"));
    // Without a domain there is nothing to ask for: the result is an empty URL, which the loader's
    // request() answers with Failed.
    QVERIFY(Favicons::iconUrl(base, QString()).isEmpty());
    QVERIFY(Favicons::cacheFolder().startsWith(m_home.path()));
    QVERIFY(Favicons::cacheFolder().endsWith(QStringLiteral("/Stowly/favicons")));
}

// Follows three addresses, one that works, one answered with 404 and one refused, through a first
// loader, a second one that shares only the disk cache, and the image provider. The service's
// request list shows which of them really went out.
void TestPanelSupport::faviconsAreAskedForOncePerRun()
{
    IconService service;
    const QUrl good = Favicons::iconUrl(service.base(), QStringLiteral("good.test"));
    const QUrl unknown = Favicons::iconUrl(service.base(), QStringLiteral("unknown.test"));
    // Nothing listens there: the connection is refused, as offline.
    const QUrl unreachable =
        Favicons::iconUrl(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("a.test"));
    {
        // The inner block destroys this loader before the next one is made, so nextRun has no
        // answers in memory and can take the icon only from disk or from the service.
        FaviconLoader loader(nullptr);
        QCOMPARE(settle(loader, good), FaviconLoader::Ready);
        QCOMPARE(loader.image(good).size(), QSize(32, 32));
        QCOMPARE(loader.image(good).pixelColor(16, 16), QColor(Qt::red));
        QCOMPARE(settle(loader, unknown), FaviconLoader::Failed);
        QVERIFY(loader.image(unknown).isNull());
        QCOMPARE(settle(loader, unreachable), FaviconLoader::Failed);
        // The refused connection counts as a fetch too, although the service never sees it: three
        // fetches here, but two requests recorded below.
        QCOMPARE(loader.fetches(), 3);

        // Shown again, and by many rows: nothing is asked a second time, failures included.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(loader.request(good), FaviconLoader::Ready);
            QCOMPARE(loader.request(unknown), FaviconLoader::Failed);
            QCOMPARE(loader.request(unreachable), FaviconLoader::Failed);
        }
        QCOMPARE(loader.fetches(), 3);
        QCOMPARE(loader.request(QUrl()), FaviconLoader::Failed);
        QCOMPARE(service.requests.size(), 2);
    }
    // The next run: the icon that answered comes from the disk cache, the failure is asked again.
    FaviconLoader nextRun(nullptr);
    QCOMPARE(settle(nextRun, good), FaviconLoader::Ready);
    QCOMPARE(settle(nextRun, unknown), FaviconLoader::Failed);
    // One request for good.test over both loaders, because its reply may be cached for a day
    // (max-age=86400), and two for unknown.test, because a failure is remembered only in the
    // loader that met it.
    QCOMPARE(service.requests,
             QStringList({QStringLiteral("/s2/favicons?domain=good.test&sz=64"),
                          QStringLiteral("/s2/favicons?domain=unknown.test&sz=64"),
                          QStringLiteral("/s2/favicons?domain=unknown.test&sz=64")}));

    // The image provider draws what the loader holds, under the address the rows use.
    FaviconProvider provider;
    // The provider has a loader of its own, so the icon has to be settled there before
    // requestImage() can draw it.
    QCOMPARE(settle(*provider.loader(), good), FaviconLoader::Ready);
    const QString id = provider.loader()->imageSource(good).toString().mid(
        QStringLiteral("image://favicon/").size());
    QSize size;
    // The returned picture has the 16 by 16 asked for, while `size` reports the 32 by 32 of the
    // icon the loader holds.
    QCOMPARE(provider.requestImage(id, &size, QSize(16, 16)).size(), QSize(16, 16));
    QCOMPARE(size, QSize(32, 32));
}

void TestPanelSupport::faviconsWaitWhileHeld()
{
    IconService service;
    const QUrl good = Favicons::iconUrl(service.base(), QStringLiteral("good.test"));
    FaviconLoader loader(nullptr);
    loader.setHeld(true);
    QCOMPARE(loader.request(good), FaviconLoader::Loading);
    QCOMPARE(loader.request(good), FaviconLoader::Loading);
    // Gives a connection that was wrongly started the chance to reach the service; without a turn
    // of the event loop the count below could be 0 for that reason alone.
    QCoreApplication::processEvents();
    QCOMPARE(loader.fetches(), 0);
    QCOMPARE(service.connections, 0);
    loader.setHeld(false);
    // Checked before any event is processed: releasing the hold starts the fetch within the call
    // itself, and the two requests made for the same address while held become a single one.
    QCOMPARE(loader.fetches(), 1);
    QCOMPARE(settle(loader, good), FaviconLoader::Ready);
    QCOMPARE(service.requests.size(), 1);
}

// What the service answers, and whether an icon comes of it. A refused redirect is never
// followed: the service it points at is not even connected to.
void TestPanelSupport::faviconAnswers_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("expected");

    // The state is stored as an int, the type of the column, and converted back to nothing else:
    // the test compares ints as well.
    const auto row = [](const char *name, const char *domain, FaviconLoader::State expected) {
        QTest::newRow(name) << QString::fromLatin1(domain) << int(expected);
    };
    row("a redirect on the same service", "same.test", FaviconLoader::Ready);
    row("a redirect to another port on this machine", "port.test", FaviconLoader::Failed);
    row("a redirect to localhost", "localhost.test", FaviconLoader::Failed);
    // The machine's own name resolves to one of its addresses: loopback or its network's.
    row("a redirect to a name of this machine", "hostname.test", FaviconLoader::Failed);
    row("a redirect to ftp", "ftp.test", FaviconLoader::Failed);
    row("a redirect to a file", "file.test", FaviconLoader::Failed);
    row("a 500 MB body, announced", "huge.test", FaviconLoader::Failed);
    row("an endless body, unannounced", "endless.test", FaviconLoader::Failed);
}

void TestPanelSupport::faviconAnswers()
{
    QFETCH(QString, domain);
    QFETCH(int, expected);

    IconService service;
    // A complete service that would serve the good icon, so a loader that followed one of the
    // refused redirects to it would end as Ready or leave a connection behind. It stays untouched
    // in the rows that do not mention it.
    IconService elsewhere;
    const QByteArray good = "/s2/favicons?domain=good.test&sz=64";
    const QByteArray elsewherePort = QByteArray::number(elsewhere.port());
    // Only same.test gets a bare path, which resolves against the service that sent it. The others
    // name a scheme, host or port of their own; the two streaming domains are missing here because
    // answer() handles them itself.
    service.redirects = {
        {"same.test", good},
        {"port.test", "http://127.0.0.1:" + elsewherePort + good},
        {"localhost.test", "http://localhost:" + elsewherePort + good},
        {"hostname.test",
         "http://" + QHostInfo::localHostName().toUtf8() + ":" + elsewherePort + good},
        {"ftp.test", "ftp://127.0.0.1:" + elsewherePort + "/icon.png"},
        {"file.test", "file:///etc/hostname"},
    };
    // Each run starts from an empty cache.
    QDir(Favicons::cacheFolder()).removeRecursively();

    FaviconLoader loader(nullptr);
    const QUrl url = Favicons::iconUrl(service.base(), domain);
    QCOMPARE(int(settle(loader, url)), expected);
    QCOMPARE(elsewhere.connections, 0);
    // The loader hung up long before the body was out: the service could not even fill the
    // sockets' buffers many times over.
    QVERIFY2(service.streamed < 32 * 1024 * 1024, qPrintable(QString::number(service.streamed)));
}

// Each row gives the address asked, the redirect's target and the verdict. Targets written as an
// IP address are judged at once; a different host given by name gets `resolve`, since its name
// alone does not tell where it leads.
void TestPanelSupport::faviconRedirectVerdict_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("verdict");

    constexpr auto follow = int(Favicons::RedirectVerdict::follow);
    constexpr auto refuse = int(Favicons::RedirectVerdict::refuse);
    constexpr auto resolve = int(Favicons::RedirectVerdict::resolve);
    const QString google = QStringLiteral("https://www.google.com/s2/favicons?domain=a&sz=64");
    const auto row = [&](const char *name, const QString &from, const char *to, int verdict) {
        QTest::newRow(name) << from << QString::fromLatin1(to) << verdict;
    };
    row("same site", google, "https://www.google.com/other", follow);
    row("another public host by name", google, "https://t0.gstatic.com/faviconV2", resolve);
    row("a public IPv4 address", google, "https://8.8.8.8/icon", follow);
    row("a public IPv6 address", google, "https://[2606:4700::1111]/icon", follow);
    // The host is the same, so what decides here is the step from https to http.
    row("https down to http", google, "http://www.google.com/icon", refuse);
    row("ftp", google, "ftp://www.google.com/icon", refuse);
    row("a file", google, "file:///etc/passwd", refuse);
    row("loopback", google, "https://127.0.0.1:8443/", refuse);
    row("loopback elsewhere in 127/8", google, "https://127.1.2.3/", refuse);
    row("IPv6 loopback", google, "https://[::1]/", refuse);
    row("IPv4 mapped loopback", google, "https://[::ffff:127.0.0.1]/", refuse);
    row("localhost", google, "https://localhost/", refuse);
    // Names ending in .localhost are refused outright, without the `resolve` verdict other names
    // get.
    row("a name under localhost", google, "https://db.localhost/", refuse);
    row("the unspecified address", google, "https://0.0.0.0/", refuse);
    row("private 10/8", google, "https://10.0.0.5/", refuse);
    row("private 172.16/12", google, "https://172.20.1.1/", refuse);
    row("private 192.168/16", google, "https://192.168.1.1/", refuse);
    row("carrier-grade NAT", google, "https://100.64.0.1/", refuse);
    row("link-local (cloud metadata)", google, "https://169.254.169.254/latest", refuse);
    row("IPv6 link-local", google, "https://[fe80::1]/", refuse);
    row("IPv6 unique local", google, "https://[fd00::1]/", refuse);
    row("multicast", google, "https://224.0.0.1/", refuse);
    // Starting from a service on this machine, plain http and loopback are no reason to refuse as
    // long as host and port stay the same. Port 8081 instead of 8080 already counts as another
    // service.
    const QString local = QStringLiteral("http://127.0.0.1:8080/s2/favicons?domain=a&sz=64");
    row("a local service, same port", local, "http://127.0.0.1:8080/other", follow);
    row("a local service, another port", local, "http://127.0.0.1:8081/other", refuse);
}

void TestPanelSupport::faviconRedirectVerdict()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, verdict);
    QCOMPARE(int(Favicons::redirectVerdict(QUrl(from), QUrl(to))), verdict);
}

void TestPanelSupport::dropTargetTakes_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("taken");
    QTest::newRow("files") << "text/uri-list" << QByteArray("file:///tmp/a\r\n") << true;
    QTest::newRow("text") << "text/plain" << QByteArray("example.com") << true;
    // The length is given because the data holds zero bytes: read as a C string it would end after
    // the "h". It is UTF-16 text for just "ht", so a drop is taken without a complete address in
    // it.
    QTest::newRow("firefox link") << "text/x-moz-url" << QByteArray("h\0t\0", 4) << true;
    QTest::newRow("an image only") << "image/png" << QByteArray("\x89PNG") << false;
}

void TestPanelSupport::dropTargetTakes()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(bool, taken);
    QMimeData mime;
    mime.setData(format, data);
    QCOMPARE(DropTarget::accepts(&mime), taken);
    // A drag without data is turned down, not dereferenced.
    QVERIFY(!DropTarget::accepts(nullptr));
}

void TestPanelSupport::iconsAreDrawnInTheirColour()
{
    const QStringList names{
        QStringLiteral("search"),     QStringLiteral("chevron"),     QStringLiteral("plus"),
        QStringLiteral("clear"),      QStringLiteral("check"),       QStringLiteral("tag"),
        QStringLiteral("copy"),       QStringLiteral("globe"),       QStringLiteral("envelope"),
        QStringLiteral("arrow-down"), QStringLiteral("gear"),        QStringLiteral("stack"),
        QStringLiteral("command"),    QStringLiteral("plus-circle"), QStringLiteral("file"),
        QStringLiteral("folder")};
    const QColor red(255, 0, 0);
    for (const QString &name : names) {
        const QImage image = IconProvider::render(name, red, QString(), QSize(32, 32));
        QVERIFY2(!image.isNull(), qPrintable(name));
        QCOMPARE(image.size(), QSize(32, 32));
        int painted = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Pixels at a stroke's smoothed edge are partly transparent and their colour may
                // be off by rounding, so only nearly opaque ones are compared. QColor::rgb()
                // leaves the alpha out, so a pixel with alpha 220 still equals pure red.
                if (c.alpha() > 200) {
                    ++painted;
                    QCOMPARE(c.rgb(), red.rgb());
                }
            }
        }
        // Without a minimum an empty picture would pass, as the colour check would never run.
        QVERIFY2(painted > 10, qPrintable(name));
    }
    QVERIFY(IconProvider::render(QStringLiteral("no-such-icon"), red, {}, QSize(8, 8)).isNull());
    // Heavier weights draw thicker strokes.
    auto ink = [](const QImage &image) {
        // Sums alpha instead of counting pixels, so a stroke that grows by a fraction of a pixel
        // still weighs more.
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += image.pixelColor(x, y).alpha();
        return sum;
    };
    const QImage regular = IconProvider::render(QStringLiteral("plus"), red, {}, QSize(32, 32));
    const QImage bold =
        IconProvider::render(QStringLiteral("plus"), red, QStringLiteral("bold"), QSize(32, 32));
    QVERIFY(ink(bold) > ink(regular));
}

void TestPanelSupport::shadowNinePatch()
{
    const QImage shadow = ShadowProvider::render(14, 22);
    // border() has to get the same numbers as render(). The picture is two borders plus one pixel
    // wide and high, which leaves a single middle row and column to stretch between the fixed
    // corners.
    const int edge = ShadowProvider::border(14, 22);
    QCOMPARE(shadow.size(), QSize(2 * edge + 1, 2 * edge + 1));
    // Dark in the middle, fading to nothing at the rim, and the same on every side.
    QCOMPARE(shadow.pixelColor(edge, edge).alpha(), 255);
    QCOMPARE(shadow.pixelColor(0, edge).alpha(), shadow.pixelColor(2 * edge, edge).alpha());
    // Not compared with 0, because a soft shadow may leave a faint trace at the corner.
    QVERIFY(shadow.pixelColor(0, 0).alpha() < 8);
    QVERIFY(shadow.pixelColor(edge / 2, edge).alpha() < shadow.pixelColor(edge, edge).alpha());

    // With its caster cut out (8 above): nothing where the caster lies, the shadow below and
    // beside it, and around its rounded corners as well.
    const QImage hollow = ShadowProvider::render(22, 24, 8);
    const int hollowEdge = ShadowProvider::border(22, 24);
    const int hollowReach = ShadowProvider::margin(24);
    const int side = 2 * hollowEdge + 1;
    // The shadow's own shape ends hollowReach above the picture's bottom; the caster sits 8 higher
    // than its shadow, hence the further 8.
    const int casterBottom = side - hollowReach - 8;
    QCOMPARE(hollow.size(), QSize(side, side));
    QCOMPARE(hollow.pixelColor(hollowEdge, hollowEdge).alpha(), 0);
    // Two pixels below the caster's top edge, which lies at hollowReach - 8, and 25 in from its
    // left side, so that the point is clear of the rounded corner.
    QCOMPARE(hollow.pixelColor(hollowReach + 25, hollowReach - 8 + 2).alpha(), 0);
    // Three below the caster is still 5 inside the shadow's shape, as that reaches 8 further down,
    // so it has to be dark. The point tested next lies 3 outside the shape on the left, where the
    // shadow is already fading; hence the lower limit of 20.
    QVERIFY(hollow.pixelColor(hollowEdge, casterBottom + 3).alpha() > 100);
    QVERIFY(hollow.pixelColor(hollowReach - 3, hollowEdge).alpha() > 20);
    // Just outside the caster's bottom-left corner, inside its bounding box: shadow, no notch.
    QVERIFY(hollow.pixelColor(hollowReach + 1, casterBottom - 2).alpha() > 20);
}

// A folder that exists is recognised as one. A missing file is judged by its name alone, and
// without an extension it gets the general type for unknown bytes.
void TestPanelSupport::fileIconNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("first");
    QTest::newRow("folder") << QDir::tempPath() << "folder";
    QTest::newRow("missing pdf, by its name") << "/nonexistent/x.pdf"
                                              << "application-pdf";
    QTest::newRow("missing, no extension") << "/nonexistent/zqx"
                                           << "application-octet-stream";
}

void TestPanelSupport::fileIconNames()
{
    QFETCH(QString, path);
    QFETCH(QString, first);
    // The names pass through two steps: lookUp() gives those of the file's type, and iconNames()
    // turns them into the list to try, best match first.
    const QStringList typeNames = FileFacts::lookUp(path).iconNames;
    const QStringList names = FileIconProvider::iconNames(typeNames);
    QCOMPARE(names.value(0), first);
    // This name is in the list for each row, so there is something to fall back on when no closer
    // icon is found; the image below must not be null even for the unknown type.
    QVERIFY(names.contains(QStringLiteral("unknown")));
    QVERIFY(!FileIconProvider::iconImage(typeNames, QSize(24, 24)).isNull());
}

// Sets up the application object before the tests run; the event loop that settle() waits in and
// the drawing of icons depend on it. The moc output is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestPanelSupport)
#include "tst_panelsupport.moc"

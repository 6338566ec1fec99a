// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/favicons.h"

#include "prefs/userdefaults.h"

#include <QBuffer>
#include <QHostInfo>
#include <QImageReader>
#include <QJSEngine>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QQmlEngine>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace {

// Turns a host into an icon URL, loads that URL once per run and serves the decoded picture to QML
// under a short id. A request marks its URL as Loading and either waits while the loader is held
// or goes to the network, where redirects are judged one by one and oversized bodies are aborted.
// Success, failure and abort all end in onReply, which settles the state and signals the views.
// The image provider then looks the picture up by id, possibly from another thread, so the image
// table has a lock; the other tables have none and belong to the loader's own thread.
constexpr qint64 kCacheBytes = 20 * 1024 * 1024;
// Icons are drawn at 16 points; this keeps them sharp up to a scale factor of 2.
constexpr int kKeptPixels = 32;
// A service that does not answer is given up on after this long.
constexpr int kTimeoutMs = 15000;
// What decoding one icon may allocate, in megabytes: a small body can still describe a huge
// picture.
constexpr int kDecodeLimitMb = 16;
// A reply's property: the last redirect target it was allowed to follow.
constexpr const char *kFollowedUrl = "stowlyFollowedUrl";

class CachingAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original,
                                 QIODevice *data) override
    {
        QNetworkRequest request(original);
        // PreferCache takes a stored answer even when it has expired, so an icon already on disk
        // needs no network. The request is copied first because the one passed in is const.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::PreferCache);
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

bool isLoopback(const QString &host)
{
    return host == QLatin1StringView("localhost") || host == QLatin1StringView("127.0.0.1") ||
           host == QLatin1StringView("::1");
}

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1StringView("https") || scheme == QLatin1StringView("http");
}

// Names that resolve to this machine without asking DNS (RFC 6761).
bool isLocalhostName(const QString &host)
{
    const QString name = host.toLower();
    return name == QLatin1StringView("localhost") || name.endsWith(QLatin1StringView(".localhost"));
}

bool inIPv4Range(quint32 address, quint32 network, int prefix)
{
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return (address & mask) == (network & mask);
}

} // namespace

namespace Favicons {

QUrl defaultBaseUrl()
{
    return QUrl(QStringLiteral("https://www.google.com"));
}

QUrl baseUrl(const QString &configured)
{
    const QUrl url(configured.trimmed(), QUrl::StrictMode);
    const bool https = url.scheme() == QLatin1StringView("https");
    const bool localHttp = url.scheme() == QLatin1StringView("http") && isLoopback(url.host());
    if (!url.isValid() || url.host().isEmpty() || !(https || localHttp))
        return defaultBaseUrl();
    // The service's path is appended to this, so it ends without a slash.
    QString path = url.path();
    // A path of "/a//" becomes "/a", and a lone "/" becomes empty.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // A query or fragment left in place would swallow the path that iconUrl appends to the text.
    QUrl base = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    base.setPath(path);
    return base;
}

QUrl iconUrl(const QUrl &base, const QString &host)
{
    if (host.isEmpty())
        return {};
    // The host goes in as it is, without percent-encoding.
    return QUrl(base.toString() + QStringLiteral("/s2/favicons?domain=") + host +
                QStringLiteral("&sz=64"));
}

QUrl iconUrl(const QString &host)
{
    // The setting is read once, at the first call; a changed value takes effect in the next run.
    // Within a run a host thus keeps the same URL, which is the key of the loader's tables.
    static const QUrl base =
        baseUrl(UserDefaults::value(QStringLiteral("faviconBaseURL")).toString());
    return iconUrl(base, host);
}

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Stowly/favicons");
}

bool isPublicAddress(const QHostAddress &address)
{
    if (address.isNull())
        return false;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) {
        // 0/8 "this network", 10/8, 100.64/10 (carrier-grade NAT), 127/8, 169.254/16,
        // 172.16/12, 192.0.0/24, 192.168/16, 198.18/15 (benchmarking), 224/4 and above.
        static constexpr struct {
            quint32 network;
            int prefix;
        } reserved[] = {{0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},
                        {0xA9FE0000, 16}, {0xAC100000, 12}, {0xC0000000, 24}, {0xC0A80000, 16},
                        {0xC6120000, 15}, {0xE0000000, 3}};
        for (const auto &range : reserved) {
            if (inIPv4Range(v4, range.network, range.prefix))
                return false;
        }
        return true;
    }
    // Qt counts unique local addresses as global, so isGlobal alone would let them through.
    return address.isGlobal() && !address.isUniqueLocalUnicast() && !address.isSiteLocal() &&
           !address.isLinkLocal() && !address.isMulticast();
}

RedirectVerdict redirectVerdict(const QUrl &from, const QUrl &to)
{
    if (!to.isValid() || to.host().isEmpty() || !isWebScheme(to.scheme()))
        return RedirectVerdict::refuse;
    // Never from an encrypted answer to a plain one.
    if (from.scheme() == QLatin1StringView("https") && to.scheme() != QLatin1StringView("https"))
        return RedirectVerdict::refuse;
    // A missing port is compared as the scheme's default, so an explicit 443 on https equals none.
    const int defaultPort = to.scheme() == QLatin1StringView("https") ? 443 : 80;
    // This comes before the address checks, so that a service configured on the loopback host can
    // redirect within itself.
    if (to.scheme() == from.scheme() && to.host() == from.host() &&
        to.port(defaultPort) == from.port(defaultPort))
        return RedirectVerdict::follow;
    if (isLocalhostName(to.host()))
        return RedirectVerdict::refuse;
    // Parses literal addresses without any lookup; a null result means the host is a name.
    const QHostAddress literal(to.host());
    if (!literal.isNull())
        return isPublicAddress(literal) ? RedirectVerdict::follow : RedirectVerdict::refuse;
    return RedirectVerdict::resolve;
}

bool resolvedTargetAllowed(const QList<QHostAddress> &addresses)
{
    // all_of is true for an empty list, so a lookup without addresses has to be refused
    // separately. One address that is not public refuses the whole name, since the connection
    // could pick any of them.
    return !addresses.isEmpty() &&
           std::all_of(addresses.cbegin(), addresses.cend(),
                       [](const QHostAddress &a) { return isPublicAddress(a); });
}

} // namespace Favicons

FaviconLoader::FaviconLoader(QObject *parent) : QObject(parent) {}

FaviconLoader::~FaviconLoader() = default;

FaviconLoader *FaviconLoader::create(QQmlEngine *engine, QJSEngine *)
{
    if (auto *provider =
            dynamic_cast<FaviconProvider *>(engine->imageProvider(QStringLiteral("favicon")))) {
        // The engine would otherwise take ownership of the singleton, and the provider's
        // destructor deletes the same object. The fallback loader below has no provider, so it is
        // left to the engine.
        QJSEngine::setObjectOwnership(provider->loader(), QJSEngine::CppOwnership);
        return provider->loader();
    }
    // An engine without the provider loads nothing it could draw; it still answers.
    return new FaviconLoader(nullptr);
}

FaviconLoader::State FaviconLoader::request(const QUrl &url)
{
    // Nothing is recorded for such a URL, so state() keeps answering Unknown for it.
    if (url.isEmpty() || !url.isValid())
        return Failed;
    const State known = state(url);
    if (known != Unknown)
        return known;
    // Recorded before anything is sent or queued: a second request for the URL returns above, so
    // it is neither fetched twice nor queued twice.
    m_states.insert(url, Loading);
    if (m_held)
        m_waiting.append(url);
    else
        fetch(url);
    return Loading;
}

void FaviconLoader::setHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    if (held)
        return;
    // The queue is emptied before the loop, and m_held is already false, so a request made
    // meanwhile is fetched directly and leaves this list alone.
    const QList<QUrl> waiting = std::exchange(m_waiting, {});
    for (const QUrl &url : waiting)
        fetch(url);
}

void FaviconLoader::fetch(const QUrl &url)
{
    // Created at the first fetch, so a loader that is still held sets up neither network access
    // nor disk cache.
    if (!m_manager) {
        m_manager = new CachingAccessManager(this);
        auto *cache = new QNetworkDiskCache(m_manager);
        cache->setCacheDirectory(Favicons::cacheFolder());
        cache->setMaximumCacheSize(kCacheBytes);
        m_manager->setCache(cache);
    }
    ++m_fetches;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    // Each redirect is checked before it is followed (onRedirected).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(Favicons::maxRedirects);
    QNetworkReply *reply = m_manager->get(request);
    // The body is held in memory. The buffer's limit stops the transfer, however much the
    // server sends, beyond the cap, where the progress below ends the reply.
    reply->setReadBufferSize(2 * Favicons::maxBodyBytes);
    // Aborting finishes the reply with an error, which onReply records as Failed. The read buffer
    // holds twice the cap because a buffer of just the cap would stop the transfer before the
    // excess could be seen. An unknown total arrives as -1 and passes.
    const auto tooLong = [reply](qint64 received, qint64 total) {
        if (received > Favicons::maxBodyBytes || total > Favicons::maxBodyBytes)
            reply->abort();
    };
    // A declared length is checked as soon as the headers are in: 300000 exceeds 262144 and ends
    // the reply without waiting for the body.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLong] {
        bool known = false;
        const qint64 length =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            tooLong(0, length);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, tooLong);
    // Progress is not reported for every arrival; what waits to be read always is.
    connect(reply, &QNetworkReply::readyRead, this,
            [reply, tooLong] { tooLong(reply->bytesAvailable(), -1); });
    connect(reply, &QNetworkReply::redirected, this,
            [this, reply](const QUrl &target) { onRedirected(reply, target); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { onReply(reply, url); });
}

void FaviconLoader::onRedirected(QNetworkReply *reply, const QUrl &target)
{
    // The address that answered with this redirect: the request's, or the last one followed.
    const QVariant followed = reply->property(kFollowedUrl);
    // The reply keeps the original request, so after A to B the next redirect has to be judged
    // from B, which the property holds. A relative target is resolved against the same address.
    const QUrl from = followed.isValid() ? followed.toUrl() : reply->request().url();
    const QUrl to = from.resolved(target);
    const auto follow = [](QNetworkReply *r, const QUrl &next) {
        // Set before the signal lets the reply go on, so that the next redirect finds it. Until
        // redirectAllowed is emitted, the reply waits.
        r->setProperty(kFollowedUrl, next);
        Q_EMIT r->redirectAllowed();
    };
    switch (Favicons::redirectVerdict(from, to)) {
    case Favicons::RedirectVerdict::follow:
        follow(reply, to);
        return;
    case Favicons::RedirectVerdict::refuse:
        reply->abort();
        return;
    case Favicons::RedirectVerdict::resolve:
        break;
    }
    // The lookup answers later, when the reply may have timed out and been deleted; the guarded
    // pointer is then null. A reply that has finished but still awaits deletion is caught by
    // isFinished.
    const QPointer<QNetworkReply> guarded(reply);
    QHostInfo::lookupHost(to.host(), this, [guarded, to, follow](const QHostInfo &info) {
        if (!guarded || guarded->isFinished())
            return;
        if (info.error() == QHostInfo::NoError && Favicons::resolvedTargetAllowed(info.addresses()))
            follow(guarded, to);
        else
            guarded->abort();
    });
}

void FaviconLoader::onReply(QNetworkReply *reply, const QUrl &url)
{
    // Deletion is deferred because this runs inside the reply's own finished signal.
    reply->deleteLater();
    QImage icon;
    if (reply->error() == QNetworkReply::NoError) {
        // One byte more than the cap is asked for, to tell a body of exactly 262144 bytes, which
        // is accepted, from a longer one.
        QByteArray body = reply->read(Favicons::maxBodyBytes + 1);
        if (body.size() <= Favicons::maxBodyBytes) {
            QBuffer buffer(&body);
            QImageReader reader(&buffer);
            // Beyond this limit read() returns a null image, which counts as a failure like any
            // undecodable body.
            reader.setAllocationLimit(kDecodeLimitMb);
            icon = reader.read();
        }
    }
    // The longer side becomes 32 and the shape is kept: 64 by 48 becomes 32 by 24. Smaller icons
    // stay as they are.
    if (!icon.isNull() && (icon.width() > kKeptPixels || icon.height() > kKeptPixels))
        icon = icon.scaled(kKeptPixels, kKeptPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (icon.isNull()) {
        m_states.insert(url, Failed);
    } else {
        // Entries are never removed and a Ready URL is not fetched again, so the count plus one is
        // a fresh id: "1", "2" and so on.
        const QString id = QString::number(m_ids.size() + 1);
        m_ids.insert(url, id);
        {
            // The picture is stored before the state turns Ready and the signals go out, so a view
            // that reacts to them finds it.
            const QMutexLocker lock(&m_imagesLock);
            m_images.insert(id, icon);
        }
        m_states.insert(url, Ready);
    }
    // Raised before both signals, so that their receivers read the new number.
    ++m_revision;
    Q_EMIT finished(url);
    Q_EMIT revisionChanged();
}

QImage FaviconLoader::imageById(const QString &id) const
{
    // The lock covers just the lookup; the caller gets its own QImage, which shares the pixels. An
    // unknown id gives a null image.
    const QMutexLocker lock(&m_imagesLock);
    return m_images.value(id);
}

QUrl FaviconLoader::imageSource(const QUrl &url) const
{
    const QString id = m_ids.value(url);
    return id.isEmpty() ? QUrl() : QUrl(QStringLiteral("image://favicon/") + id);
}

// The loader has no parent, so this provider deletes it. The pointer is set here and stays the
// same, which lets requestImage read it from another thread.
FaviconProvider::FaviconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image), m_loader(new FaviconLoader(nullptr))
{
}

FaviconProvider::~FaviconProvider()
{
    delete m_loader;
}

QImage FaviconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QImage icon = m_loader->imageById(id);
    // Reports the size of the kept icon, before any scaling to the requested size.
    if (size)
        *size = icon.size();
    // A size with a missing or zero side returns the icon unscaled. Otherwise it is fitted inside
    // the request: 32 by 16 asked for at 16 by 16 gives 16 by 8.
    if (icon.isNull() || !requestedSize.isValid() || requestedSize.isEmpty())
        return icon;
    return icon.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

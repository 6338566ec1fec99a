#include "panel/favicons.h"

#include "prefs/userdefaults.h"

#include <QJSEngine>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QStandardPaths>

namespace {

constexpr qint64 kCacheBytes = 20 * 1024 * 1024;
// Icons are drawn at 16 points; this keeps them sharp up to a scale factor of 2.
constexpr int kKeptPixels = 32;
// A service that does not answer is given up on after this long.
constexpr int kTimeoutMs = 15000;

class CachingAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original,
                                 QIODevice *data) override
    {
        QNetworkRequest request(original);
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
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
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
    static const QUrl base =
        baseUrl(UserDefaults::value(QStringLiteral("faviconBaseURL")).toString());
    return iconUrl(base, host);
}

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Stowly/favicons");
}

} // namespace Favicons

FaviconLoader::FaviconLoader(QObject *parent) : QObject(parent) {}

FaviconLoader::~FaviconLoader() = default;

FaviconLoader *FaviconLoader::create(QQmlEngine *engine, QJSEngine *)
{
    if (auto *provider =
            dynamic_cast<FaviconProvider *>(engine->imageProvider(QStringLiteral("favicon")))) {
        QJSEngine::setObjectOwnership(provider->loader(), QJSEngine::CppOwnership);
        return provider->loader();
    }
    // An engine without the provider loads nothing it could draw; it still answers.
    return new FaviconLoader(nullptr);
}

FaviconLoader::State FaviconLoader::request(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid())
        return Failed;
    const State known = state(url);
    if (known != Unknown)
        return known;
    if (!m_manager) {
        m_manager = new CachingAccessManager(this);
        auto *cache = new QNetworkDiskCache(m_manager);
        cache->setCacheDirectory(Favicons::cacheFolder());
        cache->setMaximumCacheSize(kCacheBytes);
        m_manager->setCache(cache);
    }
    m_states.insert(url, Loading);
    ++m_fetches;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = m_manager->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { onReply(reply, url); });
    return Loading;
}

void FaviconLoader::onReply(QNetworkReply *reply, const QUrl &url)
{
    reply->deleteLater();
    QImage icon;
    if (reply->error() == QNetworkReply::NoError)
        icon.loadFromData(reply->readAll());
    if (!icon.isNull() && (icon.width() > kKeptPixels || icon.height() > kKeptPixels))
        icon = icon.scaled(kKeptPixels, kKeptPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (icon.isNull()) {
        m_states.insert(url, Failed);
    } else {
        const QString id = QString::number(m_ids.size() + 1);
        m_ids.insert(url, id);
        {
            const QMutexLocker lock(&m_imagesLock);
            m_images.insert(id, icon);
        }
        m_states.insert(url, Ready);
    }
    ++m_revision;
    Q_EMIT finished(url);
    Q_EMIT revisionChanged();
}

QImage FaviconLoader::imageById(const QString &id) const
{
    const QMutexLocker lock(&m_imagesLock);
    return m_images.value(id);
}

QUrl FaviconLoader::imageSource(const QUrl &url) const
{
    const QString id = m_ids.value(url);
    return id.isEmpty() ? QUrl() : QUrl(QStringLiteral("image://favicon/") + id);
}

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
    if (size)
        *size = icon.size();
    if (icon.isNull() || !requestedSize.isValid() || requestedSize.isEmpty())
        return icon;
    return icon.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

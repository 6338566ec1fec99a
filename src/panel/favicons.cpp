#include "panel/favicons.h"

#include "prefs/userdefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QStandardPaths>

namespace {

constexpr qint64 kCacheBytes = 20 * 1024 * 1024;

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

QNetworkAccessManager *FaviconNetworkFactory::create(QObject *parent)
{
    auto *manager = new CachingAccessManager(parent);
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(Favicons::cacheFolder());
    cache->setMaximumCacheSize(kCacheBytes);
    manager->setCache(cache);
    return manager;
}

#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QUrl>

// Site icons for link rows, from a favicon web service that answers
// "/s2/favicons?domain=<host>&sz=64". The service's base URL is the user-defaults entry
// "faviconBaseURL" when it holds an HTTPS URL (plain HTTP is accepted for the loopback host
// only), https://www.google.com otherwise.
namespace Favicons {
QUrl defaultBaseUrl();
// The base URL in effect for a configured value (empty: none configured).
QUrl baseUrl(const QString &configured);
// The icon URL for a host with the configured service; empty for an empty host.
QUrl iconUrl(const QString &host);
QUrl iconUrl(const QUrl &base, const QString &host);
// $XDG_CACHE_HOME/Stowly/favicons
QString cacheFolder();
} // namespace Favicons

// Gives the panel's engine network access through a disk cache, preferring cached answers, so
// icons come from the network once and from the cache after that.
class FaviconNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

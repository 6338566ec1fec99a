// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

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

// The most an icon's body may weigh; a longer answer is cut off and counts as no icon.
constexpr qint64 maxBodyBytes = 256 * 1024;
constexpr int maxRedirects = 4;

// True for an address on the open internet: not loopback, private (RFC 1918, unique local,
// carrier-grade NAT), link-local, multicast, unspecified or otherwise reserved.
bool isPublicAddress(const QHostAddress &address);

// What to do with a redirect from `from` to `to`. Only http(s) is followed, never from https
// down to http. A target on the same scheme, host and port is followed as it is; a target
// named by a literal address, or by "localhost", is followed only when that address is
// public; any other host name is followed once it turns out to name public addresses only
// (`resolve`), so that no site can send the loader to a service on this machine or its
// network.
enum class RedirectVerdict { follow, refuse, resolve };
RedirectVerdict redirectVerdict(const QUrl &from, const QUrl &to);
// The verdict for a host name that resolved to `addresses`.
bool resolvedTargetAllowed(const QList<QHostAddress> &addresses);
} // namespace Favicons

// The site icons of one run. Each icon URL is asked for once: an icon that arrives is kept (and
// the disk cache serves it in later runs without the network), a failure is remembered for the
// rest of the run and asked for no more. Failures stay quiet: the rows show their fallback glyph.
// One per engine: the "favicon" image provider owns it and QML reaches it as a singleton.
class FaviconLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Bumped whenever an icon arrived or failed, so that bindings ask again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    enum State { Unknown, Loading, Ready, Failed };
    Q_ENUM(State)

    // No default: QML must make it through create(), which hands out the provider's loader.
    explicit FaviconLoader(QObject *parent);
    ~FaviconLoader() override;

    static FaviconLoader *create(QQmlEngine *engine, QJSEngine *);

    int revision() const { return m_revision; }
    State state(const QUrl &url) const { return m_states.value(url, Unknown); }
    // The state of `url`, starting to load it when nothing is known of it yet.
    Q_INVOKABLE FaviconLoader::State request(const QUrl &url);
    // The icon of `url` once Ready, else a null image.
    QImage image(const QUrl &url) const { return imageById(m_ids.value(url)); }
    // The icon drawn at "image://favicon/<id>"; safe from any thread.
    QImage imageById(const QString &id) const;
    // "image://favicon/<id>": where a Ready icon is drawn from; empty otherwise.
    Q_INVOKABLE QUrl imageSource(const QUrl &url) const;
    // How many times the network (or its disk cache) was asked.
    int fetches() const { return m_fetches; }
    // While held, requests wait (as Loading) and nothing touches the network; releasing sends
    // them. The panel holds its loader until its first frame is on screen.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

Q_SIGNALS:
    void revisionChanged();
    void finished(const QUrl &url);

private:
    void fetch(const QUrl &url);
    void onRedirected(QNetworkReply *reply, const QUrl &target);
    void onReply(QNetworkReply *reply, const QUrl &url);

    QNetworkAccessManager *m_manager = nullptr;
    QHash<QUrl, State> m_states;
    // Icons are drawn under short ids, not their URLs, which image addresses would re-encode.
    QHash<QUrl, QString> m_ids;
    mutable QMutex m_imagesLock;
    QHash<QString, QImage> m_images;
    int m_revision = 0;
    int m_fetches = 0;
    bool m_held = false;
    QList<QUrl> m_waiting;
};

// "image://favicon/<id>": the icons its loader holds.
class FaviconProvider : public QQuickImageProvider {
public:
    FaviconProvider();
    ~FaviconProvider() override;

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    FaviconLoader *loader() const { return m_loader; }

private:
    FaviconLoader *m_loader;
};

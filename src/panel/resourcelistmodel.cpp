// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/resourcelistmodel.h"

#include "panel/favicons.h"
#include "store/store.h"

ResourceListModel::ResourceListModel(QObject *parent) : SyncedListModel<Resource>(parent) {}

void ResourceListModel::setStore(Store *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &Store::spacesChanged, this, &ResourceListModel::reload);
        connect(m_store, &Store::activeIndexChanged, this, [this] {
            if (m_searchResults)
                reload();
        });
        connect(m_store, &Store::queryChanged, this, [this] {
            if (m_searchResults)
                reload();
        });
    }
    reload();
    Q_EMIT storeChanged();
}

void ResourceListModel::setSpaceId(const QString &spaceId)
{
    if (m_spaceId == spaceId)
        return;
    m_spaceId = spaceId;
    m_spaceUuid = QUuid::fromString(spaceId);
    reload();
    Q_EMIT spaceIdChanged();
}

void ResourceListModel::setSearchResults(bool on)
{
    if (m_searchResults == on)
        return;
    m_searchResults = on;
    reload();
    Q_EMIT searchResultsChanged();
}

void ResourceListModel::reload()
{
    QList<Resource> next;
    if (m_store) {
        if (m_searchResults) {
            next = m_store->results();
        } else if (const std::optional<int> at = m_store->index(m_spaceUuid)) {
            next = m_store->spaces().at(*at).resources;
        }
    }
    if (sync(next))
        Q_EMIT countChanged();
}

QString ResourceListModel::iconHost(const Resource &resource)
{
    if (!resource.isLink())
        return {};
    const QUrl url(resource.value);
    return url.isValid() ? url.host() : QString();
}

bool ResourceListModel::isMail(const Resource &resource)
{
    return resource.isLink() && QUrl(resource.value).scheme() == QLatin1StringView("mailto");
}

QVariant ResourceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const Resource &r = rows().at(index.row());
    switch (role) {
    case ResourceIdRole:
        return r.id.toString(QUuid::WithoutBraces);
    case KindRole:
        return r.isLink() ? QStringLiteral("link") : QStringLiteral("file");
    case IsLinkRole:
        return r.isLink();
    case Qt::DisplayRole:
    case NameRole:
        return r.name;
    case ValueRole:
        return r.value;
    case FromFinderTagRole:
        return r.fromFinderTag;
    case DetailRole:
        return r.detail();
    case FileExistsRole:
        return r.isLink() || r.fileExists();
    case FaviconUrlRole:
        return Favicons::iconUrl(iconHost(r));
    case IsMailRole:
        return isMail(r);
    default:
        return {};
    }
}

QHash<int, QByteArray> ResourceListModel::roleNames() const
{
    return {
        {ResourceIdRole, "resourceId"}, {KindRole, "kind"},
        {IsLinkRole, "isLink"},         {NameRole, "name"},
        {ValueRole, "value"},           {FromFinderTagRole, "fromFinderTag"},
        {DetailRole, "detail"},         {FileExistsRole, "fileExists"},
        {FaviconUrlRole, "faviconUrl"}, {IsMailRole, "isMail"},
    };
}

QString ResourceListModel::idAt(int row) const
{
    if (row < 0 || row >= rows().size())
        return {};
    return rows().at(row).id.toString(QUuid::WithoutBraces);
}

void ResourceListModel::refreshFileState()
{
    touchAll({DetailRole, FileExistsRole});
}

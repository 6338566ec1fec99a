// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/resourcelistmodel.h"

#include "panel/favicons.h"
#include "store/store.h"

#include <QTimer>

// Lists either one Space's resources or the search results by fetching a whole new list from the
// Store and letting the base class turn the difference into row changes. The setters and the
// Store's signals lead to reload(), which picks the source and calls sync(). File facts take a
// separate path: data() reads them from the Store's FileFacts on demand, while fileKnown() gathers
// arriving paths until showKnownFiles() reports the affected rows in one pass.
ResourceListModel::ResourceListModel(QObject *parent) : SyncedListModel<Resource>(parent) {}

void ResourceListModel::setStore(Store *store)
{
    if (m_store == store)
        return;
    if (m_store) {
        // The Store and its FileFacts are separate senders, so each needs its own disconnect;
        // otherwise the old Store's files would still reach fileKnown().
        disconnect(m_store, nullptr, this, nullptr);
        disconnect(m_store->fileFacts(), nullptr, this, nullptr);
    }
    m_store = store;
    // Paths gathered from the old Store do not count for the new one. A pass already queued finds
    // the set empty, unless new paths have come in since.
    m_knownFiles.clear();
    if (m_store) {
        connect(m_store->fileFacts(), &FileFacts::known, this, &ResourceListModel::fileKnown);
        connect(m_store, &Store::spacesChanged, this, &ResourceListModel::reload);
        // The active Space and the query matter only to search results, so a plain Space listing
        // ignores both signals. spacesChanged reloads in either mode.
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
    // Text that is no UUID becomes a null one, which reload() looks up like any other id.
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
    // Stays empty without a Store or when the Space is not found, and sync() then removes all
    // rows.
    QList<Resource> next;
    if (m_store) {
        if (m_searchResults) {
            next = m_store->results();
        } else if (const std::optional<int> at = m_store->index(m_spaceUuid)) {
            next = m_store->spaces().at(*at).resources;
        }
    }
    // True only when the number of rows differs, so edits, moves or an equal swap of rows leave
    // countChanged unsent.
    if (sync(next))
        Q_EMIT countChanged();
}

QString ResourceListModel::iconHost(const Resource &resource)
{
    if (!resource.isLink())
        return {};
    const QUrl url(resource.value);
    // A "mailto:" link is a valid URL without a host, so it gives an empty string as well.
    return url.isValid() ? url.host() : QString();
}

bool ResourceListModel::isMail(const Resource &resource)
{
    // QUrl lower-cases the scheme when parsing, so "MAILTO:" matches too.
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
        return detailOf(r);
    case FileExistsRole: {
        // Not dimmed while unknown.
        const std::optional<FileFact> fact = factOf(r);
        return !fact || fact->exists();
    }
    case FileIconRole: {
        if (!r.isFile())
            return QString();
        const std::optional<FileFact> fact = factOf(r);
        // Until the facts are in, the icon is chosen from the path alone; showKnownFiles() reports
        // this role again once they arrive.
        return (fact ? fact->iconNames : FileFacts::iconNamesByName(r.value))
            .join(QLatin1Char(','));
    }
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
        {FileIconRole, "fileIcon"},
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
    if (m_store)
        m_store->fileFacts()->refresh();
}

std::optional<FileFact> ResourceListModel::factOf(const Resource &resource) const
{
    if (!resource.isFile() || !m_store)
        return std::nullopt;
    return m_store->fileFacts()->fact(resource.value);
}

QString ResourceListModel::detailOf(const Resource &resource) const
{
    if (resource.isLink())
        return resource.detail();
    const std::optional<FileFact> fact = factOf(resource);
    // Nothing until the file system has answered.
    if (!fact)
        return {};
    // Tested before exists() is asked, so an unreachable file gets this text and not the one for a
    // present or missing file.
    if (fact->kind == FileFact::Kind::unreachable)
        return QStringLiteral("Unavailable");
    return resource.fileDetail(fact->exists(), fact->kind == FileFact::Kind::folder, fact->size);
}

void ResourceListModel::fileKnown(const QString &path)
{
    // An empty set means no pass is waiting, so this test must come before the insert. Three files
    // answered in one turn of the event loop start one timer and cause one walk over the rows.
    if (m_knownFiles.isEmpty())
        QTimer::singleShot(0, this, &ResourceListModel::showKnownFiles);
    m_knownFiles.insert(path);
}

void ResourceListModel::showKnownFiles()
{
    // Emptied before any signal goes out, so a path that arrives while views react starts a new
    // pass and is not lost.
    const QSet<QString> known = std::exchange(m_knownFiles, {});
    const QList<Resource> &all = rows();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).isFile() && known.contains(all.at(i).value)) {
            const QModelIndex at = index(int(i));
            // Names just the roles that depend on file facts; views need not read the others
            // again.
            Q_EMIT dataChanged(at, at, {DetailRole, FileExistsRole, FileIconRole});
        }
    }
}

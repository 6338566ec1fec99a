// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/resource.h"
#include "panel/syncedlistmodel.h"
#include "store/store.h"
#include "tags/filefacts.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The resources of one Space, or the search results of the Space on show, as rows for the
// panel's lists. Follows the Store with fine-grained row changes.
class ResourceListModel : public SYNCED_LIST_MODEL(Resource) {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Store *store READ store WRITE setStore NOTIFY storeChanged)
    // The Space listed (its id as text); ignored while `searchResults` is set.
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY spaceIdChanged)
    // Lists the Store's search results instead of a Space.
    Q_PROPERTY(
        bool searchResults READ searchResults WRITE setSearchResults NOTIFY searchResultsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ResourceIdRole = Qt::UserRole + 1,
        KindRole,
        IsLinkRole,
        NameRole,
        ValueRole,
        FromFinderTagRole,
        DetailRole,
        FileExistsRole,
        // Where a link's site icon is loaded from; empty when the link has no host.
        FaviconUrlRole,
        // A link whose scheme is exactly "mailto".
        IsMailRole,
        // A file's icon for the "fileicon" image provider: its type's icon names, best first,
        // joined by ",". Empty for a link.
        FileIconRole,
    };
    Q_ENUM(Role)

    explicit ResourceListModel(QObject *parent = nullptr);

    Store *store() const { return m_store; }
    void setStore(Store *store);
    QString spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &spaceId);
    bool searchResults() const { return m_searchResults; }
    void setSearchResults(bool on);
    int count() const { return rowCount(); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row's id as text, or "" outside the list.
    Q_INVOKABLE QString idAt(int row) const;
    // Asks the rows again what the file system says (existence, size, type) without a Store
    // change. Rows keep what they show until the answers arrive.
    Q_INVOKABLE void refreshFileState();

    // What a row shows of a resource, for views outside a list.
    static QString iconHost(const Resource &resource);
    static bool isMail(const Resource &resource);

Q_SIGNALS:
    void storeChanged();
    void spaceIdChanged();
    void searchResultsChanged();
    void countChanged();

private:
    void reload();
    // A file's facts as far as known; none for a link or while they are looked up.
    std::optional<FileFact> factOf(const Resource &resource) const;
    QString detailOf(const Resource &resource) const;
    void fileKnown(const QString &path);
    void showKnownFiles();

    QPointer<Store> m_store;
    QString m_spaceId;
    QUuid m_spaceUuid;
    bool m_searchResults = false;
    // Files whose facts arrived since the rows were last told, gathered into one pass.
    QSet<QString> m_knownFiles;
};

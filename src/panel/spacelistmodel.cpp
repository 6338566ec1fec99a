// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/spacelistmodel.h"

#include "store/store.h"

// Mirrors the Store's Spaces as rows. Whenever the Store is replaced or reports spacesChanged,
// reload() passes the whole list to sync(), which works out the row changes and uses sameContent()
// to decide which kept rows to report. Reads by data(), idAt() and nameAt() go to the synced rows,
// not to the Store.
SpaceListModel::SpaceListModel(QObject *parent) : SyncedListModel<Space>(parent) {}

void SpaceListModel::setStore(Store *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &Store::spacesChanged, this, &SpaceListModel::reload);
    reload();
    Q_EMIT storeChanged();
}

void SpaceListModel::reload()
{
    // Without a Store an empty list goes in, which removes all rows.
    if (sync(m_store ? m_store->spaces() : QList<Space>()))
        Q_EMIT countChanged();
}

bool SpaceListModel::sameContent(const Space &a, const Space &b) const
{
    // Compares just the fields that data() shows, so adding a resource to a Space updates the
    // stored record without a dataChanged. A role for another field needs that field here, or
    // views would keep its old value.
    return a.name == b.name && a.color == b.color && a.appearanceOpacity == b.appearanceOpacity;
}

QColor SpaceListModel::panelColor(SpaceColor color)
{
    const SpaceColors::Rgb c = SpaceColors::rgb(color, SpaceColors::panelAppearance);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
}

QVariant SpaceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    const Space &s = rows().at(index.row());
    switch (role) {
    case SpaceIdRole:
        return s.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case NameRole:
        return s.name;
    case ColorRole:
        return panelColor(s.color);
    case AppearanceOpacityRole:
        return s.appearanceOpacity;
    default:
        return {};
    }
}

QHash<int, QByteArray> SpaceListModel::roleNames() const
{
    return {
        {SpaceIdRole, "spaceId"},
        {NameRole, "name"},
        {ColorRole, "spaceColor"},
        {AppearanceOpacityRole, "appearanceOpacity"},
    };
}

QString SpaceListModel::idAt(int row) const
{
    if (row < 0 || row >= rows().size())
        return {};
    return rows().at(row).id.toString(QUuid::WithoutBraces);
}

QString SpaceListModel::nameAt(int row) const
{
    if (row < 0 || row >= rows().size())
        return {};
    return rows().at(row).name;
}

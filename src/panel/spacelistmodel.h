// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/space.h"
#include "panel/syncedlistmodel.h"
#include "store/store.h"

#include <QColor>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The Store's Spaces in their order, as rows for the pager, the footer and the selector.
class SpaceListModel : public SYNCED_LIST_MODEL(Space) {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Store *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        SpaceIdRole = Qt::UserRole + 1,
        NameRole,
        // The Space's colour as the dark panel draws it.
        ColorRole,
        AppearanceOpacityRole,
    };
    Q_ENUM(Role)

    explicit SpaceListModel(QObject *parent = nullptr);

    Store *store() const { return m_store; }
    void setStore(Store *store);
    int count() const { return rowCount(); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QString idAt(int row) const;
    Q_INVOKABLE QString nameAt(int row) const;

    // The colour of a Space as drawn in the panel.
    static QColor panelColor(SpaceColor color);

Q_SIGNALS:
    void storeChanged();
    void countChanged();

protected:
    bool sameContent(const Space &a, const Space &b) const override;

private:
    void reload();

    QPointer<Store> m_store;
};

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QMimeData;

// The panel's drop target: takes file URLs, URLs and plain text dragged in from other
// applications, keeps the Store's `isDropTargeted` true while a drag is over it and hands a drop
// to Store::handleDrop. It takes no clicks, so the views under it work as usual.
class DropTarget : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Store *store READ store WRITE setStore NOTIFY storeChanged)

public:
    explicit DropTarget(QQuickItem *parent = nullptr);

    Store *store() const { return m_store; }
    void setStore(Store *store);

    // Whether a drag carries anything the panel takes.
    static bool accepts(const QMimeData *data);

Q_SIGNALS:
    void storeChanged();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setTargeted(bool targeted);

    QPointer<Store> m_store;
};

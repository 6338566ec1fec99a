// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/droptarget.h"

#include "store/store.h"

#include <QMimeData>

DropTarget::DropTarget(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemAcceptsDrops, true);
}

void DropTarget::setStore(Store *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
}

bool DropTarget::accepts(const QMimeData *data)
{
    if (!data)
        return false;
    return data->hasUrls() || data->hasText() || data->hasFormat(QStringLiteral("text/x-moz-url"));
}

void DropTarget::setTargeted(bool targeted)
{
    if (m_store)
        m_store->setIsDropTargeted(targeted);
}

void DropTarget::dragEnterEvent(QDragEnterEvent *event)
{
    // A row dragged out of the panel passes over the panel first; it is not a new resource.
    if (event->source() || !accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void DropTarget::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void DropTarget::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void DropTarget::dropEvent(QDropEvent *event)
{
    setTargeted(false);
    // Every drop is reported as taken, whether or not the Store finds something to add.
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    event->accept();
    if (m_store)
        m_store->handleDrop(event->mimeData());
}

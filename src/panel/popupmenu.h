// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <memory>

class QMenu;
class QQuickItem;

// A context menu of the panel in a popup window of its own, so that it and its submenus can
// reach past the panel's edges (as desktop menus do) while the desktop keeps them on the screen.
// It is a QMenu underneath: keyboard navigation, submenus, placement, closing on a click outside
// and the accessibility interfaces come from there; the panel's looks are painted over it.
//
// QML describes the entries as a list of maps, each one of
//   {text, key, destructive?, enabled?}   an entry; choosing it emits triggered(key)
//   {separator: true}
//   {text, submenu: [entries…]}
class PopupMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool opened READ isOpened NOTIFY openedChanged)

public:
    explicit PopupMenu(QObject *parent = nullptr);
    ~PopupMenu() override;

    bool isOpened() const;

    // Builds the menu from `entries` and opens it with its top-left corner at `position` in
    // `item`'s coordinates (or at the global `position` when there is no item).
    Q_INVOKABLE void popup(const QVariantList &entries, QQuickItem *item, QPointF position);
    Q_INVOKABLE void close();

    // The menu as built, read back from its actions in the same form as `entries` (entries carry
    // their text, key, destructive and enabled; submenus their entries).
    Q_INVOKABLE QVariantList entries() const;
    // Chooses the enabled entry reached by following `texts` through the submenus, as a click
    // would. False when there is none.
    Q_INVOKABLE bool choose(const QStringList &texts);

Q_SIGNALS:
    void openedChanged();
    void triggered(const QString &key);

private:
    void setOpened(bool opened);
    void build(QMenu *menu, const QVariantList &entries);
    static QVariantList describe(const QMenu *menu);

    std::unique_ptr<QMenu> m_menu;
    bool m_opened = false;
};

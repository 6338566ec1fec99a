// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/resource.h"
#include "store/store.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

#include <optional>

class BrowserTabSource;
Q_MOC_INCLUDE("panel/browsertabsource.h")
class QMimeData;
class QQuickItem;

// What the panel's views need from the Store beyond its plain properties: the Space on show
// (name, accent colour, intensity), the row-feedback ids as text, and the Store operations
// that take records or identifiers, called with the identifiers' text forms.
class PanelBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Store *store READ store WRITE setStore NOTIFY storeChanged)
    // Answers "Start adding" with the front browser tab's URL; may be null.
    Q_PROPERTY(BrowserTabSource *browser READ browser WRITE setBrowser NOTIFY browserChanged)

    Q_PROPERTY(QString activeSpaceId READ activeSpaceId NOTIFY activeSpaceChanged)
    Q_PROPERTY(QString activeSpaceName READ activeSpaceName NOTIFY activeSpaceChanged)
    Q_PROPERTY(double activeIntensity READ activeIntensity NOTIFY activeSpaceChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY activeSpaceChanged)
    Q_PROPERTY(int spaceCount READ spaceCount NOTIFY spaceCountChanged)
    // The Store's derived search and swipe state, as properties.
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(double dragOffset READ dragOffset NOTIFY dragOffsetChanged)

    // False while the Store changes things by itself (the tag sync, the reset before a show):
    // views show those changes at once, without transitions.
    Q_PROPERTY(bool animates READ animates NOTIFY animatesChanged)

    Q_PROPERTY(QString editingId READ editingId WRITE setEditingId NOTIFY editingIdChanged)
    Q_PROPERTY(QString copiedId READ copiedId NOTIFY copiedIdChanged)
    Q_PROPERTY(QString flashId READ flashId NOTIFY flashIdChanged)
    // Counts the answers about files that came in: a typed path is looked up off the main thread,
    // and what resourceFromText() says of it changes when this does.
    Q_PROPERTY(int filesAnswered READ filesAnswered NOTIFY filesAnsweredChanged)

public:
    explicit PanelBridge(QObject *parent = nullptr);

    Store *store() const { return m_store; }
    void setStore(Store *store);
    BrowserTabSource *browser() const;
    void setBrowser(BrowserTabSource *browser);

    QString activeSpaceId() const;
    QString activeSpaceName() const;
    double activeIntensity() const;
    QColor accent() const;
    int spaceCount() const;
    bool isSearching() const;
    double dragOffset() const;
    bool animates() const;

    QString editingId() const;
    void setEditingId(const QString &id);
    QString copiedId() const;
    QString flashId() const;
    int filesAnswered() const { return m_filesAnswered; }

    // Spaces.
    Q_INVOKABLE void switchTo(int index);
    Q_INVOKABLE void addSpace(const QString &name);
    Q_INVOKABLE void renameSpace(const QString &spaceId, const QString &name);
    Q_INVOKABLE void deleteSpace(const QString &spaceId);

    // Resources, by id (looked up in every Space).
    Q_INVOKABLE void open(const QString &resourceId);
    Q_INVOKABLE void copy(const QString &resourceId);
    Q_INVOKABLE void reveal(const QString &resourceId);
    Q_INVOKABLE void remove(const QString &resourceId);
    Q_INVOKABLE void moveTo(const QString &resourceId, const QString &spaceId);
    // The row editor: opens it for one resource, and saves it (then closes it).
    Q_INVOKABLE void startEditing(const QString &resourceId);
    Q_INVOKABLE void commitEdit(const QString &resourceId, const QString &name,
                                const QString &value);

    // Adding and searching.
    // A typed path is looked up off the main thread: addedFromText() follows when the text made a
    // resource (at once for a link).
    Q_INVOKABLE void addFromText(const QString &text);
    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void requestChooseFiles();
    Q_INVOKABLE void requestClosePanel();
    // Asks every list to read the file system again (the panel is being shown).
    Q_INVOKABLE void refreshFiles() { Q_EMIT refreshRequested(); }
    // Tells a screen reader that `item` has the focus: the selected search result, while the
    // search field keeps the keyboard (as a completion list's current entry does).
    Q_INVOKABLE void announceFocus(QQuickItem *item) const;
    // What the search's add line offers for `text`: {name, detail}, or an empty map (also while a
    // typed path is being looked up).
    Q_INVOKABLE QVariantMap resourceFromText(const QString &text) const;
    // The add field's first text: the front browser tab's URL, else a link on the clipboard.
    Q_INVOKABLE QString startAddingDraft() const;
    // Ctrl+V on the panel outside a text field (the panel's key handling calls it), with the
    // clipboard's content (see pasteData()).
    Q_INVOKABLE void paste();
    // Files and links given as URLs (a file manager's copy) or as several lines are added at
    // once, as a drop of them would be; one line of text opens the add field with it
    // (addRequested), to be checked and confirmed with Return. Nothing happens while the selector
    // or a row editor is open.
    void pasteData(const QMimeData *data);

    // Drags a resource out of the panel (blocks until the drop); `source` is the row and `grab`
    // the point of it the pointer holds.
    Q_INVOKABLE void startDrag(const QString &resourceId, QQuickItem *source,
                               const QPointF &grab = QPointF());

    // What a drag of `resource` carries: a file as file managers take it, a link as its URL, and
    // nothing for a link Stowly never opens.
    static QMimeData *dragData(const Resource &resource);
    // The edit rules: a blank field keeps the old value; a file path is tilde-expanded; a link
    // value that does not parse keeps the old URL.
    static Resource edited(const Resource &resource, const QString &name, const QString &value);
    // "~" and "~user" at the start of a path, expanded.
    static QString expandTilde(const QString &path);
    // The first text of the add field (see startAddingDraft()).
    static QString draftFor(const std::optional<QString> &browserURL, const QString &clipboard);

Q_SIGNALS:
    void storeChanged();
    void browserChanged();
    void activeSpaceChanged();
    void spaceCountChanged();
    void isSearchingChanged();
    void dragOffsetChanged();
    void animatesChanged();
    void refreshRequested();
    // The add field of the Space on show is to open with `draft` in it.
    void addRequested(const QString &draft);
    void editingIdChanged();
    void copiedIdChanged();
    void flashIdChanged();
    void filesAnsweredChanged();
    void addedFromText(const QString &text);

private:
    std::optional<Resource> find(const QString &resourceId) const;
    void checkActiveSpace();
    void checkSearching();
    void checkDragOffset();

    QPointer<Store> m_store;
    QPointer<BrowserTabSource> m_browser;
    QString m_lastActiveId;
    QString m_lastActiveName;
    double m_lastIntensity = -1;
    QColor m_lastAccent;
    int m_lastCount = -1;
    bool m_lastSearching = false;
    double m_lastDragOffset = 0;
    int m_filesAnswered = 0;
};

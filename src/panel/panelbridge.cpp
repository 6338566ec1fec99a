// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/panelbridge.h"

#include "panel/browsertabsource.h"
#include "panel/fileiconprovider.h"
#include "panel/spacelistmodel.h"
#include "store/store.h"
#include "tags/filefacts.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>

#include <pwd.h>

namespace {

QString idText(const QUuid &id)
{
    // A null id becomes empty text instead of a row of zeros, so callers can test for "none".
    // QUuid::fromString turns that empty text back into a null id.
    return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces);
}

// White space and line breaks at both ends.
QString trimmed(const QString &text)
{
    return text.trimmed();
}

// What `item` shows on screen, cut from its window; null when the window cannot be read back.
QImage rowPicture(QQuickItem *item)
{
    QQuickWindow *window = item->window();
    if (!window || item->width() <= 0 || item->height() <= 0)
        return {};
    // This draws the whole window and reads it back, which is costly, so the cheap checks on the
    // item come first.
    const QImage shot = window->grabWindow();
    if (shot.isNull())
        return {};
    const qreal ratio = shot.devicePixelRatio();
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // The grab is in device pixels while item geometry is in logical units. At ratio 2 a row at
    // (10, 40) sized 300x48 is cut at (20, 80) sized 600x96. Clipping to the grab leaves out any
    // part of the row beyond the window's edge.
    const QRect pixels =
        QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect() & shot.rect();
    if (pixels.isEmpty())
        return {};
    QImage picture = shot.copy(pixels);
    // With the ratio set, 600x96 pixels at ratio 2 are shown as 300x48 logical units.
    picture.setDevicePixelRatio(ratio);
    return picture;
}

} // namespace

PanelBridge::PanelBridge(QObject *parent) : QObject(parent) {}

void PanelBridge::setStore(Store *store)
{
    if (m_store == store)
        return;
    // The file facts are a sender of their own, so they need their own disconnect. Otherwise the
    // former store's answers would still raise the counter here.
    if (m_store) {
        disconnect(m_store, nullptr, this, nullptr);
        disconnect(m_store->fileFacts(), nullptr, this, nullptr);
    }
    m_store = store;
    if (m_store) {
        // An answer only raises a counter and signals it. Whoever got an empty map from
        // resourceFromText because the fact was not known yet can use this to ask again.
        connect(m_store->fileFacts(), &FileFacts::known, this, [this] {
            ++m_filesAnswered;
            Q_EMIT filesAnsweredChanged();
        });
        // Several store signals lead to the same check, which compares against the last values
        // seen, so overlapping signals do not notify twice for one change.
        connect(m_store, &Store::spacesChanged, this, &PanelBridge::checkActiveSpace);
        connect(m_store, &Store::activeIndexChanged, this, &PanelBridge::checkActiveSpace);
        connect(m_store, &Store::accentColorChanged, this, &PanelBridge::checkActiveSpace);
        connect(m_store, &Store::editingResourceIDChanged, this, &PanelBridge::editingIdChanged);
        connect(m_store, &Store::copiedIDChanged, this, &PanelBridge::copiedIdChanged);
        connect(m_store, &Store::flashIDChanged, this, &PanelBridge::flashIdChanged);
        connect(m_store, &Store::queryChanged, this, &PanelBridge::checkSearching);
        connect(m_store, &Store::rawDragChanged, this, &PanelBridge::checkDragOffset);
        connect(m_store, &Store::activeIndexChanged, this, &PanelBridge::checkDragOffset);
        connect(m_store, &Store::spacesChanged, this, &PanelBridge::checkDragOffset);
        connect(m_store, &Store::activityChanged, this, &PanelBridge::animatesChanged);
    }
    // By now the new store is in place and connected, so handlers that read back get its values,
    // or the defaults when the store is null. The check functions signal only what really differs
    // from the former store.
    Q_EMIT storeChanged();
    checkActiveSpace();
    Q_EMIT editingIdChanged();
    Q_EMIT copiedIdChanged();
    Q_EMIT flashIdChanged();
    checkSearching();
    checkDragOffset();
}

bool PanelBridge::isSearching() const
{
    return m_store && m_store->isSearching();
}

double PanelBridge::dragOffset() const
{
    return m_store ? m_store->dragOffset() : 0.0;
}

bool PanelBridge::animates() const
{
    // Without a store the panel counts as animating; with one, any activity other than None turns
    // animation off.
    return !m_store || m_store->activity() == Store::Activity::None;
}

void PanelBridge::checkSearching()
{
    const bool searching = isSearching();
    if (searching != m_lastSearching) {
        // The new value is stored before the signal, so a handler that leads back here finds
        // nothing changed and the signal does not repeat.
        m_lastSearching = searching;
        Q_EMIT isSearchingChanged();
    }
}

void PanelBridge::checkDragOffset()
{
    const double offset = dragOffset();
    // An exact comparison is enough, as it only filters out repeats of the same stored value.
    if (offset != m_lastDragOffset) {
        m_lastDragOffset = offset;
        Q_EMIT dragOffsetChanged();
    }
}

BrowserTabSource *PanelBridge::browser() const
{
    return m_browser;
}

void PanelBridge::setBrowser(BrowserTabSource *browser)
{
    if (m_browser == browser)
        return;
    m_browser = browser;
    Q_EMIT browserChanged();
}

void PanelBridge::checkActiveSpace()
{
    const QString id = activeSpaceId();
    const QString name = activeSpaceName();
    const double intensity = activeIntensity();
    const QColor color = accent();
    // Id, name, intensity and colour share one signal, so a change in several of them at once is
    // announced once. The count is compared separately because a space can be added or deleted
    // without the active one changing.
    if (id != m_lastActiveId || name != m_lastActiveName || intensity != m_lastIntensity ||
        color != m_lastAccent) {
        m_lastActiveId = id;
        m_lastActiveName = name;
        m_lastIntensity = intensity;
        m_lastAccent = color;
        Q_EMIT activeSpaceChanged();
    }
    const int count = spaceCount();
    if (count != m_lastCount) {
        m_lastCount = count;
        Q_EMIT spaceCountChanged();
    }
}

QString PanelBridge::activeSpaceId() const
{
    return m_store ? idText(m_store->activeSpace().id) : QString();
}

QString PanelBridge::activeSpaceName() const
{
    return m_store ? m_store->activeSpace().name : QString();
}

double PanelBridge::activeIntensity() const
{
    return m_store ? m_store->activeSpace().appearanceOpacity : 0.0;
}

QColor PanelBridge::accent() const
{
    // Without a store the accent is the panel's graphite, so a valid space colour is always looked
    // up.
    return SpaceListModel::panelColor(m_store ? m_store->activeSpace().color
                                              : SpaceColor::graphite);
}

int PanelBridge::spaceCount() const
{
    return m_store ? int(m_store->spaces().size()) : 0;
}

QString PanelBridge::editingId() const
{
    return m_store ? idText(m_store->editingResourceID()) : QString();
}

void PanelBridge::setEditingId(const QString &id)
{
    // Text that is not a valid id, the empty string included, becomes a null id, which is also
    // what commitEdit sets to end editing.
    if (m_store)
        m_store->setEditingResourceID(QUuid::fromString(id));
}

QString PanelBridge::copiedId() const
{
    return m_store ? idText(m_store->copiedID()) : QString();
}

QString PanelBridge::flashId() const
{
    return m_store ? idText(m_store->flashID()) : QString();
}

void PanelBridge::switchTo(int index)
{
    if (m_store)
        m_store->switchTo(index);
}

void PanelBridge::addSpace(const QString &name)
{
    if (m_store)
        m_store->addSpace(name);
}

void PanelBridge::renameSpace(const QString &spaceId, const QString &name)
{
    if (m_store)
        m_store->renameSpace(QUuid::fromString(spaceId), name);
}

void PanelBridge::deleteSpace(const QString &spaceId)
{
    if (m_store)
        m_store->deleteSpace(QUuid::fromString(spaceId));
}

// Looks through every space, not just the active one, and returns a copy, so the result stays
// usable when the store changes its lists. An empty result covers a missing store, an unreadable
// id and an unknown resource alike.
std::optional<Resource> PanelBridge::find(const QString &resourceId) const
{
    if (!m_store)
        return std::nullopt;
    const QUuid id = QUuid::fromString(resourceId);
    if (id.isNull())
        return std::nullopt;
    for (const Space &space : m_store->spaces()) {
        for (const Resource &resource : space.resources) {
            if (resource.id == id)
                return resource;
        }
    }
    return std::nullopt;
}

void PanelBridge::open(const QString &resourceId)
{
    // A result from find implies that there is a store, so this and the similar actions below use
    // m_store without testing it again.
    if (const std::optional<Resource> r = find(resourceId))
        m_store->open(*r);
}

void PanelBridge::copy(const QString &resourceId)
{
    if (const std::optional<Resource> r = find(resourceId))
        m_store->copy(*r);
}

void PanelBridge::reveal(const QString &resourceId)
{
    if (const std::optional<Resource> r = find(resourceId))
        m_store->revealInFinder(*r);
}

void PanelBridge::remove(const QString &resourceId)
{
    if (const std::optional<Resource> r = find(resourceId))
        m_store->remove(*r);
}

void PanelBridge::moveTo(const QString &resourceId, const QString &spaceId)
{
    if (const std::optional<Resource> r = find(resourceId))
        m_store->move(*r, QUuid::fromString(spaceId));
}

void PanelBridge::startEditing(const QString &resourceId)
{
    // Only a resource that still exists can enter editing; setEditingId itself does not check
    // that.
    if (find(resourceId))
        setEditingId(resourceId);
}

void PanelBridge::commitEdit(const QString &resourceId, const QString &name, const QString &value)
{
    if (!m_store)
        return;
    if (const std::optional<Resource> r = find(resourceId))
        m_store->update(edited(*r, name, value));
    // Editing ends even if the resource was removed in the meantime; otherwise the panel would
    // stay in edit mode for an item that is gone, and pasteData would keep ignoring pastes.
    m_store->setEditingResourceID(QUuid());
}

// Works on a copy and touches no store. A field left blank keeps its old value, so an edit cannot
// empty a name or a value.
Resource PanelBridge::edited(const Resource &resource, const QString &name, const QString &value)
{
    Resource result = resource;
    const QString newName = trimmed(name);
    if (!newName.isEmpty())
        result.name = newName;
    const QString newValue = trimmed(value);
    if (!newValue.isEmpty()) {
        if (result.isFile()) {
            // A file's new path is taken without checking that it exists; only a leading tilde is
            // resolved.
            result.value = expandTilde(newValue);
        } else if (const std::optional<QUrl> url = Resource::parseLink(newValue)) {
            // Text that does not parse as a link leaves the old address in place, while a new name
            // given with it still applies.
            result.value = url->toString();
        }
    }
    return result;
}

QString PanelBridge::expandTilde(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // "~/docs" gives an empty user and the rest "/docs"; "~guest/x" has its slash at 6, giving
    // "guest" and "/x". Without a slash the length of -1 takes everything after the tilde as the
    // user.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    QString home;
    if (user.isEmpty()) {
        home = QDir::homePath();
    } else {
        const QByteArray name = user.toLocal8Bit();
        const struct passwd *entry = ::getpwnam(name.constData());
        if (!entry || !entry->pw_dir)
            return path; // no such user: the text stays as typed
        // getpwnam returns static storage that a later lookup may overwrite, so the directory is
        // copied out at once.
        home = QString::fromLocal8Bit(entry->pw_dir);
    }
    // A home of "/" followed by "/x" would give "//x"; dropping the home's last slash gives "/x".
    if (home.endsWith(QLatin1Char('/')) && rest.startsWith(QLatin1Char('/')))
        home.chop(1);
    return home + rest;
}

void PanelBridge::addFromText(const QString &text)
{
    if (!m_store)
        return;
    // The callback may run after the bridge is gone, so it holds a QPointer, which turns null by
    // then, and its own copy of the text. The signal is sent only if something was made.
    m_store->addFromText(text, [bridge = QPointer<PanelBridge>(this), text](bool made) {
        if (bridge && made)
            Q_EMIT bridge->addedFromText(text);
    });
}

void PanelBridge::announceFocus(QQuickItem *item) const
{
    // Without an active assistive client there is nobody to tell, so no event is built.
    if (!item || !QAccessible::isActive())
        return;
    QAccessibleEvent event(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void PanelBridge::submitSearch()
{
    if (m_store)
        m_store->submitSearch();
}

void PanelBridge::requestChooseFiles()
{
    if (m_store)
        m_store->requestChooseFiles();
}

void PanelBridge::requestClosePanel()
{
    if (m_store)
        m_store->requestClosePanel();
}

QVariantMap PanelBridge::resourceFromText(const QString &text) const
{
    // A typed path is answered from what the file system said of it, never by asking it here.
    const QString path = Resource::typedPath(text);
    std::optional<FileFact> fact;
    if (!path.isEmpty()) {
        if (!m_store)
            return {};
        fact = m_store->fileFacts()->fact(path);
        // Not known yet is different from missing: the empty map here only means no answer so far,
        // and filesAnsweredChanged reports when one arrives.
        if (!fact)
            return {};
    }
    // Every kind but missing counts as present, unreachable included, which is why that kind gets
    // its own detail text below.
    const std::optional<Resource> r =
        Resource::from(text, fact && fact->kind != FileFact::Kind::missing);
    if (!r)
        return {};
    QString detail;
    if (r->isLink())
        detail = r->detail();
    else if (fact->kind == FileFact::Kind::unreachable)
        detail = QStringLiteral("Unavailable");
    else
        detail = r->fileDetail(fact->exists(), fact->kind == FileFact::Kind::folder, fact->size);
    return {{QStringLiteral("name"), r->name}, {QStringLiteral("detail"), detail}};
}

// The browser's address wins over the clipboard. Clipboard text is used only if it parses as a
// link, so other copied text does not end up in the add field.
QString PanelBridge::draftFor(const std::optional<QString> &browserURL, const QString &clipboard)
{
    if (browserURL && !browserURL->isEmpty())
        return *browserURL;
    if (!clipboard.isEmpty()) {
        if (const std::optional<QUrl> link = Resource::parseLink(clipboard))
            return link->toString();
    }
    return {};
}

QString PanelBridge::startAddingDraft() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    return draftFor(m_browser ? m_browser->currentURL() : std::nullopt, text);
}

void PanelBridge::paste()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    pasteData(clipboard ? clipboard->mimeData() : nullptr);
}

void PanelBridge::pasteData(const QMimeData *data)
{
    // A paste is ignored while the selector is shown or a resource is being edited.
    if (!m_store || !data || m_store->showSelector() || !m_store->editingResourceID().isNull())
        return;
    // Trimming comes before the test for several lines, so one line copied with its line break,
    // "a\n", still counts as one item, while "a\nb" does not.
    const QString text = trimmed(data->text());
    // Several lines are several items, which one field cannot hold.
    if ((data->hasUrls() && !data->urls().isEmpty()) || text.contains(u'\n')) {
        m_store->handleDrop(data);
        return;
    }
    if (text.isEmpty())
        return;
    // The add field belongs to the list, which an open search hides.
    if (m_store->isSearchOpen()) {
        // The search is emptied and closed before the request goes out, so the list is back by the
        // time the add field is asked for.
        m_store->setQuery(QString());
        m_store->setIsSearchOpen(false);
        m_store->setSearchFocused(false);
    }
    Q_EMIT addRequested(text);
}

// The caller owns the returned object. For a link that must not be handed on it is empty but never
// null.
QMimeData *PanelBridge::dragData(const Resource &resource)
{
    auto *mime = new QMimeData;
    if (resource.isFile()) {
        const QUrl url = QUrl::fromLocalFile(resource.value);
        mime->setUrls({url});
        mime->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
        mime->setText(resource.value);
    } else if (const QUrl url(resource.value, QUrl::StrictMode);
               url.isValid() && !url.scheme().isEmpty() && resource.refusedScheme().isEmpty()) {
        // A link that is never opened is not handed on either.
        mime->setUrls({url});
        mime->setText(resource.value);
    }
    return mime;
}

void PanelBridge::startDrag(const QString &resourceId, QQuickItem *source, const QPointF &grab)
{
    const std::optional<Resource> r = find(resourceId);
    if (!r || !source)
        return;
    auto *drag = new QDrag(source);
    // The drag takes ownership of the data, so it is not deleted here.
    drag->setMimeData(dragData(*r));
    // The picture under the pointer is the row as it is drawn, held where it was grabbed; a
    // file's icon stands in when the window cannot be read back.
    QImage image = rowPicture(source);
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot((grab * image.devicePixelRatio()).toPoint());
    } else if (r->isFile()) {
        const qreal ratio = source->window() ? source->window()->devicePixelRatio() : 1.0;
        // The icon is 32 logical units wide: at ratio 1.5 it is drawn with 48 pixels, and setting
        // the ratio on the image below brings it back to 32 on screen.
        const int side = qRound(32 * ratio);
        const std::optional<FileFact> fact =
            m_store ? m_store->fileFacts()->fact(r->value) : std::nullopt;
        // If the file system has not answered for this path, the icon names are derived from the
        // file's name, so the drag does not wait for it.
        image = FileIconProvider::iconImage(
            fact ? fact->iconNames : FileFacts::iconNamesByName(r->value), QSize(side, side));
        if (!image.isNull()) {
            image.setDevicePixelRatio(ratio);
            drag->setPixmap(QPixmap::fromImage(image));
        }
    }
    // Only copy and link are offered, with copy preferred, so a target is never given the choice
    // to move the original. This call returns once the drag has ended.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

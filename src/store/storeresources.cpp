// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/log.h"
#include "store/desktopservices.h"
#include "store/store.h"
#include "tags/filefacts.h"
#include "tags/filetags.h"
#include "tags/filetaskqueue.h"

#include <QMimeData>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kFlashMs = 900;
constexpr int kCopiedMs = 1400;

const QString kUriList = QStringLiteral("text/uri-list");
const QString kMozUrl = QStringLiteral("text/x-moz-url");

// text/uri-list: one URI a line, "#" lines are comments.
QList<QUrl> urisFrom(const QByteArray &bytes)
{
    QList<QUrl> urls;
    const QString text = QString::fromUtf8(bytes);
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringView uri = line.trimmed();
        if (uri.isEmpty() || uri.startsWith(u'#'))
            continue;
        // Some senders list bare paths.
        const QUrl url =
            uri.startsWith(u'/') ? QUrl::fromLocalFile(uri.toString()) : QUrl(uri.toString());
        if (url.isValid() && !url.scheme().isEmpty())
            urls.append(url);
    }
    return urls;
}

// Firefox's text/x-moz-url: UTF-16 lines, a URL and its title in turn.
QList<QUrl> mozUrlsFrom(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        text = QStringDecoder(QStringDecoder::Utf16, QStringDecoder::Flag::Default).decode(bytes);
    } else if (bytes.size() % 2 == 0 && bytes.contains('\0')) {
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    } else {
        // Some senders put UTF-8 under this type.
        text = QString::fromUtf8(bytes);
    }
    text.remove(QChar(u'\0'));
    const QStringList lines = text.split(u'\n');
    QList<QUrl> urls;
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QUrl url(line);
        if (url.isValid() && !url.scheme().isEmpty())
            urls.append(url);
    }
    return urls;
}

// Plain text: each line that reads as a link.
QList<QUrl> linksFrom(const QString &text)
{
    QList<QUrl> urls;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (const std::optional<QUrl> url = Resource::parseLink(line))
            urls.append(*url);
    }
    return urls;
}

} // namespace

std::optional<QString> Store::taggablePath(const Resource &resource)
{
    if (!resource.isFile() || !resource.value.startsWith(u'/'))
        return std::nullopt;
    return resource.value;
}

void Store::removeRows(int spaceIndex, const QList<int> &rows)
{
    QList<Resource> &resources = m_spaces[spaceIndex].resources;
    // From the last contiguous range to the first, so every reported range stays valid.
    qsizetype k = rows.size();
    while (k > 0) {
        const int last = rows[k - 1];
        int first = last;
        --k;
        while (k > 0 && rows[k - 1] == first - 1) {
            first = rows[k - 1];
            --k;
        }
        resources.remove(first, last - first + 1);
        Q_EMIT resourcesRemoved(spaceIndex, first, last);
    }
}

bool Store::removeEverywhere(const QUuid &resourceId)
{
    bool removed = false;
    for (int s = 0; s < m_spaces.size(); ++s) {
        QList<int> rows;
        const QList<Resource> &resources = m_spaces[s].resources;
        for (int r = 0; r < resources.size(); ++r) {
            if (resources[r].id == resourceId)
                rows.append(r);
        }
        if (!rows.isEmpty()) {
            removeRows(s, rows);
            removed = true;
        }
    }
    return removed;
}

void Store::add(const QList<Resource> &resources, const QUuid &spaceId)
{
    if (resources.isEmpty())
        return;
    const int target = spaceId.isNull() ? m_activeIndex : index(spaceId).value_or(m_activeIndex);
    const QString tag = m_spaces[target].finderTag;
    const QUuid targetId = m_spaces[target].id;

    // Links whose address is a script or the content itself never become resources.
    QList<Resource> list;
    QStringList refused;
    for (const Resource &resource : resources) {
        if (const QString scheme = resource.refusedScheme(); !scheme.isEmpty()) {
            if (!refused.contains(scheme))
                refused.append(scheme);
        } else {
            list.append(resource);
        }
    }
    const QString refusal = refused.isEmpty() ? QString()
                                              : QStringLiteral("Won't add ") +
                                                    refused.join(QStringLiteral(":, ")) +
                                                    QStringLiteral(": links");
    if (list.isEmpty()) {
        if (!refusal.isEmpty())
            showToast(refusal);
        return;
    }
    // Said together with what became of the rest of the list.
    const auto withRefusal = [&refusal](const QString &message) {
        return refusal.isEmpty() ? message : message + QStringLiteral(" \u2014 ") + refusal;
    };

    // Every file of the list gets the tag, also one the Space already holds; the files are
    // written off the main thread and their records become tag-sourced when that succeeds.
    QList<std::pair<QUuid, QString>> toTag;
    bool untaggable = false;
    for (const Resource &resource : std::as_const(list)) {
        if (!resource.isFile())
            continue;
        // A value that is not an absolute path names no file that could carry the tag.
        if (const std::optional<QString> path = taggablePath(resource))
            toTag.append({resource.id, *path});
        else
            untaggable = true;
    }
    for (const auto &[id, path] : std::as_const(toTag))
        tagAddedFile(id, targetId, tag, path);

    QSet<QString> existing;
    for (const Resource &resource : std::as_const(m_spaces[target].resources))
        existing.insert(resource.value);
    QList<Resource> fresh;
    for (const Resource &resource : std::as_const(list)) {
        if (!existing.contains(resource.value))
            fresh.append(resource);
    }
    if (fresh.isEmpty()) {
        showToast(withRefusal(QStringLiteral("Already in ") + m_spaces[target].name));
    } else {
        QList<Resource> &into = m_spaces[target].resources;
        const int first = static_cast<int>(into.size());
        into.append(fresh);
        Q_EMIT resourcesInserted(target, first, static_cast<int>(into.size()) - 1);
        Q_EMIT spacesChanged();

        flash(fresh.last().id);
        showToast(withRefusal(fresh.size() == 1 ? fresh.first().name + QStringLiteral(" added")
                                                : QString::number(fresh.size()) +
                                                      QStringLiteral(" items added")));
        scheduleSave();
    }
    // A failure is the news that stays on show.
    if (untaggable)
        showToast(QStringLiteral("Could not tag ") + tag);
}

void Store::tagAddedFile(const QUuid &resourceId, const QUuid &spaceId, const QString &tag,
                         const QString &path)
{
    noteTagWrite(resourceId);
    writeTags(
        [tag, path](QString *error) {
            return FileTaskQueue::reach(path, error) && FinderTags::add(tag, path, error);
        },
        [this, resourceId, spaceId, tag, path](const QString &error) {
            const bool last = endTagWrite(resourceId);
            if (!error.isEmpty()) {
                showToast(QStringLiteral("Could not tag ") + tag);
                Log::write(QStringLiteral("Stowly: could not tag %1 — %2").arg(path, error));
                return;
            }
            if (last)
                markTagSourced(spaceId, resourceId, path, tag);
        });
}

void Store::markTagSourced(const QUuid &spaceId, const QUuid &resourceId, const QString &path,
                           const QString &tag)
{
    const std::optional<int> s = index(spaceId);
    if (!s || m_spaces.at(*s).finderTag.compare(tag, Qt::CaseInsensitive) != 0)
        return;
    const QList<Resource> &held = m_spaces.at(*s).resources;
    for (int r = 0; r < held.size(); ++r) {
        if (held.at(r).id == resourceId && held.at(r).value == path && !held.at(r).fromFinderTag) {
            m_spaces[*s].resources[r].fromFinderTag = true;
            Q_EMIT resourceChanged(*s, r);
            Q_EMIT spacesChanged();
            scheduleSave();
            return;
        }
    }
}

void Store::lookUpText(const QString &text,
                       std::function<void(const std::optional<Resource> &)> then)
{
    const QString path = Resource::typedPath(text);
    if (path.isEmpty()) {
        then(Resource::from(text, false));
        return;
    }
    fileFacts()->ask(path, this, [text, then = std::move(then)](const FileFact &fact) {
        then(Resource::from(text, fact.kind != FileFact::Kind::missing));
    });
}

void Store::addFromText(const QString &text, std::function<void(bool made)> done)
{
    const QUuid spaceId = activeSpace().id;
    lookUpText(text, [this, spaceId, done = std::move(done)](const std::optional<Resource> &made) {
        if (made)
            add({*made}, spaceId);
        if (done)
            done(made.has_value());
    });
}

void Store::handleDrop(const QMimeData *data)
{
    if (!data)
        return;
    // One drop often offers the same items in several forms: the first form that yields any
    // item is the drop, so nothing is added twice.
    QList<QUrl> urls;
    if (data->hasFormat(kUriList))
        urls = urisFrom(data->data(kUriList));
    if (urls.isEmpty() && data->hasFormat(kMozUrl))
        urls = mozUrlsFrom(data->data(kMozUrl));
    if (urls.isEmpty() && data->hasText())
        urls = linksFrom(data->text());

    QList<Resource> resources;
    resources.reserve(urls.size());
    for (const QUrl &url : std::as_const(urls))
        resources.append(Resource::from(url));
    add(resources);
}

void Store::update(const Resource &given)
{
    // A copy: the caller may hand in a reference into the Spaces this changes.
    const Resource resource = given;
    bool changed = false;
    for (int s = 0; s < m_spaces.size(); ++s) {
        QList<Resource> &resources = m_spaces[s].resources;
        for (int r = 0; r < resources.size(); ++r) {
            if (resources[r].id != resource.id)
                continue;
            if (resources[r] != resource) {
                resources[r] = resource;
                changed = true;
                Q_EMIT resourceChanged(s, r);
            }
            break;
        }
    }
    if (changed)
        Q_EMIT spacesChanged();
    scheduleSave();
}

void Store::remove(const Resource &given)
{
    // A copy: the caller may hand in a reference into the Spaces this changes.
    const Resource resource = given;
    const auto holder =
        std::find_if(m_spaces.cbegin(), m_spaces.cend(), [&resource](const Space &space) {
            return std::any_of(space.resources.cbegin(), space.resources.cend(),
                               [&resource](const Resource &r) { return r.id == resource.id; });
        });
    const std::optional<QString> path =
        carriesSpaceTag(resource) ? taggablePath(resource) : std::optional<QString>();
    if (holder != m_spaces.cend() && path) {
        // The resource goes at once; should its file keep the tag after all, it comes back.
        const QString tag = holder->finderTag;
        const QUuid spaceId = holder->id;
        const auto at =
            std::find_if(holder->resources.cbegin(), holder->resources.cend(),
                         [&resource](const Resource &r) { return r.id == resource.id; });
        const int row = static_cast<int>(at - holder->resources.cbegin());
        const Resource held = *at;
        writeTags(
            [tag, path = *path](QString *error) {
                return FileTaskQueue::reach(path, error) && FinderTags::remove(tag, path, error);
            },
            [this, held, spaceId, row](const QString &error) {
                if (error.isEmpty())
                    return;
                showToast(QStringLiteral("Could not remove file tag"));
                putBack(held, spaceId, row);
            });
    }

    if (removeEverywhere(resource.id))
        Q_EMIT spacesChanged();
    scheduleSave();
}

void Store::putBack(const Resource &resource, const QUuid &spaceId, int row)
{
    const std::optional<int> s = index(spaceId);
    if (!s)
        return;
    // Unless it is back already, or a tag sync brought its file back meanwhile.
    for (const Space &space : std::as_const(m_spaces)) {
        for (const Resource &r : space.resources) {
            if (r.id == resource.id)
                return;
        }
    }
    for (const Resource &r : std::as_const(m_spaces.at(*s).resources)) {
        if (r.isFile() && r.value == resource.value)
            return;
    }
    QList<Resource> &into = m_spaces[*s].resources;
    const int at = std::clamp(row, 0, static_cast<int>(into.size()));
    into.insert(at, resource);
    Q_EMIT resourcesInserted(*s, at, at);
    Q_EMIT spacesChanged();
    scheduleSave();
}

void Store::move(const Resource &given, const QUuid &toSpace)
{
    // A copy: the caller may hand in a reference into the Spaces this changes.
    const Resource resource = given;
    const std::optional<int> target = index(toSpace);
    if (!target)
        return;
    const int t = *target;

    const std::optional<QString> path =
        carriesSpaceTag(resource) ? taggablePath(resource) : std::optional<QString>();
    if (path) {
        const QString targetTag = m_spaces[t].finderTag;
        const auto source =
            std::find_if(m_spaces.cbegin(), m_spaces.cend(), [&resource](const Space &space) {
                return std::any_of(space.resources.cbegin(), space.resources.cend(),
                                   [&resource](const Resource &r) { return r.id == resource.id; });
            });
        // When both Spaces mirror the same tag (in any spelling), taking the source's tag off
        // would take off the one just put on, and the next sync would drop the file.
        QString sourceTag;
        QUuid sourceId;
        int sourceRow = 0;
        if (source != m_spaces.cend()) {
            sourceId = source->id;
            if (source->finderTag.compare(targetTag, Qt::CaseInsensitive) != 0)
                sourceTag = source->finderTag;
            sourceRow = static_cast<int>(
                std::find_if(source->resources.cbegin(), source->resources.cend(),
                             [&resource](const Resource &r) { return r.id == resource.id; }) -
                source->resources.cbegin());
        }
        // The resource moves at once; should the tags not follow, it goes back.
        writeTags(
            [targetTag, sourceTag, path = *path](QString *error) {
                return FileTaskQueue::reach(path, error) &&
                       FinderTags::add(targetTag, path, error) &&
                       (sourceTag.isNull() || FinderTags::remove(sourceTag, path, error));
            },
            [this, resource, sourceId, sourceRow](const QString &error) {
                if (error.isEmpty())
                    return;
                showToast(QStringLiteral("Could not update file tags"));
                if (sourceId.isNull())
                    return;
                if (removeEverywhere(resource.id))
                    Q_EMIT spacesChanged();
                putBack(resource, sourceId, sourceRow);
            });
    }

    removeEverywhere(resource.id);
    QList<Resource> &into = m_spaces[t].resources;
    into.append(resource);
    // A file whose tag was still being written moves as a tag-sourced one: its tags follow
    // after that write.
    if (path)
        into.last().fromFinderTag = true;
    const int row = static_cast<int>(into.size()) - 1;
    Q_EMIT resourcesInserted(t, row, row);
    Q_EMIT spacesChanged();

    showToast(QStringLiteral("Moved to ") + m_spaces[t].name);
    scheduleSave();
}

void Store::copy(const Resource &resource)
{
    if (m_desktop) {
        if (resource.isFile())
            m_desktop->copyFile(resource.value);
        else
            m_desktop->copyText(resource.value);
    }
    const QUuid id = resource.id;
    setCopiedID(id);
    QTimer::singleShot(kCopiedMs, this, [this, id] {
        if (m_copiedID == id)
            setCopiedID(QUuid());
    });
}

void Store::open(const Resource &resource)
{
    // Kept when read from the spaces file, so nothing is lost, but never opened.
    if (const QString scheme = resource.refusedScheme(); !scheme.isEmpty()) {
        showToast(QStringLiteral("Won't open ") + scheme + QStringLiteral(": links"));
        return;
    }
    const QUrl url = resource.url();
    if (!url.isValid() || url.isEmpty())
        return;
    if (m_desktop)
        m_desktop->openUrl(url);
}

void Store::revealInFinder(const Resource &resource)
{
    if (resource.isFile() && m_desktop)
        m_desktop->revealFile(resource.value);
}

void Store::showToast(const QString &message)
{
    m_toastTimer.stop();
    setToast(message);
    m_toastTimer.start();
}

void Store::flash(const QUuid &resourceId)
{
    setFlashID(resourceId);
    QTimer::singleShot(kFlashMs, this, [this, resourceId] {
        if (m_flashID == resourceId)
            setFlashID(QUuid());
    });
}

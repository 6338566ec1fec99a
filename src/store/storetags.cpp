#include "platform/log.h"
#include "store/store.h"
#include "tags/filetags.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

bool carriesTag(const QString &path, const QString &tag)
{
    const QStringList names = FinderTags::names(path);
    return std::any_of(names.cbegin(), names.cend(), [&tag](const QString &name) {
        return name.compare(tag, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

void Store::syncFinderTaggedFiles(const QHash<QString, QSet<QString>> &taggedFiles)
{
    static const QSet<QString> none;
    bool anyChanged = false;
    // Announced before the first change signal only, so a sync that changes nothing stays silent.
    const auto announce = [this] { setActivity(Activity::SyncingTags); };
    for (int s = 0; s < m_spaces.size(); ++s) {
        const QString tag = m_spaces[s].finderTag;
        const auto entry = taggedFiles.constFind(tag.toLower());
        const QSet<QString> &paths = entry == taggedFiles.cend() ? none : *entry;

        // Tag-sourced resources whose file lost the tag go; the file itself is asked, not the map.
        QList<int> lost;
        const QList<Resource> &resources = m_spaces[s].resources;
        for (int r = 0; r < resources.size(); ++r) {
            const Resource &resource = resources[r];
            if (!resource.fromFinderTag)
                continue;
            const std::optional<QString> path = taggablePath(resource);
            if (path && !carriesTag(*path, tag))
                lost.append(r);
        }
        if (!lost.isEmpty()) {
            announce();
            removeRows(s, lost);
        }

        QSet<QString> existing;
        existing.reserve(m_spaces[s].resources.size());
        for (const Resource &resource : std::as_const(m_spaces[s].resources)) {
            if (resource.isFile())
                existing.insert(resource.value);
        }
        QStringList fresh;
        for (const QString &path : paths) {
            if (path.startsWith(u'/') && !existing.contains(path))
                fresh.append(path);
        }
        std::sort(fresh.begin(), fresh.end());

        QList<Resource> &into = m_spaces[s].resources;
        const int first = static_cast<int>(into.size());
        for (const QString &path : std::as_const(fresh)) {
            Resource resource = Resource::from(QUrl::fromLocalFile(path));
            // A path spelled otherwise than the record keeps it ("/a//b") would come back at
            // every sync; its record form is what must be new.
            if (existing.contains(resource.value))
                continue;
            existing.insert(resource.value);
            resource.fromFinderTag = true;
            into.append(resource);
        }
        if (into.size() > first) {
            announce();
            Q_EMIT resourcesInserted(s, first, static_cast<int>(into.size()) - 1);
        }

        if (!lost.isEmpty() || into.size() > first)
            anyChanged = true;
    }
    if (anyChanged) {
        Q_EMIT spacesChanged();
        setActivity(Activity::None);
        scheduleSave();
    }
}

void Store::linkExistingFilesToFinderTags()
{
    bool changed = false;
    for (int s = 0; s < m_spaces.size(); ++s) {
        const QString tag = m_spaces[s].finderTag;
        QList<Resource> &resources = m_spaces[s].resources;
        for (int r = 0; r < resources.size(); ++r) {
            Resource &resource = resources[r];
            // Only absolute paths: a relative one would name whatever file sits at that name in
            // the folder the process happens to run in.
            const std::optional<QString> path = taggablePath(resource);
            if (!path || resource.fromFinderTag || !QFileInfo::exists(*path))
                continue;
            QString error;
            if (FinderTags::add(tag, *path, &error)) {
                resource.fromFinderTag = true;
                changed = true;
                Q_EMIT resourceChanged(s, r);
            } else {
                Log::write(
                    QStringLiteral("Stowly: could not tag %1 — %2").arg(resource.value, error));
            }
        }
    }
    if (changed) {
        Q_EMIT spacesChanged();
        scheduleSave();
    }
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/taggedentries.h"

#include "tags/tagcrawler.h"

// Splits each path at its last slash and uses the two parts to look up first the folder, then the
// name, in a two-level map. Lookups compare views of the caller's bytes, and a part is copied into
// an owned key only when it is new to the map.
std::pair<QByteArrayView, QByteArrayView> TaggedEntries::split(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayView(), QByteArrayView(path)};
    // The views point into `path` and are valid only while it lives: "/a/b" gives "/a" and "b",
    // and "/" gives "/" and an empty name.
    const QByteArrayView whole(path);
    // An entry right under "/" has "/" for its folder.
    return {whole.first(slash == 0 ? 1 : slash), whole.sliced(slash + 1)};
}

QByteArray TaggedEntries::join(const QByteArray &folder, const QByteArray &name)
{
    return TagCrawler::join(folder, name.constData(), size_t(name.size()));
}

const TaggedEntries::Tagged *TaggedEntries::find(const QByteArray &path) const
{
    const auto [folder, name] = split(path);
    const auto names = m_byFolder.find(folder);
    if (names == m_byFolder.end())
        return nullptr;
    const auto entry = names->second.find(name);
    return entry == names->second.end() ? nullptr : &entry->second;
}

void TaggedEntries::set(const QByteArray &path, Tagged tagged)
{
    const auto [folder, name] = split(path);
    auto names = m_byFolder.find(folder);
    if (names == m_byFolder.end())
        names = m_byFolder.emplace(folder.toByteArray(), Names()).first;
    if (const auto entry = names->second.find(name); entry != names->second.end())
        entry->second = std::move(tagged);
    else
        names->second.emplace(name.toByteArray(), std::move(tagged));
}

std::optional<TaggedEntries::Tagged> TaggedEntries::take(const QByteArray &path)
{
    const auto [folder, name] = split(path);
    const auto names = m_byFolder.find(folder);
    if (names == m_byFolder.end())
        return std::nullopt;
    const auto entry = names->second.find(name);
    if (entry == names->second.end())
        return std::nullopt;
    // Moved out first, since the erase destroys the node that holds it.
    std::optional<Tagged> taken(std::move(entry->second));
    names->second.erase(entry);
    // empty() looks only at the folder map, so a folder must go with its last entry.
    if (names->second.empty())
        m_byFolder.erase(names);
    return taken;
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <map>
#include <optional>
#include <string_view>
#include <sys/types.h>

// The tag watcher's index of tagged files and folders, by folder and then by name: a folder's
// path is held once however many of its entries carry tags, and each entry keeps only its name.
// Paths are absolute, without a trailing "/" (but for "/" itself).
class TaggedEntries {
public:
    // An entry's inode (to follow it through a move) and its raw attribute.
    struct Tagged {
        ino_t inode = 0;
        QByteArray value;
    };

    const Tagged *find(const QByteArray &path) const;
    void set(const QByteArray &path, Tagged tagged);
    // Removes the entry at `path` and returns it.
    std::optional<Tagged> take(const QByteArray &path);

    // Removes the entry at `path` and every entry below it, calling `onErase(path, tagged)` for
    // each first.
    template <typename OnErase> void eraseSubtree(const QByteArray &path, OnErase onErase);
    // Calls `f(folder, name, tagged)` for every entry, folder by folder.
    template <typename F> void forEach(F f) const;
    // Calls `f(name, tagged)` for the entries directly in `folder`.
    template <typename F> void forEachIn(const QByteArray &folder, F f) const;

    bool empty() const { return m_byFolder.empty(); }
    void clear() { m_byFolder.clear(); }

    // The path of `name` in `folder`.
    static QByteArray join(const QByteArray &folder, const QByteArray &name);

private:
    // Byte order, also between a key and a view of another path's part.
    struct Less {
        using is_transparent = void;
        bool operator()(QByteArrayView a, QByteArrayView b) const
        {
            return std::string_view(a.data(), size_t(a.size())) <
                   std::string_view(b.data(), size_t(b.size()));
        }
    };
    using Names = std::map<QByteArray, Tagged, Less>;

    // The folder and name parts of `path`.
    static std::pair<QByteArrayView, QByteArrayView> split(const QByteArray &path);
    template <typename OnErase>
    static void eraseFolder(typename std::map<QByteArray, Names, Less>::iterator folder,
                            OnErase &onErase);

    std::map<QByteArray, Names, Less> m_byFolder;
};

template <typename OnErase>
void TaggedEntries::eraseFolder(typename std::map<QByteArray, Names, Less>::iterator folder,
                                OnErase &onErase)
{
    for (const auto &[name, tagged] : folder->second)
        onErase(join(folder->first, name), tagged);
}

template <typename OnErase>
void TaggedEntries::eraseSubtree(const QByteArray &path, OnErase onErase)
{
    if (std::optional<Tagged> own = take(path))
        onErase(path, *own);
    // The folder itself, then the folders below it: keys that only start with the same bytes
    // ("a-b" next to "a") are not below it.
    if (auto it = m_byFolder.find(QByteArrayView(path)); it != m_byFolder.end()) {
        eraseFolder(it, onErase);
        m_byFolder.erase(it);
    }
    const QByteArray prefix = path.endsWith('/') ? path : path + '/';
    for (auto it = m_byFolder.lower_bound(QByteArrayView(prefix));
         it != m_byFolder.end() && it->first.startsWith(prefix);) {
        eraseFolder(it, onErase);
        it = m_byFolder.erase(it);
    }
}

template <typename F> void TaggedEntries::forEach(F f) const
{
    for (const auto &[folder, names] : m_byFolder) {
        for (const auto &[name, tagged] : names)
            f(folder, name, tagged);
    }
}

template <typename F> void TaggedEntries::forEachIn(const QByteArray &folder, F f) const
{
    const auto it = m_byFolder.find(QByteArrayView(folder));
    if (it == m_byFolder.end())
        return;
    for (const auto &[name, tagged] : it->second)
        f(name, tagged);
}

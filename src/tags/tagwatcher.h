// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tags/tagcrawler.h"
#include "tags/taggedentries.h"
#include "tags/tagmonitoroptions.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

// The monitor's worker: crawls the tree, keeps it watched with inotify and keeps an index of the
// tagged entries, delivering the complete tag map after the first crawl and after every burst of
// changes. `run()` owns the calling thread until `stop()`; the callbacks are called on it.
class TagWatcher {
public:
    struct Callbacks {
        std::function<void(const FinderTagMap &, const FinderTagChanges &)> deliver;
        std::function<void(const QString &)> log;
    };

    TagWatcher(const FinderTagMonitorOptions &options, Callbacks callbacks);
    ~TagWatcher();
    TagWatcher(const TagWatcher &) = delete;
    TagWatcher &operator=(const TagWatcher &) = delete;

    void run();
    // Safe from any thread; `run()` returns soon after, also in the middle of a crawl.
    void stop();

private:
    using Clock = std::chrono::steady_clock;

    struct Folder {
        int watch = -1;
        bool limited = false; // not watched because the watch limit is reached
        ino_t inode = 0;
    };
    // A tagged entry's raw attribute shares its bytes with the entry of m_values. Nothing else
    // is kept per entry: the map's paths and names are made when it is delivered.
    using Tagged = TaggedEntries::Tagged;
    // A tagged file replaced by a rename whose new file came without tags.
    struct Replaced {
        ino_t inode = 0;
        QByteArray value;
    };

    int addWatch(int fd, const QByteArray &path);
    void startInotify();
    void crawl(const QByteArray &path, int threads);
    void merge(TagCrawler::Result &&result);
    void drop(const QByteArray &path, const std::unordered_set<int> *keep = nullptr);
    void readEntry(const QByteArray &path);
    void setTagged(const QByteArray &path, const QByteArray &value, ino_t inode);
    void noteErased(const QByteArray &path, const Tagged &tagged);
    FinderTagChanges takeChanges();
    const QStringList &namesOf(const QByteArray &value);
    void eraseTagged(const QByteArray &path);
    bool readEvents();
    bool handle(int watch, uint32_t mask, const char *name);
    void movedOnto(const QByteArray &path);
    void restoreReplaced();
    void flush(bool force);
    void rescanUnwatched();
    void rescan(const QByteArray &path);
    void reportLimit();
    void noteMissingRoot();

    FinderTagMonitorOptions m_options;
    Callbacks m_callbacks;
    QByteArray m_root;
    dev_t m_device = 0;
    int m_threads = 1;
    int m_inotify = -1;
    int m_wake = -1;
    std::atomic_bool m_stop{false};
    std::atomic_int m_watchCount{0};

    std::map<QByteArray, Folder> m_folders;
    std::unordered_map<int, QByteArray> m_pathByWatch;
    TaggedEntries m_tagged;
    // Each distinct attribute value once, with its lower-cased names.
    QHash<QByteArray, QStringList> m_values;
    // Entries that went, and entries that came, since the last delivery (inode → path).
    std::unordered_map<ino_t, QByteArray> m_erased;
    std::unordered_map<ino_t, QByteArray> m_arrived;
    std::map<QByteArray, Replaced> m_replaced;

    bool m_changed = false;
    bool m_delivered = false;
    bool m_loggedLimit = false;
    bool m_watchRefused = false;
    // A digest of the last delivered map: an equal map is not delivered again.
    quint64 m_lastDigest = 0;
    std::optional<Clock::time_point> m_burstStart;
    Clock::time_point m_quietUntil;
    Clock::time_point m_nextRescan;
};

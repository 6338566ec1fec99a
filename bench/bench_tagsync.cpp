// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tag sync against the main thread: how long one tag change blocks it with 50,000 tag-sourced
// files, how fast a key press gets its result while tags change all the time, and whether a
// mount that stopped answering freezes it. Each figure is printed beside the same figure for the
// former synchronous pass (every tag-sourced file read on the main thread), re-enacted here.

#include "model/snapshotcodec.h"
#include "prefs/userdefaults.h"
#include "store/store.h"
#include "tags/filetags.h"
#include "tags/tagmonitor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTaggedFiles = 50000;
constexpr int kShownResources = 200;
constexpr int kStormFiles = 200;
constexpr int kKeys = 120;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times every event the main thread handles: the longest one is the longest block.
class TimedApp : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const auto start = Clock::now();
        const bool done = QCoreApplication::notify(receiver, event);
        if (recording)
            longest = std::max(longest, msSince(start));
        return done;
    }
    bool recording = false;
    double longest = 0;
};

TimedApp *app()
{
    return static_cast<TimedApp *>(QCoreApplication::instance());
}

bool setTags(const QString &path, const QByteArray &tags)
{
    return ::setxattr(QFile::encodeName(path).constData(), "user.xdg.tags", tags.constData(),
                      size_t(tags.size()), 0) == 0;
}

bool makeFile(const QString &path, const QByteArray &tags)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.close();
    return tags.isEmpty() || setTags(path, tags);
}

// The former pass: every tag-sourced resource's file asked on the main thread.
void formerPass(const QList<Space> &spaces)
{
    int carrying = 0;
    for (const Space &space : spaces) {
        for (const Resource &resource : space.resources) {
            if (!resource.fromFinderTag || !resource.isFile())
                continue;
            const QStringList names = FinderTags::names(resource.value);
            carrying += std::any_of(names.cbegin(), names.cend(), [&](const QString &name) {
                return name.compare(space.finderTag, Qt::CaseInsensitive) == 0;
            });
        }
    }
    if (carrying < 0)
        std::puts("");
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Library {
    QString root;
    QString spacesFile;
    QStringList storm;
};

// 50,000 files tagged "Archive" in one Space, a Space of 200 on show, and 200 storm files.
std::optional<Library> makeLibrary(const QString &folder)
{
    Library lib;
    lib.root = folder + QStringLiteral("/home");
    Space shown;
    shown.name = shown.finderTag = QStringLiteral("Shown");
    Space archive;
    archive.name = archive.finderTag = QStringLiteral("Archive");
    for (int n = 0; n < kTaggedFiles; ++n) {
        const QString dir = lib.root + QStringLiteral("/Archive/%1").arg(n / 500);
        if (n % 500 == 0)
            QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/report %1.pdf").arg(n);
        if (!makeFile(path, "Archive"))
            return std::nullopt;
        Resource r = Resource::from(QUrl::fromLocalFile(path));
        r.fromFinderTag = true;
        archive.resources.append(r);
    }
    QDir().mkpath(lib.root + QStringLiteral("/Shown"));
    for (int n = 0; n < kShownResources; ++n) {
        const QString path = lib.root + QStringLiteral("/Shown/budget %1.xlsx").arg(n);
        if (!makeFile(path, "Shown"))
            return std::nullopt;
        Resource r = Resource::from(QUrl::fromLocalFile(path));
        r.fromFinderTag = true;
        shown.resources.append(r);
    }
    QDir().mkpath(lib.root + QStringLiteral("/Storm"));
    for (int n = 0; n < kStormFiles; ++n) {
        const QString path = lib.root + QStringLiteral("/Storm/note %1.txt").arg(n);
        if (!makeFile(path, {}))
            return std::nullopt;
        lib.storm.append(path);
    }
    lib.spacesFile = folder + QStringLiteral("/data/stowly.json");
    QDir().mkpath(folder + QStringLiteral("/data"));
    QFile f(lib.spacesFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(SnapshotCodec::encode({{shown, archive}, 0})) < 0)
        return std::nullopt;
    return lib;
}

// A Store fed by a real monitor over the library, as the application wires them; `former`
// replaces the sync by the former pass.
struct Running {
    Running(const Library &lib, bool former) : store(nullptr, nullptr, lib.spacesFile)
    {
        FinderTagMonitor::Options options;
        options.root = lib.root;
        options.onDelivery = [this, former](const FinderTagMap &map,
                                            const FinderTagChanges &changes) {
            ++deliveries;
            if (former)
                formerPass(store.spaces());
            else
                store.syncFinderTaggedFiles(map, changes);
        };
        monitor = std::make_unique<FinderTagMonitor>(options);
        waitFor([this] { return deliveries > 0 && !store.isFileWorkPending(); }, 120000);
    }
    Store store;
    std::unique_ptr<FinderTagMonitor> monitor;
    int deliveries = 0;
};

void oneTagChange(const Library &lib, bool former)
{
    Running running(lib, former);
    const int before = running.deliveries;
    app()->longest = 0;
    app()->recording = true;
    setTags(lib.storm.first(), "Red");
    waitFor([&] { return running.deliveries > before && !running.store.isFileWorkPending(); },
            60000);
    // Whatever follows the change within a moment counts too.
    waitFor([] { return false; }, 200);
    app()->recording = false;
    setTags(lib.storm.first(), {});
    std::printf("BENCH tagsync.one_change_50k_main_block%s_ms %.2f ms%s\n", former ? "_former" : "",
                app()->longest, former ? "" : " (target <= 16)");
    std::fflush(stdout);
}

// Key presses arrive from another thread (as the display server's events do) every 25 ms while
// a storm of tag changes runs; each key's time is from its arrival to its search result.
void keysDuringStorm(const Library &lib, bool former)
{
    Running running(lib, former);
    std::atomic_bool storming{true};
    std::thread storm([&] {
        for (int round = 0; storming.load(); ++round) {
            for (const QString &path : lib.storm) {
                if (!storming.load())
                    break;
                setTags(path, round % 2 ? QByteArray() : QByteArray("Storm"));
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
    });
    std::vector<double> latencies;
    const QString letters = QStringLiteral("budget");
    std::thread keys([&] {
        for (int k = 0; k < kKeys; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            const auto sent = Clock::now();
            QMetaObject::invokeMethod(
                &running.store,
                [&, sent, k] {
                    running.store.setQuery(letters.left(1 + k % letters.size()));
                    running.store.results();
                    latencies.push_back(msSince(sent));
                },
                Qt::QueuedConnection);
        }
    });
    waitFor([&] { return latencies.size() >= size_t(kKeys); }, 120000);
    keys.join();
    storming = false;
    storm.join();
    waitFor([&] { return !running.store.isFileWorkPending(); }, 60000);
    std::sort(latencies.begin(), latencies.end());
    const double p90 = latencies.empty() ? -1 : latencies[latencies.size() * 9 / 10];
    const double worst = latencies.empty() ? -1 : latencies.back();
    const char *suffix = former ? "_former" : "";
    std::printf("BENCH tagsync.storm_key_to_result_p90%s_ms %.2f ms%s\n", suffix, p90,
                former ? "" : " (target <= 50)");
    std::printf("BENCH tagsync.storm_key_to_result_max%s_ms %.2f ms\n", suffix, worst);
    std::printf("BENCH tagsync.storm_deliveries%s %d count\n", suffix, running.deliveries);
    std::fflush(stdout);
}

// A Space holding a file on a FUSE mount whose daemon never answers; a tag change elsewhere,
// then typing. The former pass would wait in the kernel until the mount goes: not run here.
void hungMount(const QString &folder)
{
    const QString mountPoint = folder + QStringLiteral("/net");
    QDir().mkpath(mountPoint);
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    const QByteArray options =
        "fd=" + QByteArray::number(fd) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
    if (fd < 0 || ::mount("hung", QFile::encodeName(mountPoint).constData(), "fuse.hung", 0,
                          options.constData()) != 0) {
        std::fprintf(stderr, "no FUSE mount here: hung-mount figures skipped\n");
        if (fd >= 0)
            ::close(fd);
        return;
    }
    {
        Space space;
        space.name = space.finderTag = QStringLiteral("Work");
        Resource far = Resource::from(QUrl::fromLocalFile(mountPoint + QStringLiteral("/a.txt")));
        far.fromFinderTag = true;
        space.resources.append(far);
        const QString file = folder + QStringLiteral("/hung/stowly.json");
        QDir().mkpath(folder + QStringLiteral("/hung"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(SnapshotCodec::encode({{space}, 0}));
        f.close();
        const QString near = folder + QStringLiteral("/hung/near.txt");
        makeFile(near, "Work");

        Store store(nullptr, nullptr, file);
        app()->longest = 0;
        app()->recording = true;
        store.syncFinderTaggedFiles({{QStringLiteral("work"), {near}}});
        std::vector<double> latencies;
        for (int k = 0; k < 40; ++k) {
            const auto sent = Clock::now();
            QMetaObject::invokeMethod(
                &store,
                [&, sent] {
                    store.setQuery(QStringLiteral("a"));
                    store.results();
                    latencies.push_back(msSince(sent));
                },
                Qt::QueuedConnection);
            waitFor([&] { return latencies.size() > size_t(k); }, 5000);
            waitFor([] { return false; }, 20);
        }
        const bool settled = waitFor([&] { return !store.isFileWorkPending(); }, 20000);
        app()->recording = false;
        std::sort(latencies.begin(), latencies.end());
        std::printf("BENCH tagsync.hung_mount_main_block_ms %.2f ms (the former pass: blocked "
                    "until the mount returns)\n",
                    app()->longest);
        std::printf("BENCH tagsync.hung_mount_keys_answered %zu of 40\n", latencies.size());
        std::printf("BENCH tagsync.hung_mount_key_max_ms %.2f ms\n",
                    latencies.empty() ? -1.0 : latencies.back());
        std::printf("BENCH tagsync.hung_mount_sync_done %d bool (the rest of the sync went on)\n",
                    settled && store.spaces().first().resources.size() == 2 ? 1 : 0);
        std::fflush(stdout);
    }
    ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    ::close(fd);
}

// What the tag monitor keeps per tagged file once its map has been delivered and let go: its
// heap after the first delivery, less its heap before it started, over the tagged files.
void monitorMemory(const Library &lib)
{
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    int deliveries = 0;
    {
        FinderTagMonitor::Options options;
        options.root = lib.root;
        options.onDelivery = [&](const FinderTagMap &, const FinderTagChanges &) { ++deliveries; };
        FinderTagMonitor monitor(options);
        waitFor([&] { return deliveries > 0; }, 120000);
        waitFor([] { return false; }, 300);
        const size_t after = mallinfo2().uordblks;
        const int files = kTaggedFiles + kShownResources;
        std::printf("BENCH tagmonitor.heap_per_tagged_file %.0f bytes (%d tagged files, "
                    "%d folders watched)\n",
                    double(after - before) / files, files, kTaggedFiles / 500 + 3);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    // One heap for every thread, so that the monitor's memory can be counted.
    mallopt(M_ARENA_MAX, 1);
    TimedApp app(argc, argv);
    UserDefaults::setFlag(QStringLiteral("didAssignSpaceColors"), true);

    hungMount(home.path());
    const std::optional<Library> lib = makeLibrary(home.path());
    if (!lib) {
        std::fprintf(stderr, "cannot build the tagged library (user attributes?)\n");
        return 1;
    }
    monitorMemory(*lib);
    oneTagChange(*lib, false);
    oneTagChange(*lib, true);
    keysDuringStorm(*lib, false);
    keysDuringStorm(*lib, true);
    return 0;
}

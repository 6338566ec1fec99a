// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Store's recurring costs: ranking a large Space for a typed query, a tag sync that finds
// nothing to change (what every tag-monitor refresh costs once the Spaces are in step), and the
// spaces file at 50 Spaces x 200: a panel close that changed nothing, a real change saved, and
// another program's change taken in (reloaded, or merged with one of Stowly's own).

#include "model/snapshotcodec.h"
#include "prefs/userdefaults.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace {

// Runs three independent benchmarks, each with its own Store over its own spaces file below a
// temporary home. writeSpaces() lays down the starting file, the Store loads it, and medianMs()
// times one operation on the loaded Store. main() redirects the home, data and configuration
// folders before anything else runs, so the Stores don't work on the user's own. Figures go to
// stdout as BENCH lines, remarks and failures to stderr.
constexpr int kSearchResources = 10000;
constexpr int kTaggedFiles = 5000;
constexpr int kMapPaths = 50000;

// Holds names beyond ASCII and is therefore read as UTF-8; the tables below are read as Latin-1.
const char *const kFiles[] = {"Report",   "Budget",       "Notes",  "Draft v2",  "Invoice",
                              "Contract", "Floor plan",   "Slides", "Übersicht", "Scan",
                              "Minutes",  "Reading list", "Export", "Résumé",    "Data"};
const char *const kFolders[] = {"Documents", "Downloads", "Projects", "Pictures", "Desktop"};
const char *const kExtensions[] = {"pdf", "docx", "xlsx", "md", "png", "key", "csv", "txt"};
const char *const kSites[] = {"github.com/stowly/stowly/issues/%1", "docs.google.com/document/d/%1",
                              "www.youtube.com/watch?v=%1", "en.wikipedia.org/wiki/Page_%1",
                              "example.org/blog/2024/%1/a-long-article-title"};

// The median time of `run`, or of what it returns when it measures a part of itself.
template <typename F> double medianMs(int rounds, F &&run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Decided at compile time from the return type. A lambda returning double reports its own
        // milliseconds and can keep its preparation out of them; with any other type, void
        // included, the whole call is timed and its result dropped. An int or float would
        // therefore not be taken as a time.
        if constexpr (std::is_same_v<decltype(run()), double>) {
            times.push_back(run());
        } else {
            run();
            const auto end = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
    std::sort(times.begin(), times.end());
    // Takes the middle of an odd number of rounds: the fifth of 9, the sixteenth of 31. Zero
    // rounds would leave nothing to index.
    return times[times.size() / 2];
}

// Replaces the file's whole content, with 0 as the snapshot's active index. It sets up the
// starting files and also plays the other program in benchSpacesFile(). A failure is reported on
// stderr without stopping the run.
void writeSpaces(const QString &path, const QList<Space> &spaces)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(SnapshotCodec::encode({spaces, 0})) < 0)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void benchSearch(const QString &folder)
{
    Space space;
    space.name = space.finderTag = QStringLiteral("Big");
    for (int n = 0; n < kSearchResources; ++n) {
        Resource r;
        // One resource in four is a link, which makes 2,500 links and 7,500 files.
        if (n % 4 == 3) {
            r.kind = ResourceKind::link;
            r.value = QStringLiteral("https://") + QString::fromLatin1(kSites[n % 5]).arg(n);
            r.name = QStringLiteral("Link %1").arg(n);
        } else {
            r.kind = ResourceKind::file;
            r.name = QStringLiteral("%1 %2.%3")
                         .arg(QString::fromUtf8(kFiles[n % 15]))
                         .arg(n)
                         .arg(QLatin1StringView(kExtensions[n % 8]));
            // n = 46 gives "/home/alex/Downloads/Project 6/Budget 46.csv". These files need not
            // exist.
            r.value = QStringLiteral("/home/alex/%1/Project %2/%3")
                          .arg(QLatin1StringView(kFolders[n % 5]))
                          .arg(n % 40)
                          .arg(r.name);
            r.fromFinderTag = true; // keeps the start-up tagging off these made-up paths
        }
        space.resources.append(r);
    }
    const QString file = folder + QStringLiteral("/search/stowly.json");
    writeSpaces(file, {space});

    // The first search over a Space lower-cases every name and value once.
    const double first = medianMs(9, [&] {
        // A new Store for each round, as a kept one would have the lower-cased texts already.
        // Loading the file and setting the query stay outside the time returned.
        Store fresh(nullptr, nullptr, file);
        fresh.setQuery(QStringLiteral("rep"));
        const auto start = std::chrono::steady_clock::now();
        fresh.results();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    });
    std::printf("BENCH search.results_first_3_ms %.3f ms\n", first);

    Store store(nullptr, nullptr, file);

    // Three beginnings of the same word, so that the figures show how the cost changes as the
    // query grows.
    const struct {
        const char *figure;
        QString query;
    } queries[] = {{"search.results_1_ms", QStringLiteral("r")},
                   {"search.results_3_ms", QStringLiteral("rep")},
                   {"search.results_6_ms", QStringLiteral("report")}};
    for (const auto &q : queries) {
        store.setQuery(q.query);
        qsizetype found = 0;
        // The query is set once, before the rounds, so results() alone is timed. The count is kept
        // for the remark below, which shows how much the query matched.
        const double ms = medianMs(31, [&] { found = store.results().size(); });
        std::printf("BENCH %s %.3f ms\n", q.figure, ms);
        // stdout is buffered when it goes to a pipe; flushing keeps each figure ahead of its
        // remark on stderr.
        std::fflush(stdout);
        std::fprintf(stderr, "  %s: %lld of %d resources\n", qPrintable(q.query),
                     static_cast<long long>(found), kSearchResources);
    }
}

// Nothing may differ for this figure to hold: the attributes on the files, the map handed to the
// sync and the resources in the spaces file all say that the same 5,000 files carry "Work".
void benchTagSync(const QString &folder)
{
    const QString files = folder + QStringLiteral("/tagged");
    QDir().mkpath(files);
    Space work;
    work.name = work.finderTag = QStringLiteral("Work");
    QHash<QString, QSet<QString>> map;
    // The key is in lower case although the tag is "Work". The reference points into the hash and
    // may dangle once another key is added, so it is used in the first loop and not after it.
    QSet<QString> &workPaths = map[QStringLiteral("work")];
    for (int n = 0; n < kTaggedFiles; ++n) {
        const QString path = files + QStringLiteral("/file %1.txt").arg(n);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
            return;
        }
        f.close();
        // Every third file carries two more tags, so "Work" also has to be found in the middle of
        // a list: 1,667 files have three tags, the others one.
        const QByteArray tags = n % 3 ? QByteArray("Work") : QByteArray("Red,Work,Archive");
        // Fails where the file system holds no user attributes, for one; the benchmark then ends
        // without a figure. The length leaves out the terminating zero.
        if (::setxattr(QFile::encodeName(path).constData(), "user.xdg.tags", tags.constData(),
                       tags.size(), 0) != 0) {
            std::fprintf(stderr, "user attributes do not work here\n");
            return;
        }
        Resource r;
        r.kind = ResourceKind::file;
        r.name = QStringLiteral("file %1.txt").arg(n);
        r.value = path;
        r.fromFinderTag = true;
        work.resources.append(r);
        workPaths.insert(path);
    }
    // The rest of the home folder's tagged files, under tags no Space mirrors.
    for (int n = kTaggedFiles; n < kMapPaths; ++n)
        map[QStringLiteral("tag %1").arg(n % 50)].insert(
            QStringLiteral("/home/alex/Documents/elsewhere/item %1.pdf").arg(n));

    // A second Space without resources, whose tag doesn't occur in the map.
    Space other;
    other.name = other.finderTag = QStringLiteral("Personal");
    const QString file = folder + QStringLiteral("/sync/stowly.json");
    writeSpaces(file, {work, other});
    Store store(nullptr, nullptr, file);

    // The pass runs off the main thread: timed from the call until its result is in.
    const double ms = medianMs(9, [&] {
        // The loop handles events while it waits, so that the result can reach this thread.
        // processEvents() returns when nothing is queued, so the loop polls and adds little to the
        // time.
        store.syncFinderTaggedFiles(map);
        while (store.isFileWorkPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    });
    // A pending save means the sync found a difference, and the figure is then not that of an idle
    // pass.
    if (store.isSavePending())
        std::fprintf(stderr, "the sync changed something\n");
    std::printf("BENCH tagsync.nochange_ms %.3f ms\n", ms);
}

void benchSpacesFile(const QString &folder)
{
    QList<Space> spaces;
    for (int s = 0; s < 50; ++s) {
        Space space;
        space.name = space.finderTag = QStringLiteral("Space %1").arg(s);
        space.color = SpaceColor::blue;
        for (int r = 0; r < 200; ++r) {
            Resource link;
            link.kind = ResourceKind::link;
            link.name = QStringLiteral("Page %1").arg(r);
            link.value = QStringLiteral("https://") +
                         QString::fromLatin1(kSites[r % std::size(kSites)]).arg(s * 1000 + r);
            space.resources.append(link);
        }
        spaces.append(space);
    }
    const QString file = folder + QStringLiteral("/file/stowly.json");
    writeSpaces(file, spaces);
    Store store(nullptr, nullptr, file);

    const double unchanged = medianMs(9, [&] { store.saveNow(); });
    std::printf("BENCH spacesfile.close_unchanged_ms %.3f ms\n", unchanged);

    // Shared by all the parts below and never reset, so each change brings a value not used
    // before. The intensity goes from 0.11 to 0.19 here, the first renames are "Renamed 10" to
    // "Renamed 18", and the merge rounds count on to 36.
    int round = 0;
    const double changed = medianMs(9, [&] {
        store.setColorIntensity(0.1 + 0.01 * ++round, spaces.first().id);
        store.saveNow();
    });
    std::printf("BENCH spacesfile.save_change_ms %.3f ms\n", changed);

    // Another program renames a Space; Stowly has (or has not) a change of its own meanwhile.
    const auto otherWrite = [&] {
        // Works on a copy of the Store's list: the new name is in the file but not in the Store
        // until takeInFileChanges() runs.
        QList<Space> theirs = store.spaces();
        theirs[1].name = QStringLiteral("Renamed %1").arg(++round);
        writeSpaces(file, theirs);
    };
    const double reload = medianMs(9, [&] {
        // Done before the clock starts, so writing the file isn't part of the figure.
        otherWrite();
        const auto start = std::chrono::steady_clock::now();
        store.takeInFileChanges();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    });
    std::printf("BENCH spacesfile.takein_reload_ms %.3f ms\n", reload);
    const double merge = medianMs(9, [&] {
        store.setColorIntensity(0.1 + 0.01 * ++round, spaces.first().id);
        otherWrite();
        const auto start = std::chrono::steady_clock::now();
        store.takeInFileChanges();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // Saves after the time was taken, so that the next round doesn't start with this round's
        // change still pending.
        store.saveNow();
        return ms;
    });
    std::printf("BENCH spacesfile.takein_merge_ms %.3f ms\n", merge);
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application object and so destroyed after it, which keeps the folder in
    // place until the end.
    QTemporaryDir home;
    // Set before QCoreApplication exists and before any path is looked up, as a path worked out
    // earlier would still lead to the real home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QCoreApplication app(argc, argv);
    UserDefaults::setFlag(QStringLiteral("didAssignSpaceColors"), true);

    benchSearch(home.path());
    benchTagSync(home.path());
    benchSpacesFile(home.path());
    return 0;
}

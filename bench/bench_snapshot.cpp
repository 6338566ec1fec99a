// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving a large spaces file, against Python's C-accelerated json module on the
// same bytes in the same run.

#include "model/snapshotcodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Encodes a made-up snapshot of 10,000 resources into a file, then times SnapshotCodec loading and
// saving it and lets a python3 process do the same work on that file. medianMs() times the C++
// side with file access included; the script times json.loads and json.dumps alone, having read
// the file beforehand. main() goes on to Python after all C++ rounds have succeeded, and prints
// nothing on stdout unless both sides finish. The ratios are Python's time over the codec's, so a
// value above 1 means the codec was faster.
constexpr int kSpaces = 50;
constexpr int kResourcesPerSpace = 200;
constexpr int kRounds = 15;

// makeSnapshot() picks from these tables with fixed divisors (10, 5, 15, 8 and 7) that equal their
// lengths. Shortening a table without its divisor would read past its end.
const char *const kProjects[] = {"Thesis",   "Kitchen Renovation", "Q3 Planning", "Berlin Trip",
                                 "Website",  "Taxes 2024",         "Band",        "Garden",
                                 "Research", "Onboarding"};
const char *const kFolders[] = {"Documents", "Downloads", "Projects", "Pictures", "Desktop"};
// Two names aren't ASCII, so this table is read as UTF-8; the others are read as Latin-1 and have
// to stay ASCII.
const char *const kFiles[] = {"Report",   "Budget",       "Notes",  "Draft v2",  "Invoice",
                              "Contract", "Floor plan",   "Slides", "Übersicht", "Scan",
                              "Minutes",  "Reading list", "Export", "Résumé",    "Data"};
const char *const kExtensions[] = {"pdf", "docx", "xlsx", "md", "png", "key", "csv", "txt"};
const char *const kSites[] = {
    "https://github.com/stowly/stowly/issues/%1",
    "https://docs.google.com/document/d/1x%1AbCdEfGhIjKlMnOpQrStUv/edit",
    "https://www.youtube.com/watch?v=dQw4w9WgXc%1",
    "https://en.wikipedia.org/wiki/Special:Random/%1",
    "https://www.notion.so/team/Meeting-notes-%1",
    "https://school.instructure.com/courses/%1/assignments",
    "https://example.org/blog/2024/%1/a-long-article-title-with-words?ref=feed&utm_source=x",
};

Snapshot makeSnapshot()
{
    Snapshot snapshot;
    snapshot.activeIndex = 7;
    for (int s = 0; s < kSpaces; ++s) {
        Space space;
        // The number keeps names distinct although the projects repeat after ten: s = 3 gives
        // "Berlin Trip 3", s = 13 "Berlin Trip 13".
        space.name = QStringLiteral("%1 %2").arg(QLatin1StringView(kProjects[s % 10])).arg(s);
        space.finderTag = space.name;
        space.color = static_cast<SpaceColor>(s % 10);
        // Runs from 0.35 to 0.65 in seven steps, so the file holds fractions as well as whole
        // numbers.
        space.appearanceOpacity = 0.35 + (s % 7) * 0.05;
        if (s % 5 == 0) {
            // The curly quotes need more than one byte in UTF-8 and the line break has to be
            // escaped in JSON, so ten of the 50 Spaces exercise both.
            space.note = QStringLiteral("Ask Mia about the “final” numbers\nthen send.");
            for (int t = 0; t < 3; ++t)
                space.todos.append({QUuid::createUuid(), QStringLiteral("Step %1").arg(t), t == 0});
        }
        for (int r = 0; r < kResourcesPerSpace; ++r) {
            Resource resource;
            // A number unique across the whole file: Space 3, resource 1 gives 601.
            const int n = s * kResourcesPerSpace + r;
            // Makes 66 links and 134 files per Space.
            if (r % 3 == 2) {
                resource.kind = ResourceKind::link;
                resource.value = QString::fromLatin1(kSites[n % 7]).arg(n);
                resource.name = QStringLiteral("Link %1").arg(n);
            } else {
                resource.kind = ResourceKind::file;
                resource.name = QStringLiteral("%1 %2.%3")
                                    .arg(QString::fromUtf8(kFiles[n % 15]))
                                    .arg(n)
                                    .arg(QLatin1StringView(kExtensions[n % 8]));
                // For n = 601 this gives "/home/alex/Downloads/Berlin Trip 3/Budget 601.docx". The
                // three texts go in with one arg() call, so a percent sign inside one of them
                // wouldn't be taken for a placeholder.
                resource.value =
                    QStringLiteral("/home/alex/%1/%2/%3")
                        .arg(QLatin1StringView(kFolders[n % 5]), space.name, resource.name);
                resource.fromFinderTag = r % 2 == 0;
            }
            space.resources.append(resource);
        }
        snapshot.spaces.append(space);
    }
    return snapshot;
}

template <typename F> double medianMs(F &&run)
{
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    // kRounds is odd, so this is a true middle value: the eighth of 15.
    return times[times.size() / 2];
}

// Prints the two medians in milliseconds, separated by a space, and nothing else: main() splits
// the output at that space. Keys are sorted and lines indented, which is part of the time dumps
// takes.
const char *const kPythonScript = R"(
import json, statistics, sys, time
data = open(sys.argv[1], 'rb').read()
rounds = int(sys.argv[2])
loads, dumps = [], []
for _ in range(rounds):
    start = time.perf_counter(); obj = json.loads(data); loads.append(time.perf_counter() - start)
for _ in range(rounds):
    start = time.perf_counter(); json.dumps(obj, sort_keys=True, indent=2)
    dumps.append(time.perf_counter() - start)
print(statistics.median(loads) * 1000, statistics.median(dumps) * 1000)
)";

void print(const char *name, double value, const char *unit)
{
    std::printf("BENCH %s %.3f %s\n", name, value, unit);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("stowly.json"));
    const Snapshot snapshot = makeSnapshot();
    {
        // The braces close the file, and so flush it, before the load rounds and Python open it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(SnapshotCodec::encode(snapshot)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    // Gathers the outcome of all rounds, load and save alike; one failure is enough to drop the
    // figures.
    bool ok = true;
    const double loadMs = medianMs([&] {
        QFile file(path);
        ok = ok && file.open(QIODevice::ReadOnly);
        const std::optional<Snapshot> read = SnapshotCodec::decode(file.readAll());
        // Checks that the Spaces really arrived, so a quick failure can't pass for a quick load.
        ok = ok && read && read->spaces.size() == kSpaces;
    });
    const QString outPath = dir.filePath(QStringLiteral("out.json"));
    // The file closes at the end of the lambda, so handing the bytes to the system is timed; no
    // sync to the disk is asked for.
    const double saveMs = medianMs([&] {
        QFile file(outPath);
        ok = ok && file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ok = ok && file.write(SnapshotCodec::encode(snapshot)) > 0;
    });
    if (!ok) {
        std::fprintf(stderr, "the spaces file did not load or save\n");
        return 1;
    }

    QProcess python;
    // With -c, Python sets sys.argv[0] to "-c", so the script finds the path at 1 and the rounds
    // at 2.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kPythonScript),
                                             path, QString::number(kRounds)});
    // Waits up to five minutes instead of Qt's default 30 seconds. A python3 that can't be started
    // ends up here too, as the wait then returns false.
    if (!python.waitForFinished(300'000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        std::fprintf(stderr, "python3 failed: %s\n", python.readAllStandardError().constData());
        return 1;
    }
    const QStringList figures =
        QString::fromUtf8(python.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    const double pythonLoadMs = figures.value(0).toDouble();
    const double pythonSaveMs = figures.value(1).toDouble();

    print("snapshot.load_ms", loadMs, "ms");
    print("snapshot.save_ms", saveMs, "ms");
    print("snapshot.python_load_ms", pythonLoadMs, "ms");
    print("snapshot.python_save_ms", pythonSaveMs, "ms");
    print("snapshot.load_ratio_vs_python", pythonLoadMs / loadMs, "x");
    print("snapshot.save_ratio_vs_python", pythonSaveMs / saveMs, "x");
    return 0;
}

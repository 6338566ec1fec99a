// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the answers about users' files cost in memory: the heap taken per answer kept (real files
// of a few types, with paths as long as a home's), and the heap after far more paths were asked
// about than the cache keeps.

#include "tags/filefacts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>

namespace {

constexpr int kFiles = 5000;
constexpr int kAskedPaths = 60000;

const char *const kExtensions[] = {"pdf", "docx", "xlsx", "md", "png", "txt", "csv", "jpg"};

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void waitForAnswers(FileFacts &facts)
{
    QDeadlineTimer deadline(120000);
    while (facts.isBusy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Documents/Projects/Kitchen Renovation"));
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = folder + QStringLiteral("/Floor plan draft %1.%2")
                                          .arg(i)
                                          .arg(QLatin1StringView(kExtensions[i % 8]));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("content");
        paths.append(path);
    }

    {
        FileFacts facts;
        // The types' icon lists are made once per process: not part of an answer's cost.
        facts.fact(paths.first());
        waitForAnswers(facts);
        malloc_trim(0);
        const size_t before = heapInUse();
        for (const QString &path : std::as_const(paths))
            facts.fact(path);
        waitForAnswers(facts);
        malloc_trim(0);
        const double perEntry = double(heapInUse() - before) / double(facts.size() - 1);
        std::printf("BENCH filefacts.bytes_per_entry %.0f bytes\n", perEntry);
    }

    {
        FileFacts facts;
        malloc_trim(0);
        const size_t before = heapInUse();
        for (int i = 0; i < kAskedPaths; ++i) {
            facts.fact(folder + QStringLiteral("/gone/Floor plan draft %1.%2")
                                    .arg(i)
                                    .arg(QLatin1StringView(kExtensions[i % 8])));
            if (i % 1000 == 999)
                waitForAnswers(facts);
        }
        waitForAnswers(facts);
        malloc_trim(0);
        std::printf("BENCH filefacts.entries_kept_of_%d %lld entries\n", kAskedPaths,
                    static_cast<long long>(facts.size()));
        std::printf("BENCH filefacts.heap_after_%d_paths %.1f MB\n", kAskedPaths,
                    double(heapInUse() - before) / 1e6);
    }
    return 0;
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helper of bench/crawl.sh: builds the synthetic home tree and measures the tag monitor on it.
//   tagcrawl_probe make-tree <dir> <folders> <files-per-folder> <tagged-every>
//   tagcrawl_probe crawl <dir>              prints "wall cpu": the first delivery's times in ms
//   tagcrawl_probe latency <dir> <changes>  prints "p50 p99 window" in ms
#include "tags/tagmonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const kTags[] = {"Work", "Design", "Red", "Projects", "Home", "Taxes", "Later"};

int makeTree(const QByteArray &root, int folders, int filesPerFolder, int taggedEvery)
{
    // Three levels, like a home: a few top folders, more below, most folders at the bottom.
    std::vector<QByteArray> made;
    const int top = 20, perTop = 25;
    if (::mkdir(root.constData(), 0755) != 0)
        return 1;
    for (int i = 0; i < top && int(made.size()) < folders; ++i) {
        made.push_back(root + "/Top " + QByteArray::number(i));
        ::mkdir(made.back().constData(), 0755);
    }
    for (int i = 0; i < top * perTop && int(made.size()) < folders; ++i) {
        made.push_back(made[size_t(i % top)] + "/mid-" + QByteArray::number(i));
        ::mkdir(made.back().constData(), 0755);
    }
    for (int i = 0; int(made.size()) < folders; ++i) {
        made.push_back(made[size_t(top + i % (top * perTop))] + "/leaf_" + QByteArray::number(i));
        ::mkdir(made.back().constData(), 0755);
    }
    long count = 0;
    for (const QByteArray &folder : made) {
        for (int f = 0; f < filesPerFolder; ++f, ++count) {
            const QByteArray path = folder + "/file " + QByteArray::number(f) + ".txt";
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                return 1;
            ::close(fd);
            if (count % taggedEvery == 0) {
                QByteArray tags = kTags[count % 7];
                if (count % 3 == 0)
                    tags += QByteArray(",") + kTags[(count / 7 + 1) % 7];
                ::setxattr(path.constData(), "user.xdg.tags", tags.constData(), size_t(tags.size()),
                           0);
            }
        }
    }
    return 0;
}

// Runs the event loop until `done` holds (checked after every delivery) or `ms` pass.
bool waitFor(FinderTagMonitor &monitor, const std::function<bool()> &done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, [&loop] { loop.exit(1); });
    const auto connection = QObject::connect(&monitor, &FinderTagMonitor::tagsChanged, &loop, [&] {
        if (done())
            loop.exit(0);
    });
    const int result = loop.exec();
    QObject::disconnect(connection);
    return result == 0;
}

int crawl(const QString &root)
{
    int deliveries = 0;
    FinderTagMonitor::Options options;
    options.root = root;
    QElapsedTimer timer;
    timer.start();
    FinderTagMonitor monitor(options);
    QObject::connect(&monitor, &FinderTagMonitor::tagsChanged, [&] { ++deliveries; });
    if (!waitFor(
            monitor, [&] { return deliveries > 0; }, 600000))
        return 1;
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    std::printf("%.1f %.1f\n", wall, ms(usage.ru_utime) + ms(usage.ru_stime));
    return 0;
}

int latency(const QString &root, int changes)
{
    FinderTagMap last;
    int deliveries = 0;
    FinderTagMonitor::Options options;
    options.root = root;
    FinderTagMonitor monitor(options);
    QObject::connect(&monitor, &FinderTagMonitor::tagsChanged, [&](const FinderTagMap &map) {
        last = map;
        ++deliveries;
    });
    if (!waitFor(
            monitor, [&] { return deliveries > 0; }, 600000))
        return 1;

    // Untagged files spread over the bottom folders (see makeTree for the names).
    std::vector<QByteArray> files;
    const QByteArray base = QFile::encodeName(root);
    for (int i = 0; i < changes; ++i) {
        const int leaf = (i * 97) % 19000, middle = leaf % 500;
        files.push_back(base + "/Top " + QByteArray::number(middle % 20) + "/mid-" +
                        QByteArray::number(middle) + "/leaf_" + QByteArray::number(leaf) +
                        "/file " + QByteArray::number(1 + i % 9) + ".txt");
    }
    std::vector<double> samples;
    for (int i = 0; i < changes; ++i) {
        // A name no earlier run used, so that the map cannot already hold it.
        const QByteArray tag =
            "Bench" + QByteArray::number(::getpid()) + "-" + QByteArray::number(i);
        const QString key = QString::fromUtf8(tag).toLower();
        const QString path = QFile::decodeName(files[size_t(i)]);
        QElapsedTimer timer;
        timer.start();
        if (::setxattr(files[size_t(i)].constData(), "user.xdg.tags", tag.constData(),
                       size_t(tag.size()), 0) != 0)
            return 1;
        if (!waitFor(
                monitor, [&] { return last.value(key).contains(path); }, 10000))
            return 1;
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // Leave the tree as it was made, for the next run over it.
    for (const QByteArray &file : files)
        ::removexattr(file.constData(), "user.xdg.tags");
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double q) {
        return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))];
    };
    std::printf("%.1f %.1f %lld\n", at(0.5), at(0.99),
                static_cast<long long>(FinderTagMonitor::Options().coalescing.count()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("make-tree"))
        return makeTree(QFile::encodeName(args[2]), args[3].toInt(), args[4].toInt(),
                        std::max(1, args[5].toInt()));
    if (args.size() == 3 && args[1] == QLatin1String("crawl"))
        return crawl(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("latency"))
        return latency(args[2], args[3].toInt());
    std::fprintf(stderr, "usage: tagcrawl_probe make-tree|crawl|latency ...\n");
    return 2;
}

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the Store operation tests: a private home, real spaces files, real files with real
// tags, and a desktop that records what it was asked to do.

#include "model/snapshotcodec.h"
#include "prefs/userdefaults.h"
#include "store/desktopservices.h"
#include "store/store.h"
#include "tags/filetags.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace StoreTest {

struct RecordingDesktop : DesktopServices {
    QStringList copiedFiles;
    QStringList copiedTexts;
    QList<QUrl> opened;
    QStringList revealed;

    void copyFile(const QString &path) override { copiedFiles.append(path); }
    void copyText(const QString &text) override { copiedTexts.append(text); }
    void openUrl(const QUrl &url) override { opened.append(url); }
    void revealFile(const QString &path) override { revealed.append(path); }
};

inline Resource file(const QString &path, bool fromFinderTag = false)
{
    Resource r;
    r.kind = ResourceKind::file;
    r.name = QFileInfo(path).fileName();
    r.value = path;
    r.fromFinderTag = fromFinderTag;
    return r;
}

inline Resource link(const QString &name, const QString &value)
{
    Resource r;
    r.kind = ResourceKind::link;
    r.name = name;
    r.value = value;
    return r;
}

inline Space space(const QString &name, QList<Resource> resources = {},
                   SpaceColor color = SpaceColor::blue)
{
    Space s;
    s.name = name;
    s.finderTag = name;
    s.resources = std::move(resources);
    s.color = color;
    return s;
}

// The raw tag list as stored, read without going through FinderTags.
// The values of a Space's resources, in order.
inline QStringList valuesOf(const Space &space)
{
    QStringList out;
    for (const Resource &r : space.resources)
        out.append(r.value);
    return out;
}

inline QByteArray rawTags(const QString &path)
{
    char buffer[4096];
    const ssize_t n =
        ::getxattr(QFile::encodeName(path).constData(), "user.xdg.tags", buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

inline void setRawTags(const QString &path, const QByteArray &value)
{
    const QByteArray p = QFile::encodeName(path);
    if (value.isEmpty())
        ::removexattr(p.constData(), "user.xdg.tags");
    else
        QVERIFY2(::setxattr(p.constData(), "user.xdg.tags", value.constData(), value.size(), 0) ==
                     0,
                 "user attributes must work on the test file system");
}

// Waits until the Store's work on files (tag reads and writes, done off the main thread) is
// done and its results are in.
inline bool settle(Store *store, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (store->isFileWorkPending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !store->isFileWorkPending();
}

// While it lives, the file's attributes cannot change, not even for root.
class Immutable {
public:
    explicit Immutable(const QString &path) : m_path(QFile::encodeName(path)) { set(true); }
    ~Immutable() { set(false); }
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;
    bool ok() const { return m_ok; }

private:
    void set(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            m_ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
    }
    QByteArray m_path;
    bool m_ok = false;
};

// Runs `fn` once `ms` have passed. Timers due at the same moment run in the order of their due
// times, so these order themselves against the Store's own timers however late the loop runs.
inline void at(int ms, QObject *context, std::function<void()> fn)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(fn));
}

// A folder of real files and the spaces files of the Stores made over them.
class Fixture {
public:
    Fixture() { QDir().mkpath(m_dir.path() + QStringLiteral("/files")); }

    QString path(const QString &name) const
    {
        return m_dir.path() + QStringLiteral("/files/") + name;
    }

    QString makeFile(const QString &name, const QByteArray &tags = {})
    {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write("content");
        f.close();
        if (!tags.isEmpty())
            setRawTags(p, tags);
        return p;
    }

    QString spacesFile() const
    {
        return m_dir.path() + QStringLiteral("/store") + QString::number(m_count) +
               QStringLiteral("/stowly.json");
    }

    // A Store over these Spaces. The one-time colour assignment is taken as done unless the
    // test says otherwise.
    std::unique_ptr<Store> makeStore(const QList<Space> &spaces, int activeIndex = 0,
                                     DesktopServices *desktop = nullptr)
    {
        UserDefaults::setFlag(QStringLiteral("didAssignSpaceColors"), true);
        return makeStoreKeepingFlags(spaces, activeIndex, desktop);
    }

    std::unique_ptr<Store> makeStoreKeepingFlags(const QList<Space> &spaces, int activeIndex = 0,
                                                 DesktopServices *desktop = nullptr)
    {
        ++m_count;
        const QString file = spacesFile();
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(SnapshotCodec::encode(Snapshot{spaces, activeIndex}));
        f.close();
        auto store = std::make_unique<Store>(nullptr, desktop, file);
        settle(store.get());
        return store;
    }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

// A private home for the whole test program: set before anything reads the environment.
inline void isolateHome(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace StoreTest

#define STOWLY_STORE_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir home;                                                                        \
        StoreTest::isolateHome(home);                                                              \
        QCoreApplication app(argc, argv);                                                          \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

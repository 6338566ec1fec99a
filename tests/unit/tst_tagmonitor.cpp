// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/filetags.h"
#include "tags/tagmonitor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// Paths in the tests are relative to the watched home; the map holds absolute ones.
using Expected = QMap<QString, QStringList>;
using Step = std::function<void(const QString &home, const QString &outside)>;

// Gives the bytes that Qt itself would use for this name on disk, so the direct system calls below
// and Qt's file classes reach the same entry.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The folder must already exist. Existing content is cut and replaced by one byte, but an existing
// file keeps its inode and its extended attributes. A failed check leaves just this helper, not
// the calling test, which has to look at QTest::currentTestFailed() if it wants to stop.
void makeFile(const QByteArray &path, const QByteArray &tags = {})
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, "x", 1), 1);
    ::close(fd);
    // Null means "leave the attribute alone". An empty but non-null array would still write an
    // attribute, with a value of length zero.
    if (!tags.isNull())
        QVERIFY(::setxattr(path.constData(), "user.xdg.tags", tags.constData(), tags.size(), 0) ==
                0);
}

// Creates missing parent folders first, so "d/e/x.txt" also makes "d" and "d/e". Being built on
// QString it cannot express names that are not UTF-8; those go through the byte overload.
void makeFile(const QString &path, const QByteArray &tags = {})
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    makeFile(encoded(path), tags);
}

// Works on files and folders alike. Null tags remove the attribute, and that fails the check when
// there is none to remove, so call it so only on something tagged.
void setTags(const QString &path, const QByteArray &tags)
{
    if (tags.isNull())
        QVERIFY(::removexattr(encoded(path).constData(), "user.xdg.tags") == 0);
    else
        QVERIFY(::setxattr(encoded(path).constData(), "user.xdg.tags", tags.constData(),
                           tags.size(), 0) == 0);
}

// Replaces an existing target in one step. Both paths must lie on the same file system, or the
// call fails instead of copying.
void rename(const QString &from, const QString &to)
{
    QVERIFY2(::rename(encoded(from).constData(), encoded(to).constData()) == 0, strerror(errno));
}

// Saves the way many editors do: a new file written beside the old one, renamed over it.
void safeSave(const QString &path)
{
    // The new file carries no tags, and the rename puts its inode in place of the old one. The old
    // attribute disappears with the old inode, so any tags found at the path afterwards have been
    // written back by someone.
    makeFile(path + QStringLiteral(".swp"));
    rename(path + QStringLiteral(".swp"), path);
}

// Joins each relative path to the home folder. An empty relative path stands for the home folder
// itself, without a trailing slash.
FinderTagMap absolute(const Expected &expected, const QString &home)
{
    FinderTagMap map;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // The key is created inside this loop, so a tag with an empty path list adds nothing to
        // the map.
        for (const QString &relative : it.value())
            map[it.key()].insert(relative.isEmpty() ? home : home + u'/' + relative);
    }
    return map;
}

// A monitor over a temporary home, recording every delivered map.
struct Watch {
    // Overwrites the root and the callback of the given options and keeps the rest, such as limits
    // and intervals. The callback holds the address of this object, so a Watch must not be moved
    // while its monitor lives.
    explicit Watch(const QString &root, FinderTagMonitor::Options options = {})
    {
        options.root = root;
        options.onDelivery = [this](const FinderTagMap &map, const FinderTagChanges &changes) {
            maps.append(map);
            news.append(changes);
        };
        // The callback has to be in the options by now, as the monitor gets them on construction.
        monitor = std::make_unique<FinderTagMonitor>(options);
    }
    // Gives an empty map before the first delivery, so a waiting comparison can call it at any
    // time. A test that expects an empty map therefore needs a separate check that something was
    // delivered.
    FinderTagMap last() const { return maps.isEmpty() ? FinderTagMap() : maps.last(); }

    // The two lists grow together: entry i of one belongs to the same delivery as entry i of the
    // other.
    QList<FinderTagMap> maps;
    QList<FinderTagChanges> news;
    // Declared last and so destroyed first: the lists that the callback appends to outlive the
    // monitor.
    std::unique_ptr<FinderTagMonitor> monitor;
};

// Removes `name` in the folder `parent` and everything below it, relative to open folders, so
// that paths of any length (and names that are not UTF-8) go too.
void removeTree(int parent, const char *name)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, so the removal never descends through a
    // link such as Docs/loop, which points back to the home folder.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // The stream takes over the descriptor, and closedir() closes it. It stays usable for the
        // removals below until then, and each level of recursion holds one open.
        DIR *dir = ::fdopendir(fd);
        // Names are collected before anything is removed, since changing a folder while reading it
        // makes it unspecified which entries readdir() still returns.
        std::vector<std::string> names;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        for (const std::string &child : names) {
            // Without AT_REMOVEDIR this call refuses folders, so a failure here leads to the
            // recursion, which empties the folder and then removes it.
            if (::unlinkat(fd, child.c_str(), 0) != 0)
                removeTree(fd, child.c_str());
        }
        ::closedir(dir);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Counts the log lines about unwatched folders, whatever thread writes them.
int g_limitLines = 0;
// The latest matching line, kept so that a test can check the number of folders it mentions.
QString g_limitLine;
// The handler that was active before the test. It receives all other messages and is put back at
// the end.
QtMessageHandler g_previousHandler = nullptr;
void countLimitLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Both pieces of text must match. A matching line is counted and kept but not passed on; the
    // comma joins both steps into the one statement under this condition.
    if (message.startsWith(QLatin1String("Stowly: ")) &&
        message.contains(QLatin1String("not watched live")))
        ++g_limitLines, g_limitLine = message;
    else
        g_previousHandler(type, context, message);
}

} // namespace

// Lets a Step travel through the columns of a data table with addColumn and QFETCH. The
// declaration has to stand in the global namespace. Expected needs none, because Qt registers its
// own containers of known types.
Q_DECLARE_METATYPE(Step)

class TestTagMonitor : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_base;
    // The root given to each monitor. It is a folder inside the temporary one, which leaves room
    // beside it for a place that is not watched.
    QString m_home;
    QString m_outside;

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also when the test failed.
    void cleanup()
    {
        // QDir cannot remove names that are not UTF-8, nor paths longer than 4096 bytes; the
        // tests make both.
        removeTree(AT_FDCWD, encoded(m_base->path()).constData());
        // Comes after removeTree(), which needs the path. By then there is nothing left that the
        // destructor of QTemporaryDir would have to delete.
        m_base.reset();
    }

    // Qt Test calls this before each test function and each data row, so every row starts with
    // fresh, empty folders.
    void init()
    {
        // Home and "outside" share a file system, so moves between them are renames.
        m_base = std::make_unique<QTemporaryDir>();
        QVERIFY(m_base->isValid());
        m_home = m_base->filePath(QStringLiteral("home"));
        m_outside = m_base->filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(m_home));
        QVERIFY(QDir().mkpath(m_outside));
        // Code that looks up the home folder in the environment gets the temporary one, not that
        // of the user running the tests.
        qputenv("HOME", encoded(m_home));
        // The probe lies outside the home folder, so it does not turn up in any expected map. If
        // its attribute cannot be set, the check below fails init() and Qt Test does not run the
        // test function.
        makeFile(m_outside + QStringLiteral("/probe"), "probe");
        QVERIFY2(!QTest::currentTestFailed(), "user extended attributes are not supported here");
    }

    void initialMap()
    {
        makeFile(m_home + QStringLiteral("/plan.pdf"), "Work");
        // Three spellings of one tag: they must end up under the single key "work", with this path
        // listed once.
        makeFile(m_home + QStringLiteral("/both.txt"), "Work,work, WORK");
        makeFile(m_home + QStringLiteral("/Docs/deep/er/design.png"), "Design, Red");
        setTags(m_home + QStringLiteral("/Docs"), "Work");
        makeFile(m_home + QStringLiteral("/Docs/plain.txt"));
        // Files in hidden folders are left out, at the top as well as further down in Docs/.git. A
        // hidden file in a visible folder, such as .dotfile below, does count.
        makeFile(m_home + QStringLiteral("/.hidden/secret.txt"), "Work");
        makeFile(m_home + QStringLiteral("/Docs/.git/objects/x"), "Work");
        makeFile(m_home + QStringLiteral("/.dotfile"), "Dot");
        makeFile(m_home + QStringLiteral("/line\nbreak and space"), "Odd");
        // Names that are not UTF-8 cannot be told as text: left out, with whatever is below.
        makeFile(encoded(m_home) + "/bad\xff.txt", "Odd");
        // Made by a direct call because the byte 0xfe never occurs in UTF-8, so no QString names
        // this folder. The file inside has a plain name and must be missing from the map all the
        // same.
        QCOMPARE(::mkdir((encoded(m_home) + "/bad\xfe").constData(), 0755), 0);
        makeFile(encoded(m_home) + "/bad\xfe/inside.txt", "Odd");
        // Links are not followed: neither a loop nor a link to a tagged file shows.
        QVERIFY(QFile::link(m_home, m_home + QStringLiteral("/Docs/loop")));
        QVERIFY(QFile::link(m_home + QStringLiteral("/plan.pdf"),
                            m_home + QStringLiteral("/link.pdf")));

        Watch watch(m_home);
        // The result of the first crawl is expected as one delivery, not folder by folder.
        QTRY_COMPARE_WITH_TIMEOUT(watch.maps.size(), 1, 10000);
        const Expected expected{
            {"work", {"plan.pdf", "both.txt", "Docs"}}, {"design", {"Docs/deep/er/design.png"}},
            {"red", {"Docs/deep/er/design.png"}},       {"dot", {".dotfile"}},
            {"odd", {"line\nbreak and space"}},
        };
        QCOMPARE(watch.maps.first(), absolute(expected, m_home));
    }

    // Below 4096 bytes of path the kernel no longer takes a path in one call: a tagged file
    // there is found all the same, and its folder is watched.
    void tagsUnderVeryLongPathsAreFound()
    {
        // Thirty levels of 200 letters and a slash make 30 * 201 = 6030 bytes, well above the
        // limit of 4096 even before the home path is added.
        const QByteArray name(200, 'd');
        QByteArray relative;
        int fd = ::open(encoded(m_home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < 30; ++i) {
            QCOMPARE(::mkdirat(fd, name.constData(), 0755), 0);
            const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            // The descent keeps just the current folder open. After the loop fd is the deepest
            // folder, and everything below is done relative to it.
            fd = next;
            QVERIFY(fd >= 0);
            relative += name + '/';
        }
        // Captures fd by value, so it has to come after the loop, when fd has reached its final
        // value.
        auto closeFd = qScopeGuard([fd] { ::close(fd); });
        QVERIFY(m_home.size() + relative.size() > 6000);
        const auto makeTagged = [fd](const char *file, const QByteArray &tags) {
            const int made = ::openat(fd, file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(made >= 0);
            QCOMPARE(::fsetxattr(made, "user.xdg.tags", tags.constData(), tags.size(), 0), 0);
            ::close(made);
        };
        makeTagged("deep.txt", "Deep");
        // A folder can be tagged through a read-only descriptor, because the right to set the
        // attribute depends on the inode, not on the open mode. The length 6 leaves out the
        // terminating zero.
        QCOMPARE(::fsetxattr(fd, "user.xdg.tags", "Folder", 6, 0), 0);

        Watch watch(m_home);
        QTRY_COMPARE_WITH_TIMEOUT(watch.maps.size(), 1, 10000);
        // Drops the slash that the loop put after the last name, as the map lists folders without
        // one.
        const QString folder = QString::fromLatin1(relative.chopped(1));
        Expected expected{{"deep", {folder + QStringLiteral("/deep.txt")}}, {"folder", {folder}}};
        QCOMPARE(watch.maps.first(), absolute(expected, m_home));

        // Created after the first delivery, so it shows whether changes at this depth are noticed
        // and not just found by the first crawl.
        makeTagged("later.txt", "Later");
        expected["later"] = QStringList{folder + QStringLiteral("/later.txt")};
        QTRY_COMPARE_WITH_TIMEOUT(watch.last(), absolute(expected, m_home), 10000);
        // Editors' safe saves are caught down there too.
        const int swap = ::openat(fd, "deep.txt.swp", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(swap >= 0);
        ::close(swap);
        // An untagged file takes the place of the tagged one, yet "deep" stays in the expected
        // map: the monitor has to write the tags back.
        QCOMPARE(::renameat(fd, "deep.txt.swp", fd, "deep.txt"), 0);
        // Gives the wait below something to see. With only the save, the expected map would equal
        // the one already delivered and the comparison could pass at once.
        QCOMPARE(::fremovexattr(fd, "user.xdg.tags"), 0);
        expected.remove(QStringLiteral("folder"));
        QTRY_COMPARE_WITH_TIMEOUT(watch.last(), absolute(expected, m_home), 10000);
        // Filled with zeros so that the four bytes of "Deep" are followed by a terminator, which
        // the conversion to QByteArray below relies on.
        char value[16] = {};
        const int restored = ::openat(fd, "deep.txt", O_RDONLY | O_CLOEXEC);
        QVERIFY(restored >= 0);
        QCOMPARE(::fgetxattr(restored, "user.xdg.tags", value, sizeof value), 4);
        ::close(restored);
        QCOMPARE(QByteArray(value), QByteArray("Deep"));
    }

    void emptyHomeStillDelivers()
    {
        Watch watch(m_home);
        // The delivery itself is the point: it tells a receiver that the crawl is over and found
        // nothing, as opposed to still running.
        QTRY_COMPARE_WITH_TIMEOUT(watch.maps.size(), 1, 10000);
        QCOMPARE(watch.maps.first(), FinderTagMap());
    }

    void change_data()
    {
        // The step "prepare" runs before the monitor exists, "change" after its first delivery,
        // and "expected" is the whole map at the end, not just the difference.
        QTest::addColumn<Step>("prepare");
        QTest::addColumn<Step>("change");
        QTest::addColumn<Expected>("expected");

        const Step nothing = [](const QString &, const QString &) {};
        QTest::newRow("tag added by setfattr") << Step([](const QString &home, const QString &) {
            makeFile(home + QStringLiteral("/a.txt"));
        }) << Step([](const QString &home, const QString &) {
            // A separate program makes the change, as a user would. If it cannot be started,
            // execute() returns a negative value and the comparison fails.
            QCOMPARE(QProcess::execute(QStringLiteral("setfattr"),
                                       {"-n", "user.xdg.tags", "-v", "Red, Work",
                                        home + QStringLiteral("/a.txt")}),
                     0);
        }) << Expected{{"red", {"a.txt"}}, {"work", {"a.txt"}}};
        QTest::newRow("last tag removed") << Step([](const QString &home, const QString &) {
            makeFile(home + QStringLiteral("/a.txt"), "Work");
        }) << Step([](const QString &home, const QString &) {
            setTags(home + QStringLiteral("/a.txt"), {});
        }) << Expected{};
        QTest::newRow("tagged file created")
            << nothing << Step([](const QString &home, const QString &) {
                   makeFile(home + QStringLiteral("/new.txt"), "Work");
               })
            << Expected{{"work", {"new.txt"}}};
        QTest::newRow("tagged file deleted") << Step([](const QString &home, const QString &) {
            makeFile(home + QStringLiteral("/a.txt"), "Work");
            makeFile(home + QStringLiteral("/b.txt"), "Work");
        }) << Step([](const QString &home, const QString &) {
            QVERIFY(QFile::remove(home + QStringLiteral("/a.txt")));
        }) << Expected{{"work", {"b.txt"}}};
        QTest::newRow("tagged file renamed") << Step([](const QString &home, const QString &) {
            makeFile(home + QStringLiteral("/a.txt"), "Work");
        }) << Step([](const QString &home, const QString &) {
            rename(home + QStringLiteral("/a.txt"), home + QStringLiteral("/c.txt"));
        }) << Expected{{"work", {"c.txt"}}};
        // The folders and the file follow each other quickly, so the file may exist before anyone
        // watches "d/e". Finding it takes a look into new folders, not just waiting for their next
        // change.
        QTest::newRow("folder created holding a tagged file")
            << nothing << Step([](const QString &home, const QString &) {
                   makeFile(home + QStringLiteral("/d/e/x.txt"), "Work");
               })
            << Expected{{"work", {"d/e/x.txt"}}};
        QTest::newRow("folder renamed") << Step([](const QString &home, const QString &) {
            makeFile(home + QStringLiteral("/d/e/x.txt"), "Work");
            setTags(home + QStringLiteral("/d"), "Work");
        }) << Step([](const QString &home, const QString &) {
            // One rename changes three entries of the map: the tagged folder itself and, by their
            // paths, everything below it.
            rename(home + QStringLiteral("/d"), home + QStringLiteral("/f"));
            // Still watched at its new place:
            makeFile(home + QStringLiteral("/f/e/y.txt"), "Work");
        }) << Expected{{"work", {"f", "f/e/x.txt", "f/e/y.txt"}}};
        QTest::newRow("folder deleted") << Step([](const QString &home, const QString &) {
            makeFile(home + QStringLiteral("/d/e/x.txt"), "Work");
            makeFile(home + QStringLiteral("/y.txt"), "Work");
        }) << Step([](const QString &home, const QString &) {
            QVERIFY(QDir(home + QStringLiteral("/d")).removeRecursively());
        }) << Expected{{"work", {"y.txt"}}};
        QTest::newRow("folder moved in") << Step([](const QString &, const QString &outside) {
            makeFile(outside + QStringLiteral("/o/p/x.txt"), "Work");
            makeFile(outside + QStringLiteral("/o/y.txt"), "Red");
        }) << Step([](const QString &home, const QString &outside) {
            // The rename touches only the folder's own entry. The files inside were never seen
            // before and can only be found by reading the folder that arrived.
            rename(outside + QStringLiteral("/o"), home + QStringLiteral("/o"));
            makeFile(home + QStringLiteral("/o/p/z.txt"), "Work");
        }) << Expected{{"work", {"o/p/x.txt", "o/p/z.txt"}}, {"red", {"o/y.txt"}}};
        QTest::newRow("folder moved out") << Step([](const QString &home, const QString &) {
            makeFile(home + QStringLiteral("/d/x.txt"), "Work");
            makeFile(home + QStringLiteral("/y.txt"), "Red");
        }) << Step([](const QString &home, const QString &outside) {
            rename(home + QStringLiteral("/d"), outside + QStringLiteral("/d"));
        }) << Expected{{"red", {"y.txt"}}};
        QTest::newRow("hidden folders stay out") << Step([](const QString &home, const QString &) {
            makeFile(home + QStringLiteral("/.cache/x.txt"), "Work");
        }) << Step([](const QString &home, const QString &) {
            makeFile(home + QStringLiteral("/.cache/y.txt"), "Work");
            makeFile(home + QStringLiteral("/.new/y.txt"), "Work");
            // The visible file causes the delivery that change() waits for, and shows that the
            // monitor carried on after the hidden folders, which must not add anything.
            makeFile(home + QStringLiteral("/z.txt"), "Work");
        }) << Expected{{"work", {"z.txt"}}};
        QTest::newRow("odd names") << nothing << Step([](const QString &home, const QString &) {
            // Uses the byte overload, as the name is not valid UTF-8. It must be skipped without
            // disturbing the two files created after it.
            makeFile(encoded(home) + "/bad\xff", "Work");
            makeFile(home + QStringLiteral("/tab\tand\nnewline"), "Work");
            makeFile(home + QStringLiteral("/z.txt"), "Work");
        }) << Expected{{"work", {"tab\tand\nnewline", "z.txt"}}};
    }

    void change()
    {
        QFETCH(Step, prepare);
        QFETCH(Step, change);
        QFETCH(Expected, expected);

        // Must come before the monitor is created, so that the first delivery already contains
        // this state.
        prepare(m_home, m_outside);
        Watch watch(m_home);
        QTRY_COMPARE_WITH_TIMEOUT(watch.maps.size(), 1, 10000);
        change(m_home, m_outside);
        QTRY_COMPARE_WITH_TIMEOUT(watch.last(), absolute(expected, m_home), 10000);
        // Requires a delivery after the first, so a row cannot pass merely because the first map
        // already looked like the expected one.
        QVERIFY(watch.maps.size() >= 2);
    }

    // Entries that leave the map are told apart: a move within the tree (the same inode in the
    // same burst) names its new path; anything else is gone.
    void movesAndDeletionsAreTold_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<Step>("change");
        // Each inner list is a pair of old and new path. The test sorts what it saw but not these
        // columns, so rows must be written in sorted order: "d/e/y.txt" comes before "d/x.txt".
        QTest::addColumn<QList<QStringList>>("moved");
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("renamed in its folder")
            << QStringList{"a.txt"} << Step([](const QString &home, const QString &) {
                   rename(home + QStringLiteral("/a.txt"), home + QStringLiteral("/b.txt"));
               })
            << QList<QStringList>{{"a.txt", "b.txt"}} << QStringList{};
        // The second file is there so that "sub" exists before the move, and it must not be
        // reported itself.
        QTest::newRow("moved to another folder")
            << QStringList{"a.txt", "sub/keep.txt"}
            << Step([](const QString &home, const QString &) {
                   rename(home + QStringLiteral("/a.txt"), home + QStringLiteral("/sub/a.txt"));
               })
            << QList<QStringList>{{"a.txt", "sub/a.txt"}} << QStringList{};
        QTest::newRow("its folder renamed")
            << QStringList{"d/x.txt", "d/e/y.txt"}
            << Step([](const QString &home, const QString &) {
                   // A single rename of the folder is expected as one move for each tagged file
                   // below it.
                   rename(home + QStringLiteral("/d"), home + QStringLiteral("/f"));
               })
            << QList<QStringList>{{"d/e/y.txt", "f/e/y.txt"}, {"d/x.txt", "f/x.txt"}}
            << QStringList{};
        QTest::newRow("deleted") << QStringList{"a.txt", "b.txt"}
                                 << Step([](const QString &home, const QString &) {
                                        QVERIFY(QFile::remove(home + QStringLiteral("/a.txt")));
                                    })
                                 << QList<QStringList>{} << QStringList{"a.txt"};
        QTest::newRow("moved out of the tree")
            << QStringList{"a.txt", "b.txt"} << Step([](const QString &home, const QString &out) {
                   // The new place is not under the watched root, so this counts as gone, although
                   // the file still exists.
                   rename(home + QStringLiteral("/a.txt"), out + QStringLiteral("/a.txt"));
               })
            << QList<QStringList>{} << QStringList{"a.txt"};
        // "d-e" sorts between "d" and "d/": it is not below "d".
        QTest::newRow("folder deleted beside one named alike")
            << QStringList{"d/x.txt", "d/e/y.txt", "d-e/z.txt"}
            << Step([](const QString &home, const QString &) {
                   QVERIFY(QDir(home + QStringLiteral("/d")).removeRecursively());
               })
            << QList<QStringList>{} << QStringList{"d/e/y.txt", "d/x.txt"};
    }

    void movesAndDeletionsAreTold()
    {
        QFETCH(QStringList, before);
        QFETCH(Step, change);
        QFETCH(QList<QStringList>, moved);
        QFETCH(QStringList, gone);
        for (const QString &relative : before)
            makeFile(m_home + u'/' + relative, "Work");
        Watch watch(m_home);
        QTRY_COMPARE_WITH_TIMEOUT(watch.maps.size(), 1, 10000);
        // The first delivery has no earlier map to differ from, so it reports neither moves nor
        // losses.
        QCOMPARE(watch.news.first().moved.size() + watch.news.first().gone.size(), 0);
        change(m_home, m_outside);
        // A change of several entries may be told in more than one delivery.
        const auto told = [&watch] {
            // Adds up over all deliveries so far, which makes the wait independent of how the
            // changes were split.
            qsizetype count = 0;
            for (const FinderTagChanges &news : std::as_const(watch.news))
                count += news.moved.size() + news.gone.size();
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(told(), moved.size() + gone.size(), 10000);

        QList<QStringList> seenMoved;
        QStringList seenGone;
        for (const FinderTagChanges &news : std::as_const(watch.news)) {
            // Strips the home path and the slash after it: with a home of "/t/home", 7 characters
            // long, mid(8) turns "/t/home/a.txt" into "a.txt".
            for (const auto &[from, to] : news.moved)
                seenMoved.append({from.mid(m_home.size() + 1), to.mid(m_home.size() + 1)});
            for (const QString &path : news.gone)
                seenGone.append(path.mid(m_home.size() + 1));
        }
        // Neither the order of deliveries nor that within one is part of what is tested.
        std::sort(seenMoved.begin(), seenMoved.end());
        std::sort(seenGone.begin(), seenGone.end());
        QCOMPARE(seenMoved, moved);
        QCOMPARE(seenGone, gone);
    }

    void safeSaveKeepsTagsButRemovalIsRespected()
    {
        const QString doc = m_home + QStringLiteral("/doc.txt");
        const QString other = m_home + QStringLiteral("/other.txt");
        // The byte 0xe9 on its own is not valid UTF-8, so a list that was decoded and encoded
        // again would come back changed.
        makeFile(doc, "Work,Caf\xe9");
        makeFile(other);
        Watch watch(m_home);
        QTRY_COMPARE_WITH_TIMEOUT(watch.maps.size(), 1, 10000);

        // The replacing file gets the old list back, bytes and all.
        safeSave(doc);
        // Read from the file, not from the map, which might still show the state before the save.
        // The stray byte decodes to the replacement character.
        QTRY_COMPARE_WITH_TIMEOUT(FinderTags::names(doc),
                                  (QStringList{"Work", QStringLiteral("Caf\ufffd")}), 10000);
        // The decoded names cannot show whether the original byte survived, so the raw value is
        // read too. It has no terminating zero, hence the explicit size when it is compared.
        char value[64];
        const ssize_t size =
            ::getxattr(encoded(doc).constData(), "user.xdg.tags", value, sizeof value);
        QCOMPARE(QByteArray(value, int(size)), QByteArray("Work,Caf\xe9"));
        // A tag set afterwards is seen, so the restoration has been processed by then.
        setTags(other, "Marker");
        QTRY_VERIFY_WITH_TIMEOUT(watch.last().contains(QStringLiteral("marker")), 10000);
        QVERIFY(watch.last().value(QStringLiteral("work")).contains(doc));

        // Taking the tags off on purpose sticks, also through a later save.
        setTags(doc, {});
        // Waits until the monitor has taken in the removal. Saving earlier could fall together
        // with it and would test something else.
        QTRY_VERIFY_WITH_TIMEOUT(!watch.last().contains(QStringLiteral("work")), 10000);
        safeSave(doc);
        // The same trick as above: once this tag is in the map, the save before it has been
        // handled, and checking that nothing was restored means something.
        setTags(other, "Marker2");
        QTRY_VERIFY_WITH_TIMEOUT(watch.last().contains(QStringLiteral("marker2")), 10000);
        QCOMPARE(FinderTags::names(doc), QStringList());
        QVERIFY(!watch.last().contains(QStringLiteral("work")));
    }

    void watchLimitFallsBackToRescans()
    {
        for (int i = 0; i < 5; ++i)
            makeFile(m_home + QStringLiteral("/f%1/g/x.txt").arg(i), "Work");
        g_limitLines = 0;
        g_previousHandler = qInstallMessageHandler(countLimitLines);
        // Also runs when a failed check returns early, so later tests do not log through the
        // counting handler.
        auto restore = qScopeGuard([] { qInstallMessageHandler(g_previousHandler); });

        FinderTagMonitor::Options options;
        options.maxWatches = 3;
        // Short enough for many rescans within the ten seconds that the checks below wait.
        options.rescanInterval = std::chrono::milliseconds(100);
        Watch watch(m_home, options);
        QTRY_COMPARE_WITH_TIMEOUT(watch.maps.size(), 1, 10000);
        Expected expected{{"work", {}}};
        for (int i = 0; i < 5; ++i)
            expected["work"].append(QStringLiteral("f%1/g/x.txt").arg(i));
        QCOMPARE(watch.maps.first(), absolute(expected, m_home));
        // Root, five folders and their five subfolders; three are watched.
        QTRY_COMPARE_WITH_TIMEOUT(g_limitLines, 1, 10000);
        // 1 + 5 + 5 = 11 folders, less 3 watches, leaves 8. The spaces around the number keep 18
        // from matching.
        QVERIFY2(g_limitLine.contains(QLatin1String(" 8 folders ")), qPrintable(g_limitLine));

        // Changes everywhere are found, watched or not; new folders too.
        for (int i = 0; i < 5; ++i) {
            // Replaces the old tag, so "work" has to vanish from the map as well. The next line
            // adds a folder "h" in each of the five, beyond those the first crawl saw.
            setTags(m_home + QStringLiteral("/f%1/g/x.txt").arg(i), "Red");
            makeFile(m_home + QStringLiteral("/f%1/h/y.txt").arg(i), "Red");
        }
        Expected changed{{"red", {}}};
        for (int i = 0; i < 5; ++i)
            changed["red"] << QStringLiteral("f%1/g/x.txt").arg(i)
                           << QStringLiteral("f%1/h/y.txt").arg(i);
        QTRY_COMPARE_WITH_TIMEOUT(watch.last(), absolute(changed, m_home), 10000);
        // The five new folders must not cause a second log line, although the limit was already
        // used up.
        QCOMPARE(g_limitLines, 1);
    }

    void destructionStopsEverything()
    {
        for (int i = 0; i < 50; ++i)
            makeFile(m_home + QStringLiteral("/d%1/x.txt").arg(i), "Work");
        // Declared before the monitor, whose callback refers to it, so it outlives the monitor
        // also when a check returns early.
        int calls = 0;
        FinderTagMonitor::Options options;
        options.root = m_home;
        options.onDelivery = [&calls](const FinderTagMap &, const FinderTagChanges &) { ++calls; };

        // Gone in the middle of its first crawl.
        auto monitor = std::make_unique<FinderTagMonitor>(options);
        // No event has been processed since construction, so no queued result can have arrived
        // yet. The 50 folders give the crawl some work to be interrupted in.
        monitor.reset();
        // Would run a delivery that was left in the event queue; the count must stay at zero.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);

        // Gone while changes are being delivered.
        monitor = std::make_unique<FinderTagMonitor>(options);
        // The second monitor has to finish its crawl first, so that the changes below meet it
        // while it is watching.
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        for (int i = 0; i < 50; ++i)
            setTags(m_home + QStringLiteral("/d%1/x.txt").arg(i), "Red");
        monitor.reset();
        // Taken after the destruction: deliveries up to that point are allowed, and any later one
        // would raise the count.
        const int seen = calls;
        QCoreApplication::processEvents();
        QCOMPARE(calls, seen);
    }
};

// Starts a QCoreApplication, so the tests have an event loop but need no display.
QTEST_GUILESS_MAIN(TestTagMonitor)
#include "tst_tagmonitor.moc"

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/filetags.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Checks FinderTags against the raw bytes of the tag attribute on real files. The helpers below
// read and write the attribute with system calls, bypassing the code under test, so that a test
// can plant any value and see exactly what was left. The table tests share one file made in
// initTestCase(), and each row sets the attribute before using it, so rows do not depend on one
// another. Tests about missing, linked or unreadable files use paths of their own.
const char *const kAttr = "user.xdg.tags";

// The raw attribute, or none when the file has no such attribute.
std::optional<QByteArray> rawTags(const QString &path)
{
    char buffer[4096];
    // A value longer than the buffer makes the call fail and would look like a missing attribute;
    // the values used here are far shorter.
    const ssize_t size =
        ::getxattr(QFile::encodeName(path).constData(), kAttr, buffer, sizeof buffer);
    // An attribute that exists but is empty has size 0 and gives an empty array, which stays
    // distinct from no attribute.
    if (size < 0)
        return std::nullopt;
    return QByteArray(buffer, size);
}

// Writes the attribute as another program would; a null value means no attribute.
bool setRawTags(const QString &path, const QByteArray &value)
{
    const QByteArray file = QFile::encodeName(path);
    // Tests for null, not empty: QByteArray("") is stored as a zero-length attribute. ENODATA
    // means there was nothing to remove, which is the state asked for.
    if (value.isNull())
        return ::removexattr(file.constData(), kAttr) == 0 || errno == ENODATA;
    // Flags of 0 create the attribute or replace an existing one.
    return ::setxattr(file.constData(), kAttr, value.constData(), value.size(), 0) == 0;
}

// Creates the file, or empties one that exists; the QFile destructor closes it.
bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

class TestFileTags : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them all if it fails, so they can rely on
    // `m_file` existing.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("plan.pdf"));
        QVERIFY(touch(m_file));
        // The tests need real user attributes; a file system without them is a broken setup.
        QVERIFY2(setRawTags(m_file, "probe"), "user extended attributes are not supported here");
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << QByteArray("Red,Projects") << QStringList{"Red", "Projects"};
        QTest::newRow("older writers' spaces")
            << QByteArray("Red, Projects ,  Work") << QStringList{"Red", "Projects", "Work"};
        QTest::newRow("empty names dropped") << QByteArray(",a,, ,b,") << QStringList{"a", "b"};
        QTest::newRow("case twins kept") << QByteArray("Work,work") << QStringList{"Work", "work"};
        QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9")
                               << QStringList{QString::fromUtf8("Caf\xc3\xa9")};
        // Byte E9 would begin a longer sequence, but a comma follows. It becomes one U+FFFD, and
        // the comma still separates, so "Red" survives.
        QTest::newRow("invalid utf-8")
            << QByteArray("Caf\xe9,Red") << QStringList{QStringLiteral("Caf\ufffd"), "Red"};
        QTest::newRow("empty") << QByteArray("") << QStringList{};
        // QString::fromUtf8() strips a leading byte-order mark. Decoding each name that way would
        // turn the first into "Hostile" and the second into an empty name, which would be dropped.
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xEF\xBB\xBFHostile,\xEF\xBB\xBF")
            << QStringList{QStringLiteral("\uFEFFHostile"), QStringLiteral("\uFEFF")};
    }

    void parse()
    {
        QFETCH(QByteArray, value);
        QFETCH(QStringList, names);
        QCOMPARE(FinderTags::parse(value), names);
        // The same bytes go through the file as well, so names() has to agree with parse().
        QVERIFY(setRawTags(m_file, value));
        QCOMPARE(FinderTags::names(m_file), names);
    }

    // Each row starts from a raw value (null: no attribute), runs one operation and checks the
    // raw value afterwards, so "writes nothing" shows as bytes left exactly as they were.
    void operations_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QByteArray>("after");

        // A null array stands for "no attribute" in both the `before` and `after` columns.
        const QByteArray none;
        QTest::newRow("add present in other case")
            << QByteArray("work") << true << QStringLiteral("Work") << QByteArray("work");
        QTest::newRow("add keeps order")
            << QByteArray("Red,Projects") << true << QStringLiteral("Work")
            << QByteArray("Red,Projects,Work");
        QTest::newRow("add to untagged")
            << none << true << QStringLiteral("Work") << QByteArray("Work");
        // Once a list has to be written, the spaces around its names go; compare the rows where
        // nothing changes and the spaces stay.
        QTest::newRow("add rewrites spaced list")
            << QByteArray("Red, Green") << true << QStringLiteral("Work")
            << QByteArray("Red,Green,Work");
        // The undecodable E9 must be written back as that byte. Rebuilding the list from decoded
        // text would store U+FFFD, the bytes EF BF BD, in its place.
        QTest::newRow("add keeps foreign bytes")
            << QByteArray("Caf\xe9, Red") << true << QStringLiteral("Work")
            << QByteArray("Caf\xe9,Red,Work");
        QTest::newRow("add present after foreign bytes")
            << QByteArray("Caf\xe9, WORK") << true << QStringLiteral("work")
            << QByteArray("Caf\xe9, WORK");
        QTest::newRow("remove every case twin")
            << QByteArray("Work,Red,WORK") << false << QStringLiteral("work") << QByteArray("Red");
        QTest::newRow("remove absent writes nothing")
            << QByteArray("Red, Green") << false << QStringLiteral("Blue")
            << QByteArray("Red, Green");
        QTest::newRow("remove from untagged") << none << false << QStringLiteral("Blue") << none;
        // Removing the only name deletes the attribute instead of leaving an empty one.
        QTest::newRow("remove last drops attribute")
            << QByteArray("Work") << false << QStringLiteral("Work") << none;
        // The mark counts as part of the name, so this is no twin of "Work" and is added.
        QTest::newRow("add beside byte-order-marked twin")
            << QByteArray("Work") << true << QStringLiteral("\uFEFFWork")
            << QByteArray("Work,\xEF\xBB\xBFWork");
        QTest::newRow("remove byte-order-marked name")
            << QByteArray("\xEF\xBB\xBFHostile,Hostile") << false << QStringLiteral("\uFEFFHostile")
            << QByteArray("Hostile");
        // "red" matches "Red" whatever the case. Both undecodable names keep their bytes, and only
        // the space before FF FE is lost.
        QTest::newRow("remove keeps foreign bytes")
            << QByteArray("Caf\xe9,Red, \xff\xfe") << false << QStringLiteral("red")
            << QByteArray("Caf\xe9,\xff\xfe");
    }

    void operations()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, adding);
        QFETCH(QString, tag);
        QFETCH(QByteArray, after);

        QVERIFY(setRawTags(m_file, before));
        QString error;
        const bool ok =
            adding ? FinderTags::add(tag, m_file, &error) : FinderTags::remove(tag, m_file, &error);
        QVERIFY2(ok, qPrintable(error));
        // A null `after` requires the attribute to be gone; an empty one would fail here.
        QCOMPARE(rawTags(m_file), after.isNull() ? std::nullopt : std::optional(after));
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("tag");
        // The comma separates names in the stored list, so this would read back as two tags.
        QTest::newRow("comma") << QStringLiteral("Work,Home");
        // Trimmed, this is an empty name, which parse() drops.
        QTest::newRow("blank") << QStringLiteral(" ");
    }

    void refusedNames()
    {
        QFETCH(QString, tag);
        QVERIFY(setRawTags(m_file, "Red"));
        QString error;
        QVERIFY(!FinderTags::add(tag, m_file, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(rawTags(m_file), QByteArray("Red"));
    }

    void missingFile()
    {
        const QString missing = m_dir.filePath(QStringLiteral("gone.txt"));
        QCOMPARE(FinderTags::names(missing), QStringList());
        QString error;
        QVERIFY(!FinderTags::add(QStringLiteral("Work"), missing, &error));
        QCOMPARE(error, FinderTags::systemMessage(ENOENT));
        // Unlike add, remove succeeds on a missing file: the tag is not there, which is all it has
        // to achieve.
        QVERIFY(FinderTags::remove(QStringLiteral("Work"), missing, &error));
    }

    void symlinkReachesTarget()
    {
        const QString target = m_dir.filePath(QStringLiteral("target.txt"));
        const QString link = m_dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(touch(target));
        QVERIFY(QFile::link(target, link));
        // Given the link's path, yet the attribute has to land on the file it points to, as the
        // raw read of `target` shows.
        QVERIFY(FinderTags::add(QStringLiteral("Work"), link));
        QCOMPARE(rawTags(target), QByteArray("Work"));
        QCOMPARE(FinderTags::names(link), QStringList{"Work"});
        QVERIFY(FinderTags::remove(QStringLiteral("work"), link));
        QCOMPARE(rawTags(target), std::nullopt);
    }

    // A write-only file: its tags cannot be read, yet it could be written. `add` must refuse
    // rather than replace the unread list. Root reads everything, so the check runs as nobody.
    void unreadableListIsNotReplaced()
    {
        const QString file = m_dir.filePath(QStringLiteral("write-only.txt"));
        QVERIFY(touch(file));
        QVERIFY(setRawTags(file, "Secret"));
        const QByteArray path = QFile::encodeName(file);
        const bool root = ::geteuid() == 0;
        if (root) {
            // Makes the unprivileged user the owner, so that the owner bits of the mode set below
            // apply to it.
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
            // QTemporaryDir creates its folder for the owner alone; without this the other user
            // could not reach the file at all.
            QCOMPARE(::chmod(m_dir.path().toUtf8().constData(), 0755), 0);
        }
        // Owner may write but not read. User attributes follow these bits: reading the list fails
        // with EACCES while writing one would work.
        QCOMPARE(::chmod(path.constData(), 0200), 0);

        // Exit status: 0 refused with the reason, 1 written, 2 refused without a reason.
        auto attempt = [&file] {
            QString error;
            if (FinderTags::add(QStringLiteral("Work"), file, &error))
                return 1;
            return error.contains(FinderTags::systemMessage(EACCES)) ? 0 : 2;
        };
        int outcome;
        if (root) {
            // Giving up root cannot be undone, so it happens in a child and the test process keeps
            // its rights.
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // The group goes first, because after setuid() the process may no longer change
                // it. Status 3 marks a failed switch, apart from the results of `attempt`. Leaving
                // through _exit() keeps the child from running on through the remaining tests.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(3);
                ::_exit(attempt());
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            // A child killed by a signal has no exit status to read.
            QVERIFY(WIFEXITED(status));
            outcome = WEXITSTATUS(status);
        } else {
            outcome = attempt();
        }
        QCOMPARE(outcome, 0);
        QCOMPARE(rawTags(file), QByteArray("Secret"));
    }
};

QTEST_GUILESS_MAIN(TestFileTags)
#include "tst_filetags.moc"

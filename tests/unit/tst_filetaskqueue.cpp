// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "hungmount.h"
#include "tags/filefacts.h"
#include "tags/filetaskqueue.h"

#include <QCoreApplication>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

// Work on files on mounts that never answer (a stopped FUSE daemon): what still gets done, and
// how many threads are left to the kernel.
class TestFileTaskQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each file system is looked at on its own lane: a file of another one gets its answer while
    // the hung lookup is still held up. The lookup is never counted as stuck here, so only the
    // lanes can let the other file through.
    void otherFileSystemsAnswerWhileOneHangs()
    {
        QTemporaryDir dir;
        HungMount hung(dir.filePath(QStringLiteral("net")));
        QVERIFY2(hung.ok(), "a FUSE mount is needed (/dev/fuse, root)");
        const QString far = dir.filePath(QStringLiteral("net/remote.pdf"));
        const QString farToo = dir.filePath(QStringLiteral("net/other.pdf"));
        const QString near = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(near);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        QVERIFY(FileTaskQueue::mountOf(far) != FileTaskQueue::mountOf(near));

        FileFacts facts(nullptr, std::chrono::hours(1));
        QSignalSpy known(&facts, &FileFacts::known);
        QVERIFY(!facts.fact(far));
        QVERIFY(!facts.fact(farToo));
        QVERIFY(!facts.fact(near));
        QTRY_VERIFY(facts.fact(near).has_value());
        QCOMPARE(facts.fact(near)->kind, FileFact::Kind::file);
        QCOMPARE(facts.fact(near)->size.value_or(-1), qint64(5));
        QVERIFY(!facts.fact(far));
        QVERIFY(!facts.fact(farToo));
        QCOMPARE(known.count(), 1);
    }

    // Calls stuck on hung mounts keep at most `mostStuck` threads; at the cap no file is touched
    // (every job ends at once, its file out of reach) until a stuck call returns.
    void stuckThreadsAreCapped()
    {
        QTemporaryDir dir;
        auto a = std::make_unique<HungMount>(dir.filePath(QStringLiteral("a")));
        HungMount b(dir.filePath(QStringLiteral("b")));
        HungMount c(dir.filePath(QStringLiteral("c")));
        QVERIFY2(a->ok() && b.ok() && c.ok(), "FUSE mounts are needed (/dev/fuse, root)");
        const QString local = dir.filePath(QStringLiteral("local.txt"));
        QFile touched(local);
        QVERIFY(touched.open(QIODevice::WriteOnly));
        touched.close();

        // Shared with the jobs, which outlive the test's scope while they wait on the mounts.
        struct Answers {
            std::mutex mutex;
            QHash<QString, bool> reached;
        };
        const auto answers = std::make_shared<Answers>();
        FileTaskQueue queue(std::chrono::milliseconds(50), 2);
        const auto touch = [&queue, answers](const QString &path) {
            queue.post([answers, path] {
                const bool ok = FileTaskQueue::reach(path);
                if (ok) {
                    struct stat st {};
                    ::stat(QFile::encodeName(path).constData(), &st);
                }
                std::lock_guard lock(answers->mutex);
                answers->reached.insert(path, ok);
            });
        };
        const auto answer = [answers](const QString &path) -> std::optional<bool> {
            std::lock_guard lock(answers->mutex);
            const auto it = answers->reached.constFind(path);
            return it == answers->reached.cend() ? std::nullopt : std::optional<bool>(*it);
        };
        const QString inA = dir.filePath(QStringLiteral("a/x"));
        const QString inB = dir.filePath(QStringLiteral("b/x"));
        const QString inC = dir.filePath(QStringLiteral("c/x"));
        for (const QString &path : {inA, inB, inC, local})
            touch(path);

        QTRY_VERIFY(answer(inC) == std::optional<bool>(false));
        QTRY_VERIFY(answer(local) == std::optional<bool>(false));
        QCOMPARE(queue.stuckThreads(), 2);
        QVERIFY(!answer(inA) && !answer(inB));
        QVERIFY(queue.isHung(inA) && queue.isHung(local));

        // One stuck call returns (its mount goes): files are touched again.
        a.reset();
        QTRY_COMPARE(queue.stuckThreads(), 1);
        {
            std::lock_guard lock(answers->mutex);
            answers->reached.remove(local);
        }
        touch(local);
        QTRY_VERIFY(answer(local) == std::optional<bool>(true));
        QVERIFY(queue.isHung(inB));
        QVERIFY(!queue.isHung(local));
    }

    // Answers are kept for the files asked about most recently, up to the cap.
    void factsAreBounded()
    {
        QTemporaryDir dir;
        FileFacts facts(nullptr, std::chrono::seconds(2), 100);
        QString last;
        for (int i = 0; i < 300; ++i) {
            last = dir.filePath(QStringLiteral("missing-%1.txt").arg(i));
            facts.fact(last);
        }
        QTRY_VERIFY(!facts.isBusy());
        QVERIFY(facts.size() <= 100);
        QVERIFY(facts.size() >= 75);
        QCOMPARE(facts.fact(last)->kind, FileFact::Kind::missing);
        QVERIFY(!facts.fact(dir.filePath(QStringLiteral("missing-0.txt"))));
    }
};

QTEST_GUILESS_MAIN(TestFileTaskQueue)
#include "tst_filetaskqueue.moc"

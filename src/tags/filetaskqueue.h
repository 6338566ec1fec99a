// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// Runs work on users' files (tag reads and writes, stats) off the caller's thread, so that no
// caller waits on a disk. Jobs are posted to lanes: the jobs of one lane run in order on a thread
// of that lane, and lanes run side by side (a lane per file system keeps one that stops answering
// from holding up the others).
//
// A file system that stops answering (a stopped FUSE daemon, a dead NFS server) holds one job in
// the kernel for as long as it likes: once a job has spent longer than `stuckAfter` on one file,
// its thread is left to it, the folder it was touching counts as hung (and the whole file system
// once calls are stuck in two of its folders), and the jobs after it go on on a fresh thread. Jobs
// ask `reach()` before touching a file and skip files in hung places, which answer again once the
// stuck call returns.
//
// At most `mostStuck` threads are ever left to stuck calls. At that cap no file is touched at all
// (every `reach()` says no, so every job ends at once and its file counts as out of reach) until
// one of the stuck calls returns.
class FileTaskQueue {
public:
    using Job = std::function<void()>;

    explicit FileTaskQueue(std::chrono::milliseconds stuckAfter = std::chrono::seconds(2),
                           int mostStuck = 4);
    // Never waits for a job stuck in the kernel: such a thread ends by itself when its call
    // returns.
    ~FileTaskQueue();
    FileTaskQueue(const FileTaskQueue &) = delete;
    FileTaskQueue &operator=(const FileTaskQueue &) = delete;

    // Runs `job` after the jobs posted before it to the same `lane`. `onStuck`, when given, is
    // called (on a thread of the queue) if the job is left behind as stuck.
    void post(Job job, Job onStuck = {}, const QString &lane = {});

    // For jobs: notes that the calling job is about to touch the file at `path`; false when the
    // file's folder or file system is known to hang (the job should take the file as
    // unreachable).
    static bool reach(const QString &path);
    // The same, setting `error` to hungMessage() when the file is not to be touched.
    static bool reach(const QString &path, QString *error);
    // Why a file in a hung place was not touched.
    static QString hungMessage();
    // Whether the folder or file system of `path` is known to hang.
    bool isHung(const QString &path) const;
    // Threads left to calls that are still stuck in the kernel.
    int stuckThreads() const;

    // The mount point of the file system holding `path`, from the kernel's mount table (read again
    // whenever it changes; no file is touched); empty when the table cannot be read.
    static QString mountOf(const QString &path);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Lets a queue's jobs post back to an object, on that object's thread, only while it lives: the
// object calls `end()` as it goes. Shared between the object and its jobs.
class Liveness {
public:
    template <typename F> void post(QObject *to, F &&f)
    {
        std::lock_guard lock(m_mutex);
        if (m_alive)
            QMetaObject::invokeMethod(to, std::forward<F>(f), Qt::QueuedConnection);
    }
    void end()
    {
        std::lock_guard lock(m_mutex);
        m_alive = false;
    }

private:
    std::mutex m_mutex;
    bool m_alive = true;
};

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Runs work on users' files (tag reads and writes, stats) in order on a thread of its own, so
// that no caller waits on a disk. A file system that stops answering (a stopped FUSE daemon, a
// dead NFS server) holds one job in the kernel for as long as it likes: once a job has run
// spent longer than `stuckAfter` on one file, its thread is left to it, the folder it was touching
// counts as hung, and the jobs after it go on on a fresh thread. Jobs ask `reach()` before touching
// a file and skip files in hung folders, which answer again once the stuck call returns.
class FileTaskQueue {
public:
    using Job = std::function<void()>;

    explicit FileTaskQueue(std::chrono::milliseconds stuckAfter = std::chrono::seconds(2));
    // Never waits for a job stuck in the kernel: such a thread ends by itself when its call
    // returns.
    ~FileTaskQueue();
    FileTaskQueue(const FileTaskQueue &) = delete;
    FileTaskQueue &operator=(const FileTaskQueue &) = delete;

    // Runs `job` after the jobs posted before it. `onStuck`, when given, is called (on the
    // queue's own thread) if the job is left behind as stuck.
    void post(Job job, Job onStuck = {});

    // For jobs: notes that the calling job is about to touch the file at `path`; false when the
    // file's folder is known to hang (the job should take the file as unreachable).
    static bool reach(const QString &path);
    // The same, setting `error` to hungMessage() when the file is not to be touched.
    static bool reach(const QString &path, QString *error);
    // Why a file in a hung folder was not touched.
    static QString hungMessage();
    // Whether the folder of `path` is known to hang.
    bool isHung(const QString &path) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/filetaskqueue.h"

#include <QSet>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

struct FileTaskQueue::State : std::enable_shared_from_this<State> {
    struct Task {
        Job job;
        Job onStuck;
    };
    // One thread taking jobs. Left behind when stuck: it then ends after its job.
    struct Worker {
        bool busy = false;
        bool leftBehind = false;
        Clock::time_point since;
        QString touching;
        Job onStuck;
    };

    std::chrono::milliseconds stuckAfter;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable watch;
    std::condition_variable idle;
    std::deque<Task> tasks;
    std::shared_ptr<Worker> active;
    QSet<QString> hungFolders;
    bool stopping = false;
    bool watching = false;

    static thread_local std::shared_ptr<State> t_state;
    static thread_local std::shared_ptr<Worker> t_worker;

    void startWorker()
    {
        active = std::make_shared<Worker>();
        std::thread([self = shared_from_this(), worker = active] { self->work(worker); }).detach();
    }

    void work(const std::shared_ptr<Worker> &worker)
    {
        t_state = shared_from_this();
        t_worker = worker;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || worker->leftBehind || !tasks.empty(); });
            if (stopping || worker->leftBehind)
                break;
            Task task = std::move(tasks.front());
            tasks.pop_front();
            worker->busy = true;
            worker->since = Clock::now();
            worker->onStuck = std::move(task.onStuck);
            watch.notify_all();
            lock.unlock();
            task.job();
            task = {};
            lock.lock();
            worker->busy = false;
            worker->onStuck = {};
            idle.notify_all();
            if (!worker->touching.isNull())
                hungFolders.remove(folderOf(worker->touching));
            worker->touching.clear();
        }
        lock.unlock();
        t_worker.reset();
        t_state.reset();
    }

    // The watchdog: leaves a stuck worker behind and starts a fresh one.
    void watchdog()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            const auto now = Clock::now();
            if (active->busy && now - active->since >= stuckAfter) {
                const std::shared_ptr<Worker> stuck = active;
                stuck->leftBehind = true;
                if (!stuck->touching.isNull())
                    hungFolders.insert(folderOf(stuck->touching));
                Job onStuck = std::move(stuck->onStuck);
                startWorker();
                if (onStuck) {
                    lock.unlock();
                    onStuck();
                    lock.lock();
                }
                continue;
            }
            if (active->busy)
                watch.wait_until(lock, active->since + stuckAfter);
            else
                watch.wait(lock);
        }
    }
};

thread_local std::shared_ptr<FileTaskQueue::State> FileTaskQueue::State::t_state;
thread_local std::shared_ptr<FileTaskQueue::State::Worker> FileTaskQueue::State::t_worker;

FileTaskQueue::FileTaskQueue(std::chrono::milliseconds stuckAfter)
    : m_state(std::make_shared<State>())
{
    m_state->stuckAfter = std::max(stuckAfter, std::chrono::milliseconds(1));
    std::lock_guard lock(m_state->mutex);
    m_state->startWorker();
    std::thread([state = m_state] { state->watchdog(); }).detach();
}

FileTaskQueue::~FileTaskQueue()
{
    std::unique_lock lock(m_state->mutex);
    m_state->stopping = true;
    m_state->tasks.clear();
    m_state->wake.notify_all();
    m_state->watch.notify_all();
    // A job under way most likely ends in a moment: let it, so that it does not outlive the
    // process's teardown. One held up in the kernel is not waited for.
    m_state->idle.wait_for(lock, std::chrono::milliseconds(500),
                           [this] { return !m_state->active->busy; });
}

void FileTaskQueue::post(Job job, Job onStuck)
{
    std::lock_guard lock(m_state->mutex);
    m_state->tasks.push_back({std::move(job), std::move(onStuck)});
    m_state->wake.notify_all();
}

bool FileTaskQueue::reach(const QString &path)
{
    State *state = State::t_state.get();
    if (!state)
        return true;
    std::lock_guard lock(state->mutex);
    if (state->hungFolders.contains(folderOf(path)))
        return false;
    State::t_worker->touching = path;
    // A long job is not a stuck one: the clock runs from its latest file.
    State::t_worker->since = Clock::now();
    return true;
}

bool FileTaskQueue::reach(const QString &path, QString *error)
{
    if (reach(path))
        return true;
    if (error)
        *error = hungMessage();
    return false;
}

QString FileTaskQueue::hungMessage()
{
    return QStringLiteral("The file's file system does not answer.");
}

bool FileTaskQueue::isHung(const QString &path) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->hungFolders.contains(folderOf(path));
}

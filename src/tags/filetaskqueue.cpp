// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/filetaskqueue.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A lane's thread that has had nothing to do for this long ends; the next job starts another.
constexpr auto kIdleWorker = std::chrono::seconds(10);

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The kernel's mount table, read again only when the kernel says it changed (a poll on the
// open table reports POLLPRI then).
class MountTable {
public:
    QString mountOf(const QString &path)
    {
        std::lock_guard lock(m_mutex);
        refresh();
        for (const QString &point : m_points) {
            if (point == u'/' || (path.startsWith(point) &&
                                  (path.size() == point.size() || path[point.size()] == u'/')))
                return point;
        }
        return {};
    }

private:
    void refresh()
    {
        if (m_fd < 0) {
            if (m_failed)
                return;
            m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (m_fd < 0) {
                m_failed = true;
                return;
            }
        } else {
            pollfd changed{m_fd, POLLPRI, 0};
            if (::poll(&changed, 1, 0) <= 0 || !(changed.revents & (POLLPRI | POLLERR)))
                return;
        }
        QByteArray text;
        char buffer[16384];
        ::lseek(m_fd, 0, SEEK_SET);
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, n);
        }
        m_points.clear();
        for (const QByteArray &line : text.split('\n')) {
            // "36 35 98:0 /root /mount/point options … - type source options": the fifth field,
            // with blanks and backslashes written as octal escapes.
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 5)
                continue;
            const QByteArray &raw = fields.at(4);
            QByteArray point;
            point.reserve(raw.size());
            for (qsizetype i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 3 < raw.size()) {
                    bool ok = false;
                    const int code = raw.mid(i + 1, 3).toInt(&ok, 8);
                    if (ok) {
                        point.append(char(code));
                        i += 3;
                        continue;
                    }
                }
                point.append(raw[i]);
            }
            m_points.append(QFile::decodeName(point));
        }
        // The deepest mount point holding a path is its file system.
        std::sort(m_points.begin(), m_points.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
        m_points.removeDuplicates();
    }

    std::mutex m_mutex;
    int m_fd = -1;
    bool m_failed = false;
    QStringList m_points;
};

MountTable &mountTable()
{
    static MountTable table;
    return table;
}

} // namespace

struct FileTaskQueue::State : std::enable_shared_from_this<State> {
    struct Task {
        Job job;
        Job onStuck;
    };
    // One thread taking a lane's jobs. Left behind when stuck: it then ends after its job.
    struct Worker {
        QString lane;
        bool busy = false;
        bool leftBehind = false;
        Clock::time_point since;
        QString touching;
        // The folder (and file system) the worker marked as hung when it was left behind; cleared
        // once its call returned.
        QString hungFolder;
        QString hungMount;
        Job onStuck;
    };
    struct Lane {
        std::deque<Task> tasks;
        std::shared_ptr<Worker> active;
    };

    std::chrono::milliseconds stuckAfter;
    int mostStuck = 4;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable watch;
    std::condition_variable idle;
    std::map<QString, Lane> lanes;
    // Folders with a call stuck on them, and file systems with the number of such folders: a
    // file system with stuck calls in two folders counts as hung as a whole. (One folder alone
    // may be a link to another file system, or a slow disk's moment.)
    QHash<QString, int> hungFolders;
    QHash<QString, int> hungMounts;
    // Threads left behind whose job has not returned.
    int stuck = 0;
    bool stopping = false;

    static thread_local std::shared_ptr<State> t_state;
    static thread_local std::shared_ptr<Worker> t_worker;

    void startWorker(const QString &name, Lane &lane)
    {
        lane.active = std::make_shared<Worker>();
        lane.active->lane = name;
        std::thread([self = shared_from_this(), worker = lane.active] {
            self->work(worker);
        }).detach();
    }

    static void forget(QHash<QString, int> &counts, const QString &key)
    {
        const auto it = counts.find(key);
        if (it != counts.end() && --*it <= 0)
            counts.erase(it);
    }

    // The call a left-behind worker was stuck in has returned: its folder answers again.
    void release(Worker &worker)
    {
        if (worker.hungFolder.isNull())
            return;
        forget(hungFolders, worker.hungFolder);
        if (!worker.hungMount.isNull())
            forget(hungMounts, worker.hungMount);
        worker.hungFolder.clear();
        worker.hungMount.clear();
    }

    bool hangs(const QString &path) const
    {
        if (hungFolders.isEmpty())
            return false;
        if (hungFolders.contains(folderOf(path)))
            return true;
        const QString mount = FileTaskQueue::mountOf(path);
        return !mount.isNull() && hungMounts.value(mount) >= 2;
    }

    bool anyBusy() const
    {
        return std::any_of(lanes.cbegin(), lanes.cend(), [](const auto &entry) {
            return entry.second.active && entry.second.active->busy;
        });
    }

    void work(const std::shared_ptr<Worker> &worker)
    {
        t_state = shared_from_this();
        t_worker = worker;
        std::unique_lock lock(mutex);
        for (;;) {
            const auto hasWork = [&] {
                if (stopping || worker->leftBehind)
                    return true;
                const auto lane = lanes.find(worker->lane);
                return lane != lanes.end() && !lane->second.tasks.empty();
            };
            wake.wait_for(lock, kIdleWorker, hasWork);
            if (stopping || worker->leftBehind)
                break;
            const auto lane = lanes.find(worker->lane);
            if (lane == lanes.end() || lane->second.tasks.empty()) {
                // Idle for long: the lane ends with its thread.
                if (lane != lanes.end() && lane->second.active == worker)
                    lanes.erase(lane);
                break;
            }
            Task task = std::move(lane->second.tasks.front());
            lane->second.tasks.pop_front();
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
            worker->touching.clear();
            idle.notify_all();
            if (worker->leftBehind) {
                release(*worker);
                --stuck;
                break;
            }
        }
        lock.unlock();
        t_worker.reset();
        t_state.reset();
    }

    // The watchdog: leaves stuck workers behind and starts fresh ones in their lanes.
    void watchdog()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            const auto now = Clock::now();
            std::optional<Clock::time_point> next;
            std::vector<Job> toldStuck;
            for (auto &[name, lane] : lanes) {
                const std::shared_ptr<Worker> worker = lane.active;
                if (!worker || !worker->busy)
                    continue;
                if (now - worker->since < stuckAfter) {
                    const auto due = worker->since + stuckAfter;
                    next = next ? std::min(*next, due) : due;
                    continue;
                }
                worker->leftBehind = true;
                ++stuck;
                if (!worker->touching.isNull()) {
                    worker->hungFolder = folderOf(worker->touching);
                    ++hungFolders[worker->hungFolder];
                    worker->hungMount = FileTaskQueue::mountOf(worker->touching);
                    if (!worker->hungMount.isNull())
                        ++hungMounts[worker->hungMount];
                }
                if (worker->onStuck)
                    toldStuck.push_back(std::move(worker->onStuck));
                // The lane goes on beside it; at the cap its new thread touches no file.
                startWorker(name, lane);
            }
            if (!toldStuck.empty()) {
                lock.unlock();
                for (const Job &onStuck : toldStuck)
                    onStuck();
                lock.lock();
                continue;
            }
            if (next)
                watch.wait_until(lock, *next);
            else
                watch.wait(lock);
        }
    }
};

thread_local std::shared_ptr<FileTaskQueue::State> FileTaskQueue::State::t_state;
thread_local std::shared_ptr<FileTaskQueue::State::Worker> FileTaskQueue::State::t_worker;

FileTaskQueue::FileTaskQueue(std::chrono::milliseconds stuckAfter, int mostStuck)
    : m_state(std::make_shared<State>())
{
    m_state->stuckAfter = std::max(stuckAfter, std::chrono::milliseconds(1));
    m_state->mostStuck = std::max(mostStuck, 1);
    std::thread([state = m_state] { state->watchdog(); }).detach();
}

FileTaskQueue::~FileTaskQueue()
{
    std::unique_lock lock(m_state->mutex);
    m_state->stopping = true;
    for (auto &[name, lane] : m_state->lanes)
        lane.tasks.clear();
    m_state->wake.notify_all();
    m_state->watch.notify_all();
    // A job under way most likely ends in a moment: let it, so that it does not outlive the
    // process's teardown. One held up in the kernel is not waited for.
    m_state->idle.wait_for(lock, std::chrono::milliseconds(500),
                           [this] { return !m_state->anyBusy(); });
}

void FileTaskQueue::post(Job job, Job onStuck, const QString &lane)
{
    std::lock_guard lock(m_state->mutex);
    State::Lane &into = m_state->lanes[lane];
    into.tasks.push_back({std::move(job), std::move(onStuck)});
    if (!into.active)
        m_state->startWorker(lane, into);
    m_state->wake.notify_all();
}

bool FileTaskQueue::reach(const QString &path)
{
    State *state = State::t_state.get();
    if (!state)
        return true;
    std::lock_guard lock(state->mutex);
    State::Worker &worker = *State::t_worker;
    if (worker.leftBehind) {
        // Its stuck call has returned, and its job's answer has been given up on.
        state->release(worker);
        return false;
    }
    if (state->stuck >= state->mostStuck)
        return false;
    if (state->hangs(path))
        return false;
    worker.touching = path;
    // A long job is not a stuck one: the clock runs from its latest file.
    worker.since = Clock::now();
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
    return m_state->stuck >= m_state->mostStuck || m_state->hangs(path);
}

int FileTaskQueue::stuckThreads() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->stuck;
}

QString FileTaskQueue::mountOf(const QString &path)
{
    return mountTable().mountOf(path);
}

// One thread for the disk work on the backups that grows with the player's history (reading
// thousands of backups, checking them, deleting them all), so that the window never waits on it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace saves {

class DiskWorker {
public:
    // A job is told to stop through `stopping`, which it reads between the items of its work.
    using Job = std::function<void(const std::atomic<bool>& stopping)>;

    DiskWorker() = default;
    // Stops and joins: no job outlives its worker.
    ~DiskWorker();
    DiskWorker(const DiskWorker&) = delete;
    DiskWorker& operator=(const DiskWorker&) = delete;

    // Runs `job` on the worker's thread after those queued before it (the thread is started on
    // the first job). With `kept` (a write of what was learned), Stop does not drop it. After
    // Stop nothing more is queued.
    void Queue(Job job, bool kept = false);

    // The job that runs is asked to stop at its next item, the queued ones are dropped but for
    // the kept ones, which run in their order, then `last` (when given) runs on the worker's
    // thread, and the thread is joined. Safe to call more than once: only the first call's
    // `last` runs.
    void Stop(Job last = nullptr);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    struct Queued {
        Job job;
        bool kept = false;
    };
    std::deque<Queued> jobs_;
    std::atomic<bool> stopping_{false};
    Job last_;
    std::thread thread_;
};

} // namespace saves

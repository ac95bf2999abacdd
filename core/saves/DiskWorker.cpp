/*
 * Runs jobs one at a time on a thread that starts when there is first something to run. Run has
 * two phases: its first loop takes jobs in order until Stop sets the flag, its second empties what
 * Stop left in the queue and then runs the last job. Both sides touch the queue and the last job
 * under the mutex only, while jobs run outside it.
 */
#include "core/saves/DiskWorker.h"

#include <algorithm>

namespace saves {

DiskWorker::~DiskWorker() {
    Stop();
}

void DiskWorker::Queue(Job job, bool kept) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_)
        return;
    jobs_.push_back({std::move(job), kept});
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
}

void DiskWorker::Stop(Job last) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                                       [](const Queued& queued) { return !queued.kept; }),
                        jobs_.end());
            last_ = std::move(last);
            // The last job runs on the worker's thread even where nothing ran there before.
            if ((last_ || !jobs_.empty()) && !thread_.joinable())
                thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_one();
    }
    // Joined outside the lock: Run still needs the mutex to take the remaining jobs, and would
    // wait forever if it were held here.
    if (thread_.joinable())
        thread_.join();
}

void DiskWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                break;
            job = std::move(jobs_.front().job);
            jobs_.pop_front();
        }
        job(stopping_);
    }
    // Once stopping, only the kept jobs are left, then the last one: each runs whole.
    const std::atomic<bool> goOn{false};
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!jobs_.empty()) {
                job = std::move(jobs_.front().job);
                jobs_.pop_front();
            } else {
                job = std::move(last_);
                // A moved-from std::function may still hold something, so it is emptied by hand;
                // the next pass then finds no job and ends the loop.
                last_ = nullptr;
            }
        }
        if (!job)
            break;
        // Given a flag that stays false, since stopping_ is already true here and would make a
        // kept job quit at its first item.
        job(goOn);
    }
}

} // namespace saves

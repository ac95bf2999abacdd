#include "core/saves/DiskWorker.h"

namespace saves {

DiskWorker::~DiskWorker() {
    Stop();
}

void DiskWorker::Queue(Job job, bool lasting) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_)
        return;
    jobs_.push_back({std::move(job), lasting});
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
}

void DiskWorker::Stop(Job last) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            std::deque<Queued> lasting;
            for (Queued& queued : jobs_) {
                if (queued.lasting)
                    lasting.push_back(std::move(queued));
            }
            jobs_ = std::move(lasting);
            last_ = std::move(last);
            // What must still run does, on the worker's thread, even where nothing ran there
            // before.
            if ((last_ || !jobs_.empty()) && !thread_.joinable())
                thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_one();
    }
    if (thread_.joinable())
        thread_.join();
}

void DiskWorker::Run() {
    const std::atomic<bool> goOn{false};
    for (;;) {
        Job job;
        bool lasting = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                break; // stopping, and nothing left that must run
            job = std::move(jobs_.front().job);
            lasting = jobs_.front().lasting;
            jobs_.pop_front();
        }
        // (After Stop only lasting jobs are left: they run to their end.)
        job(lasting ? goOn : stopping_);
    }
    Job last;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last = std::move(last_);
    }
    if (last)
        last(goOn);
}

} // namespace saves

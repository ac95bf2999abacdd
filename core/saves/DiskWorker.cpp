#include "core/saves/DiskWorker.h"

namespace saves {

DiskWorker::~DiskWorker() {
    Stop();
}

void DiskWorker::Queue(Job job) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_)
        return;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
}

void DiskWorker::Stop(Job last) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            jobs_.clear();
            last_ = std::move(last);
            // The last job runs on the worker's thread even where nothing ran there before.
            if (last_ && !thread_.joinable())
                thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_one();
    }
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
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job(stopping_);
    }
    Job last;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last = std::move(last_);
    }
    if (last) {
        const std::atomic<bool> goOn{false};
        last(goOn);
    }
}

} // namespace saves

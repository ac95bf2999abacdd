// The catalogue's worker thread: what a stop drops, what it still runs, and in which order.
#include "core/saves/DiskWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stop while a job runs and others wait: the one that runs is told to stop, the queued ones go
// but for the kept ones (a write of what was learned of a folder left), which run before the
// last job.
TEST(DiskWorker, AStopDropsTheQueuedJobsButTheKeptOnesWhichRunBeforeTheLast) {
    std::mutex mutex;
    std::vector<std::string> ran;
    auto note = [&](const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        ran.push_back(what);
    };
    std::atomic<bool> started{false};
    saves::DiskWorker worker;
    worker.Queue([&](const std::atomic<bool>& stopping) {
        started = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stopping && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        note(stopping ? "reading, stopped" : "reading, never told to stop");
    });
    worker.Queue([&](const std::atomic<bool>&) { note("kept 1"); }, true);
    worker.Queue([&](const std::atomic<bool>&) { note("dropped"); });
    worker.Queue(
        [&](const std::atomic<bool>& stopping) {
            note(stopping ? "kept 2, told to stop" : "kept 2");
        },
        true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!started && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(started);
    worker.Stop([&](const std::atomic<bool>&) { note("last"); });
    EXPECT_EQ((std::vector<std::string>{"reading, stopped", "kept 1", "kept 2", "last"}), ran);
    // Nothing is queued after the stop.
    worker.Queue([&](const std::atomic<bool>&) { note("after"); }, true);
    worker.Stop();
    EXPECT_EQ(4u, ran.size());
}

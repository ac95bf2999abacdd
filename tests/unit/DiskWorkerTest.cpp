// The catalogue's worker: a stop ends the job that runs at its next item and drops what is
// queued, but never what must not be lost (the writing of what was learned), and runs the last
// job after it, all on the worker's own thread.
#include "core/saves/DiskWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

TEST(DiskWorker, AStopKeepsTheLastingJobsAndRunsTheLastOneAfterThemOnItsThread) {
    std::atomic<bool> running{false};
    std::string ran;
    std::thread::id workerThread, lastThread;
    {
        saves::DiskWorker worker;
        // The first job runs until it is told to stop: whatever is queued behind it waits.
        worker.Queue([&](const std::atomic<bool>& stopping) {
            workerThread = std::this_thread::get_id();
            running = true;
            while (!stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ran += "first ";
        });
        worker.Queue([&](const std::atomic<bool>&) { ran += "dropped "; });
        worker.Queue(
            [&](const std::atomic<bool>& stopping) { ran += stopping ? "told " : "kept "; }, true);
        while (!running)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        worker.Stop([&](const std::atomic<bool>&) {
            lastThread = std::this_thread::get_id();
            ran += "last";
        });
        // Stopped and joined: nothing more is queued.
        worker.Queue([&](const std::atomic<bool>&) { ran += " after"; }, true);
    }
    EXPECT_EQ("first kept last", ran);
    EXPECT_EQ(workerThread, lastThread);
    EXPECT_NE(std::this_thread::get_id(), lastThread);
}

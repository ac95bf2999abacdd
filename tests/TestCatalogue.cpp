/*
 * Drives a backups catalogue in tests that run no event loop. Steps the catalogue posts go into a
 * queue under a lock, and whichever thread calls RunPosted takes them out in order and runs them.
 * LoadNow and RemoveNow start an operation and then wait through WaitUntilIdle, which keeps
 * running the queue, since nothing else here would run those steps.
 */
#include "tests/TestCatalogue.h"

#include "tests/PumpEvents.h"

#include <gtest/gtest.h>

namespace testing_files {

TestCatalogue::TestCatalogue(const wxString& indexPath, std::function<void()> pace) {
    saves::BackupCatalogue::Options options;
    options.indexPath = indexPath;
    options.pace = std::move(pace);
    options.post = [this](std::function<void()> step) {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(step));
    };
    catalogue_ = std::make_unique<saves::BackupCatalogue>(std::move(options));
}

TestCatalogue::~TestCatalogue() {
    // A post made during the shutdown still finds the queue and its lock alive. Steps left in the
    // queue are dropped without being run.
    catalogue_->Shutdown();
}

void TestCatalogue::RunPosted() {
    for (;;) {
        std::function<void()> step;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (posted_.empty())
                return;
            // Taken out under the lock but run outside it: the mutex is not recursive, so a step
            // that posts another would otherwise block on it.
            step = std::move(posted_.front());
            posted_.pop_front();
        }
        step();
    }
}

bool TestCatalogue::WaitUntilIdle(int timeoutMs) {
    const bool idle = testing_events::WaitUntil(
        [this] {
            RunPosted();
            return !catalogue_->IsBusy() &&
                   catalogue_->Work().kind == saves::CatalogueWork::Kind::None;
        },
        timeoutMs, 1);
    if (!idle)
        ADD_FAILURE() << "the catalogue's long work was not over within " << timeoutMs << " ms";
    return idle;
}

bool TestCatalogue::LoadNow(const wxString& userFolder, bool clearLeftovers) {
    catalogue_->Load(userFolder, clearLeftovers);
    return WaitUntilIdle();
}

saves::BackupCatalogue::Removal TestCatalogue::RemoveNow(const std::vector<saves::BackupId>& ids,
                                                         bool forGood) {
    saves::BackupCatalogue::Removal outcome;
    outcome.failed = ids.size(); // what is not told is not done
    auto told = [&outcome](const saves::BackupCatalogue::Removal& removal) { outcome = removal; };
    if (forGood)
        catalogue_->DeleteForGood(ids, told);
    else
        catalogue_->Delete(ids, told);
    WaitUntilIdle();
    return outcome;
}

std::map<std::string, TestCatalogue::Seen> TestCatalogue::Backups() {
    std::map<std::string, Seen> seen;
    catalogue_->ForEach([&seen](saves::BackupId, const saves::Backup& backup) {
        // Slot 0 becomes empty text and slot 3 becomes "3". Of two backups with the same stamp,
        // the one visited later stays.
        seen[backup.stamp] = {backup.name, backup.slot ? std::to_string(backup.slot) : "",
                              backup.whole};
    });
    return seen;
}

} // namespace testing_files

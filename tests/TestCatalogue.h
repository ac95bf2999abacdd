// A backups catalogue for tests that have no event loop: what its worker hands back to the
// owner's thread waits in a queue until the test runs it, here on the test's own thread.
#pragma once

#include "core/saves/BackupCatalogue.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testing_files {

class TestCatalogue {
public:
    // The index is kept in `indexPath` (a test's own folder).
    explicit TestCatalogue(const wxString& indexPath, std::function<void()> pace = nullptr);
    ~TestCatalogue();

    saves::BackupCatalogue& operator*() { return *catalogue_; }
    saves::BackupCatalogue* operator->() { return catalogue_.get(); }

    // Run what the worker has handed back so far.
    void RunPosted();
    // Run what it hands back until no long work is under way (a generous limit); false, and a
    // test failure, when the limit passed first.
    bool WaitUntilIdle(int timeoutMs = 30000);
    // Load the backups of `userFolder` and wait for the reading and the checks.
    bool LoadNow(const wxString& userFolder, bool clearLeftovers = false);
    // Delete `ids` (to the trash; with `forGood`, for good) and wait for it: what it came to.
    saves::BackupCatalogue::Removal RemoveNow(const std::vector<saves::BackupId>& ids,
                                              bool forGood = false);

    // The backups as (stamp -> name, slot text, whole) for comparing in tests.
    struct Seen {
        std::string name;
        std::string slot;
        saves::Wholeness whole = saves::Wholeness::Unknown;
        bool operator==(const Seen& other) const {
            return name == other.name && slot == other.slot && whole == other.whole;
        }
    };
    std::map<std::string, Seen> Backups();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    std::unique_ptr<saves::BackupCatalogue> catalogue_;
};

} // namespace testing_files

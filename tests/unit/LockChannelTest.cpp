// The one-instance lock's channel: a program that finds the lock held asks the holder to let go
// (a window opening while `brimvale --wrap` runs a game); a holder that looks agrees and lets go,
// one that does not look (a window) is never taken for agreeing.
#include "core/platform/InstanceLock.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/utils.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// A lock name of this test's own.
wxString NameFor(const char* which) {
    return wxString::Format("BrimvaleChannelTest%lu_%s", wxGetProcessId(), which);
}

} // namespace

// The lock's file in a home of the test's own (Linux).
class LockChannel : public ::testing::Test {
protected:
    LockChannel() { home_.Set(folder_.path()); }

private:
    testing_files::TempDir folder_;
    testing_files::EnvGuard home_{"HOME"};
};

TEST_F(LockChannel, AHolderThatLooksLetsGoAndTheAskerMayTakeTheLock) {
    const wxString name = NameFor("looks");
    auto holder = std::make_unique<platform::InstanceLock>(name);
    ASSERT_TRUE(holder->Taken()) << holder->Taken().Words();
    holder->Listen();
    EXPECT_FALSE(holder->AskedToLetGo());

    auto asked = std::async(std::launch::async, [&name] {
        return platform::InstanceLock::AskHolderToLetGo(name, 5000, 30000);
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool agreed = false;
    while (!agreed && std::chrono::steady_clock::now() < limit) {
        agreed = holder->AskedToLetGo();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(agreed);
    // Not let go yet: the asker waits, and the lock is still held.
    EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_TRUE(platform::InstanceLock(name).IsAnotherRunning());
    holder->Release();
    const platform::Result answer = asked.get();
    EXPECT_TRUE(answer) << answer.Words();
    const platform::InstanceLock taken(name);
    EXPECT_TRUE(taken.Taken()) << taken.Taken().Words();
}

TEST_F(LockChannel, AHolderThatDoesNotLookOrNoHolderIsNoAgreement) {
    const wxString name = NameFor("silent");
    const platform::InstanceLock holder(name);
    ASSERT_TRUE(holder.Taken()) << holder.Taken().Words();
    EXPECT_FALSE(platform::InstanceLock::AskHolderToLetGo(name, 300, 1000));
    EXPECT_TRUE(platform::InstanceLock(name).IsAnotherRunning());
    EXPECT_FALSE(platform::InstanceLock::AskHolderToLetGo(NameFor("nobody"), 300, 1000));
}

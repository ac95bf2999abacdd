// Failing a test run for every process a test leaves behind, on any system.
#include "tests/TestProcesses.h"

#include <gtest/gtest.h>

namespace testing_processes {

namespace {

// What tests left running, by test; reported as failures when the run ends.
std::vector<std::string>& Leftovers() {
    static std::vector<std::string> leftovers;
    return leftovers;
}

class EndLeftoversAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const std::vector<std::string> live = LiveDescendants();
        if (live.empty())
            return;
        const std::vector<std::string> survivors = EndDescendants();
        for (const std::string& process : live)
            Leftovers().push_back(std::string(test.test_suite_name()) + "." + test.name() +
                                  " left running: " + process);
        for (const std::string& process : survivors)
            Leftovers().push_back("could not be ended: " + process);
    }
};

class NoProcessLeftBehind : public ::testing::Environment {
    void TearDown() override {
        for (const std::string& process : EndDescendants())
            Leftovers().push_back("still running at the end: " + process);
        for (const std::string& leftover : Leftovers())
            ADD_FAILURE() << leftover;
    }
};

} // namespace

void InstallProcessGuard() {
    KeepDesktopServicesOut();
    BecomeSubreaper();
    ::testing::AddGlobalTestEnvironment(new NoProcessLeftBehind);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndLeftoversAfterEachTest);
}

} // namespace testing_processes

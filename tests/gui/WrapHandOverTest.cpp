// A game run through `brimvale --wrap` while Brimvale's window is open: the window takes it as
// its own (Run shows Kill, its saves are backed up and listed by the window alone), and the wrap
// still ends with the game's status.
#include "core/platform/InstanceLock.h"
#include "tests/GuiFixture.h"

#include <csignal>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::WriteFile;
using testing_files::WriteScript;

namespace {

class WrapHandOverTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        testing_files::MakeDirs(UserFolder());
        testing_files::MakeDirs(InstallFolder());
        WriteFile(Root() / "first.b", testing_files::CompleteSave("First", 1));
        WriteFile(Root() / "second.b", testing_files::CompleteSave("Second", 2));
        // (Run and Kill need an install folder.)
        WriteSettings("FirstRun=0\nAutoBackupDelay=1000\nGTAUserFolder=" +
                      std::string(UserFolder().utf8_str()) +
                      "\nGTAInstallFolder=" + std::string(InstallFolder().utf8_str()) + "\n");
    }
    // The window, with the player's own lock as the wrap takes it (this test program has a home
    // and, as root, a network space of its own).
    void OpenWindow() {
        BrimvaleFrame::Options options;
        options.instanceLockName = platform::InstanceLockName();
        MakeFrame(std::move(options));
        RunStartConfig();
    }
    void TearDown() override {
        if (wrap_ > 0 && !status_) {
            ::kill(wrap_, SIGKILL);
            ::waitpid(wrap_, nullptr, 0);
        }
        FrameTest::TearDown();
    }

    // `brimvale --wrap -- /bin/sh GAME` with the stand-in game's script `body` ($U the
    // user-files folder, $R the test's folder).
    void StartWrap(const std::string& body) {
        WriteScript(Root() / "game", "#!/bin/sh\nU='" + std::string(UserFolder().utf8_str()) +
                                         "'\nR='" + std::string(Root().path().utf8_str()) + "'\n" +
                                         body);
        const std::string game(testing_files::Native(Root() / "game"));
        wrap_ = ::fork();
        if (wrap_ == 0) {
            ::execl(BRIMVALE_EXE, BRIMVALE_EXE, "--wrap", "--", "/bin/sh", game.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(126);
        }
    }
    // The wrap's wait status once it has ended, the window's events running meanwhile.
    std::optional<int> WrapStatus() {
        PumpUntil([this] {
            int status = 0;
            if (!status_ && ::waitpid(wrap_, &status, WNOHANG) == wrap_)
                status_ = status;
            return status_.has_value();
        });
        return status_;
    }
    // How many backups of `slot` there are on disk.
    int CopiesOf(int slot) const {
        int copies = 0;
        for (const std::string& stamp : testing_files::Entries(UserFolder() + "/Backups"))
            copies += Exists(UserFolder() + "/Backups/" + stamp + "/GTASAsf" +
                             std::to_string(slot) + ".b");
        return copies;
    }

    pid_t wrap_ = -1;
    std::optional<int> status_;
};

} // namespace

TEST_F(WrapHandOverTest, TheOpenWindowOwnsTheWrappedGameAndBacksItUpAlone) {
    OpenWindow();
    StartWrap("/bin/cp \"$R/first.b\" \"$U/GTASAsf1.b\"\n"
              "while [ ! -e \"$R/go\" ]; do /bin/sleep 0.05; done\n"
              "/bin/cp \"$R/second.b\" \"$U/GTASAsf2.b\"\n"
              "exit 3\n");
    ASSERT_TRUE(PumpUntil([this] { return frame->IsGameRunning(); }));
    EXPECT_EQ(RunButton()->GetLabel(), "Kill GTASA Process");
    EXPECT_TRUE(frame->IsAutoBackupRunning());
    ASSERT_TRUE(PumpUntil([this] { return List().Rows() == 1; }));
    EXPECT_EQ(List().Slot(0), "1");

    WriteFile(Root() / "go", "");
    const std::optional<int> status = WrapStatus();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    ASSERT_TRUE(PumpUntil([this] { return !frame->IsGameRunning(); }));
    // The window's last pass takes the second save.
    ASSERT_TRUE(PumpUntil([this] { return List().Rows() == 2 && !frame->IsAutoBackupRunning(); }));
    // One backup of each: the wrap made none of its own.
    EXPECT_EQ(CopiesOf(1), 1);
    EXPECT_EQ(CopiesOf(2), 1);
    EXPECT_EQ(Errors(), std::vector<wxString>{"An error as occurred!\nExit code: 3"});
    Errors().clear();
}

TEST_F(WrapHandOverTest, KillInTheWindowEndsTheWrappedGameAndTheWrap) {
    OpenWindow();
    StartWrap("/bin/sleep 300\n");
    ASSERT_TRUE(PumpUntil([this] { return frame->IsGameRunning(); }));
    Click(BrimvaleFrame::ID_BUTTON2);
    const std::optional<int> status = WrapStatus();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status)) << *status;
    EXPECT_TRUE(PumpUntil([this] { return !frame->IsGameRunning(); }));
}

// The window opens while a wrap backs up a game: the wrap takes its last pass and lets go of the
// lock, and the window shows the game as running, the backups made so far, and those that come.
TEST_F(WrapHandOverTest, AWindowOpenedWhileAWrapRunsTakesTheGameOver) {
    StartWrap("/bin/cp \"$R/first.b\" \"$U/GTASAsf1.b\"\n"
              ": > \"$R/saved\"\n"
              "while [ ! -e \"$R/go\" ]; do /bin/sleep 0.05; done\n"
              "/bin/cp \"$R/second.b\" \"$U/GTASAsf2.b\"\n"
              "exit 4\n");
    ASSERT_TRUE(testing_events::WaitUntil([this] { return Exists(Root() / "saved"); }));
    OpenWindow();
    EXPECT_EQ(List().Rows(), 1);
    ASSERT_TRUE(PumpUntil([this] { return frame->IsGameRunning(); }));
    EXPECT_EQ(RunButton()->GetLabel(), "Kill GTASA Process");

    WriteFile(Root() / "go", "");
    const std::optional<int> status = WrapStatus();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 4);
    ASSERT_TRUE(PumpUntil([this] { return !frame->IsGameRunning(); }));
    ASSERT_TRUE(PumpUntil([this] { return List().Rows() == 2 && !frame->IsAutoBackupRunning(); }));
    EXPECT_EQ(CopiesOf(1), 1);
    EXPECT_EQ(CopiesOf(2), 1);
    EXPECT_EQ(Errors(), std::vector<wxString>{"An error as occurred!\nExit code: 4"});
    Errors().clear();
}

// The Run button with a real fake game: a script named gta_sa.exe in an install folder whose
// name holds a space.
#include "tests/GuiFixture.h"

#include "core/game/GameProcess.h"
#include "core/platform/ProcessProbe.h"
#include "tests/TestProcesses.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/process.h>
#include <wx/spinctrl.h>

#include <csignal>
#include <memory>
#include <unistd.h>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::WriteScript;

namespace {
const char* const RunLabel = "Run GTA San Andreas";
const char* const KillLabel = "Kill GTASA Process";
} // namespace

// A message box answered with `answer`; `look` runs while it is up.
class WhenAsked : public wxExpectModal<wxMessageDialog> {
public:
    WhenAsked(int answer, std::function<void()> look)
        : wxExpectModal<wxMessageDialog>(answer), answer_(answer), look_(std::move(look)) {}

protected:
    int OnInvoked(wxMessageDialog*) const override {
        look_();
        return answer_;
    }

private:
    int answer_;
    std::function<void()> look_;
};

class GameControl : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        testing_files::MakeDirs(Install());
        MakeFrame();
        PickInstallFolder(Install());
    }
    // A new window that asks `probe` and `clock` instead of the system.
    void Remake(std::shared_ptr<testing_world::FakeProbe> probe,
                std::shared_ptr<testing_world::FakeClock> clock = nullptr) {
        delete frame;
        BrimvaleFrame::Options options;
        options.processes = std::move(probe);
        options.clock = std::move(clock);
        MakeFrame(std::move(options));
        PickInstallFolder(Install());
    }
    wxString Install() const { return Root() / "game folder"; }
    wxString Exe() const { return Install() + "/gta_sa.exe"; }
    void Game(const std::string& body) { WriteScript(Exe(), "#!/bin/sh\n" + body); }
    void PressRun() { Click(BrimvaleFrame::ID_BUTTON2); }
    wxString Label() const { return RunButton()->GetLabel(); }
    long ReadPid(const wxString& file) {
        EXPECT_TRUE(PumpUntil([&] { return !ReadFile(Install() + "/" + file).empty(); }))
            << "no id was written to " << file;
        return std::atol(ReadFile(Install() + "/" + file).c_str());
    }
    // Wait, as the player does, for the button to say Run again; the game then counts as ended.
    bool WaitForEnd() {
        return PumpUntil([this] { return Label() == RunLabel; }) && !frame->IsGameRunning();
    }
    // Press Kill and wait, as the player does, for the button to come back.
    bool Kill() {
        PressRun();
        return PumpUntil([this] { return Label() == RunLabel; });
    }
    // The backups pass a gigabyte (one sparse copy): the offer of a cap is due, and waits while
    // a game runs.
    void BackupsPastAGigabyte() {
        const wxString backup = UserFolder() + "/Backups/2021-2-27_09-05-07";
        testing_files::MakeDirs(backup);
        testing_files::WriteFile(backup + "/GTASAsf1.b", "");
        ASSERT_EQ(0, ::truncate((backup + "/GTASAsf1.b").fn_str(), (1LL << 30) + 1));
    }
    // Wait until the window has looked at the running game `looks` more times through `probe`
    // (its follow timer's ticks).
    bool WaitForLooks(const testing_world::FakeProbe& probe, int looks) {
        const int before = probe.refreshes;
        return PumpUntil([&] { return probe.refreshes >= before + looks; });
    }
};

TEST_F(GameControl, PressWithoutAnInstallFolderOnlySaysSo) {
    PickInstallFolder(Root() / "gone");
    PressRun();
    EXPECT_EQ(std::vector<wxString>{"Set the GTA Install Dir first!"}, Errors());
    EXPECT_EQ(RunLabel, Label());
    EXPECT_FALSE(frame->IsGameRunning());
}

TEST_F(GameControl, GameEndingByItselfResetsTheButtonAndReportsOnlyAnErrorCode) {
    struct Case {
        const char* body;
        std::vector<wxString> errors;
    };
    const Case cases[] = {
        {"exit 0\n", {}},
        {"exit 3\n", {"An error as occurred!\nExit code: 3"}},
    };
    for (const Case& c : cases) {
        Errors().clear();
        Game(c.body);
        AutoBackupBox()->SetValue(true);
        PressRun();
        EXPECT_EQ(KillLabel, Label());
        EXPECT_TRUE(frame->IsAutoBackupRunning());
        ASSERT_TRUE(WaitForEnd()) << c.body;
        EXPECT_EQ(RunLabel, Label());
        EXPECT_FALSE(frame->IsAutoBackupRunning());
        EXPECT_EQ(c.errors, Errors()) << c.body;
    }
}

TEST_F(GameControl, OnlyAnEndThePlayerDidNotAskForIsReportedWithItsExitCode) {
    auto probe = std::make_shared<testing_world::FakeProbe>();
    auto clock = std::make_shared<testing_world::FakeClock>();
    Remake(probe, clock);
    // The game plays until `release` is there, then fails with 3.
    Game("while [ ! -e release ]; do sleep 0.02; done\nexit 3\n");
    const wxString release = Install() + "/release";
    struct Case {
        const char* what;
        std::function<void()> end;
        std::vector<wxString> errors;
    };
    const Case cases[] = {
        {"its own failure",
         [&] { testing_files::WriteFile(release, ""); },
         {"An error as occurred!\nExit code: 3"}},
        {"a kill from outside",
         [&] { ASSERT_TRUE(testing_processes::KillGroupAndLeader(frame->GamePid())); },
         {"An error as occurred!\nExit code: -9"}},
        {"Kill", [&] { PressRun(); }, {}},
        {"its own failure after a Kill gave up",
         [&] {
             // The kill reaches nothing and the game is still there at the deadline.
             probe->kill = [](long) { return platform::Result::Failure(wxString()); };
             probe->isRunning = [](long) { return true; };
             PressRun();
             clock->Advance(game::GameProcess::StopDeadlineMs);
             ASSERT_TRUE(PumpUntil([this] { return !Errors().empty(); }));
             probe->kill = nullptr;
             probe->isRunning = nullptr;
             testing_files::WriteFile(release, "");
         },
         {"Error killing the GTASA process! Aborting...\nIt was still running 10 seconds after "
          "it was asked to end.",
          "An error as occurred!\nExit code: 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxRemoveFile(release);
        Errors().clear();
        PressRun();
        ASSERT_EQ(KillLabel, Label());
        c.end();
        ASSERT_TRUE(WaitForEnd());
        ASSERT_TRUE(Settle());
        EXPECT_EQ(c.errors, Errors());
    }
}

TEST_F(GameControl, ClosingWhileTheGameRunsAsksFirstAndNoChangesNothing) {
    // The window's clock stands still: a close that waited for some time to pass (the kill's
    // deadline) would never end.
    Remake(std::make_shared<testing_world::FakeProbe>(),
           std::make_shared<testing_world::FakeClock>());
    Game("sleep 1000 &\necho $! > child.pid\nwait\n");
    AutoBackupBox()->SetValue(true);
    PressRun();
    const long child = ReadPid("child.pid");
    const long game = frame->GamePid();
    struct Way {
        const char* what;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"the window's close", [this] { frame->Close(); }},
        {"the title row's quit button", [this] { Click(BrimvaleFrame::ID_BITMAPBUTTON1); }},
    };
    // No: the close is vetoed, the window and the game go on; the next close asks again.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        wxTEST_DIALOG(way.close(), ExpectCloseQuestion(wxID_NO));
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(exitStatuses.empty());
        EXPECT_TRUE(frame->IsShown());
        EXPECT_TRUE(frame->IsGameRunning());
        EXPECT_EQ(KillLabel, Label());
        EXPECT_TRUE(frame->IsAutoBackupRunning());
        EXPECT_TRUE(platform::ProcessIsAlive(game));
        EXPECT_TRUE(platform::ProcessIsAlive(child));
        EXPECT_FALSE(Exists(SettingsFile())) << "the settings were written";
    }
    // Yes: the settings are kept, the game and its child end, and so does the program. A
    // second request while the question is up asks nothing more.
    wxTEST_DIALOG(frame->Close(), ExpectCloseQuestion(wxID_YES, [this] { frame->Close(); }));
    ASSERT_TRUE(PumpUntil([this] { return !exitStatuses.empty(); }));
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    EXPECT_TRUE(Exists(SettingsFile()));
    EXPECT_FALSE(frame->IsGameRunning());
    EXPECT_FALSE(frame->IsAutoBackupRunning());
    EXPECT_FALSE(platform::ProcessIsAlive(game) || platform::GroupIsAlive(game));
    EXPECT_FALSE(platform::ProcessIsAlive(child));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(GameControl, ACloseTheSystemForcesEndsTheGameWithoutAsking) {
    struct Case {
        const char* what;
        bool asked; // the close's question was up when the system forced the close
    };
    const Case cases[] = {{"no question up", false}, {"while the question is up", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Remake(std::make_shared<testing_world::FakeProbe>(),
               std::make_shared<testing_world::FakeClock>());
        exitStatuses.clear();
        Game("while true; do sleep 1; done\n");
        PressRun();
        const long game = frame->GamePid();
        // (Any question asked of a forced close fails the test: no dialog is expected.)
        if (c.asked) {
            wxTEST_DIALOG(frame->Close(),
                          ExpectCloseQuestion(wxID_NO, [this] { frame->Close(true); }));
        } else {
            frame->Close(true);
        }
        ASSERT_TRUE(PumpUntil([this] { return !exitStatuses.empty(); }));
        EXPECT_EQ(std::vector<int>{0}, exitStatuses);
        EXPECT_TRUE(Exists(SettingsFile()));
        EXPECT_FALSE(frame->IsGameRunning());
        EXPECT_FALSE(platform::ProcessIsAlive(game) || platform::GroupIsAlive(game));
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        wxRemoveFile(SettingsFile());
    }
}

TEST_F(GameControl, RunReadsRunAgainWhenAQuestionAskedAtTheGamesEndComes) {
    BackupsPastAGigabyte();
    Game("while [ ! -e release ]; do sleep 0.02; done\nexit 0\n");
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"the game ends by itself",
         [this] { testing_files::WriteFile(Install() + "/release", ""); }},
        {"Kill", [this] { PressRun(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Remake(std::make_shared<testing_world::FakeProbe>());
        wxRemoveFile(Install() + "/release");
        PressRun();
        PickUserFolder(UserFolder());
        ASSERT_TRUE(Settle());
        ASSERT_EQ(KillLabel, Label());
        c.end();
        wxString labelAsked;
        {
            wxTEST_DIALOG(ASSERT_TRUE(WaitForEnd()),
                          WhenAsked(wxID_NO, [&] { labelAsked = Label(); }));
        }
        EXPECT_EQ(RunLabel, labelAsked);
    }
}

TEST_F(GameControl, AQuestionHeldBackForTheGamesEndIsNotAskedWhenTheCloseEndsTheGame) {
    BackupsPastAGigabyte();
    Remake(std::make_shared<testing_world::FakeProbe>(),
           std::make_shared<testing_world::FakeClock>());
    Game("while true; do sleep 1; done\n");
    PressRun();
    PickUserFolder(UserFolder());
    ASSERT_TRUE(Settle());
    // Only the close's own question comes (any other dialog fails the test).
    wxTEST_DIALOG(frame->Close(), ExpectCloseQuestion(wxID_YES));
    ASSERT_TRUE(PumpUntil([this] { return !exitStatuses.empty() && !frame->IsGameRunning(); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
}

TEST_F(GameControl, GameStartsInTheLaunchFolderWithTheProgramsEnvironment) {
    wxSetEnv("BRIMVALE_TEST_MARK", "inherited");
    Game("pwd > started.txt\necho \"$BRIMVALE_TEST_MARK\" >> started.txt\n");
    PressRun();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(std::string(Install().fn_str()) + "\ninherited\n",
              ReadFile(Install() + "/started.txt"));
    wxUnsetEnv("BRIMVALE_TEST_MARK");
}

TEST_F(GameControl, PriorityIsGivenToTheGameAndItsChildren) {
    // 0 is the lowest priority, 50 normal and 100 the highest. Lowering is for anyone; raising
    // (a negative nice value) needs root, so those cases come last and only as root.
    const std::pair<int, int> cases[] = {{0, 19}, {25, 9}, {50, 0}, {75, -10}, {100, -20}};
    for (const auto& c : cases) {
        if (c.second < 0 && ::geteuid() != 0)
            GTEST_SKIP() << "raising the game's priority above normal needs root: the raising "
                            "cases were not run";
        Game("sleep 1000 &\necho $! > child.pid\nwait\n");
        wxRemoveFile(Install() + "/child.pid");
        PriorityInput()->SetValue(c.first);
        PressRun();
        const long child = ReadPid("child.pid");
        EXPECT_EQ(c.second, testing_processes::NiceOfProcess(frame->GamePid())) << c.first;
        EXPECT_EQ(c.second, testing_processes::NiceOfProcess(child)) << c.first;
        ASSERT_TRUE(Kill());
    }
}

TEST_F(GameControl, KillTakesTheChildrenAndIsQuick) {
    // The window's clock stands still: a kill that waited for some time to pass (a grace period
    // after a polite signal, the deadline) would never be done.
    Remake(std::make_shared<testing_world::FakeProbe>(),
           std::make_shared<testing_world::FakeClock>());
    // The game ignores the polite signal and has a child of its own.
    Game("trap '' TERM\nsleep 1000 &\necho $! > child.pid\nwhile true; do sleep 1; done\n");
    AutoBackupBox()->SetValue(true);
    PressRun();
    const long child = ReadPid("child.pid");
    const long game = frame->GamePid();
    ASSERT_TRUE(platform::ProcessIsAlive(child));

    ASSERT_TRUE(Kill());
    EXPECT_FALSE(frame->IsGameRunning());
    EXPECT_FALSE(frame->IsAutoBackupRunning());
    EXPECT_FALSE(platform::ProcessIsAlive(game));
    EXPECT_FALSE(platform::ProcessIsAlive(child));
    // The end the player asked for is no error.
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(GameControl, GameThatCannotBeKilledIsReportedAfterTenSecondsWithoutFreezingTheWindow) {
    auto probe = std::make_shared<testing_world::FakeProbe>();
    auto clock = std::make_shared<testing_world::FakeClock>();
    Remake(probe, clock);
    Game("while true; do sleep 1; done\n");
    AutoBackupBox()->SetValue(true);
    PressRun();
    // It will not die: the kill reaches nothing and the game is still there at every look.
    probe->kill = [](long) { return platform::Result::Failure(wxString()); };
    probe->isRunning = [](long) { return true; };
    PressRun();
    // The handler returned though the clock has not moved, and the window goes on answering
    // while the kill is awaited.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(KillLabel, Label());
    clock->Advance(9900);
    // Looks at the game just before the deadline find it still there, and say nothing yet.
    const int looksBefore = probe->checks;
    ASSERT_TRUE(PumpUntil([&] { return probe->checks >= looksBefore + 2; }));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(KillLabel, Label());
    const int checksBefore = probe->checks;
    clock->Advance(100);
    ASSERT_TRUE(PumpUntil([this] { return !Errors().empty(); }));
    EXPECT_GT(probe->checks, checksBefore);
    EXPECT_EQ(std::vector<wxString>{"Error killing the GTASA process! Aborting...\nIt was still "
                                    "running 10 seconds after it was asked to end."},
              Errors());
    EXPECT_EQ(KillLabel, Label());
    EXPECT_TRUE(frame->IsGameRunning());
    // The game still runs, so its saves are still backed up.
    EXPECT_TRUE(frame->IsAutoBackupRunning());
}

TEST_F(GameControl, RunThenKillAtOnceLeavesNothingRunning) {
    // The game makes its own child at once; the kill comes before the toolkit's child has even
    // made the game's process group.
    Game("sleep 1000 &\nwhile true; do sleep 1; done\n");
    for (int round = 0; round < 30; ++round) {
        PressRun();
        const long game = frame->GamePid();
        ASSERT_TRUE(Kill()) << round;
        EXPECT_FALSE(platform::ProcessIsAlive(game)) << round;
        EXPECT_FALSE(platform::GroupIsAlive(game)) << round;
    }
}

TEST_F(GameControl, CleoSavesAreRemovedAtEveryPressOnlyWhenTicked) {
    const wxString cleoSaves = Install() + "/cleo/cleo_saves";
    Game("while true; do sleep 1; done\n");
    for (const bool ticked : {false, true}) {
        testing_files::MakeDirs(cleoSaves + "/deep/deeper");
        testing_files::WriteFile(cleoSaves + "/deep/deeper/cs1.sav", "x");
        DeleteCleoSavesBox()->SetValue(ticked);
        PressRun(); // launch
        EXPECT_EQ(!ticked, Exists(cleoSaves));
        EXPECT_TRUE(Exists(Install() + "/cleo"));
        testing_files::MakeDirs(cleoSaves);
        ASSERT_TRUE(Kill());
        EXPECT_EQ(!ticked, Exists(cleoSaves));
        // Nothing is reported, neither of the CLEO saves nor of the killed game.
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(Errors().empty()) << Errors().front();
    }
}

TEST_F(GameControl, WatcherStartsOnlyWithTheBoxTickedAtLaunchWithTheDelayOfThatMoment) {
    Game("while true; do sleep 1; done\n");
    AutoBackupBox()->SetValue(false);
    PressRun();
    EXPECT_FALSE(frame->IsAutoBackupRunning());
    AutoBackupBox()->SetValue(true); // too late for this game
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(frame->IsAutoBackupRunning());
    ASSERT_TRUE(Kill());

    BackupDelayInput()->SetValue(1234);
    PressRun();
    EXPECT_TRUE(frame->IsAutoBackupRunning());
    EXPECT_EQ(1234, AutoBackupInterval());
    BackupDelayInput()->SetValue(999);
    EXPECT_EQ(1234, AutoBackupInterval());
}

TEST_F(GameControl, WhatCannotBeStartedIsReportedAndNothingRuns) {
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"no gta_sa.exe", [] {}},
        {"not executable", [this] { testing_files::WriteFile(Exe(), "#!/bin/sh\nexit 0\n"); }},
        {"a folder", [this] { testing_files::MakeDirs(Exe()); }},
        {"Windows executable without Wine",
         [this] { WriteScript(Exe(), std::string("MZ\x90\0", 4) + "PE"); }},
    };
    const wxString emptyPath = Root() / "empty-path";
    testing_files::MakeDirs(emptyPath);
    wxString oldPath;
    wxGetEnv("PATH", &oldPath);
    wxSetEnv("PATH", emptyPath); // no Wine anywhere
    for (const Case& c : cases) {
        wxRmdir(Exe());
        wxRemoveFile(Exe());
        Errors().clear();
        c.make();
        PressRun();
        EXPECT_EQ(std::vector<wxString>{"Error during game execution!"}, Errors()) << c.what;
        EXPECT_EQ(RunLabel, Label()) << c.what;
        EXPECT_FALSE(frame->IsGameRunning()) << c.what;
        EXPECT_FALSE(frame->IsAutoBackupRunning()) << c.what;
    }
    wxSetEnv("PATH", oldPath);
}

TEST_F(GameControl, WindowsExecutableIsStartedThroughWine) {
    WriteScript(StandIns() + "/wine",
                "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > wine-args.txt\n");
    WriteScript(Exe(), std::string("MZ\x90\0", 4) + "PE\0\0");
    PressRun();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ("[" + std::string(Exe().fn_str()) + "]\n", ReadFile(Install() + "/wine-args.txt"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GameControl, LateEndOfAKilledGameDoesNotResetTheNextOne) {
    auto probe = std::make_shared<testing_world::FakeProbe>();
    auto clock = std::make_shared<testing_world::FakeClock>();
    // The kill is taken as done, and nothing of the game is seen any more, but the toolkit's
    // note of the end does not come before the deadline.
    probe->isRunning = [](long) { return false; };
    probe->kill = [](long) { return platform::Result::Success(); };
    Remake(probe, clock);
    Game("while true; do sleep 1; done\n");
    PressRun();
    const long first = frame->GamePid();
    PressRun();
    clock->Advance(game::GameProcess::StopDeadlineMs);
    ASSERT_TRUE(PumpUntil([this] { return Label() == RunLabel; }));
    probe->kill = nullptr;
    PressRun();
    ASSERT_NE(first, frame->GamePid());
    ASSERT_TRUE(testing_processes::KillGroupAndLeader(first));
    // The first game's end arrives now: the toolkit has told it once it has reaped the process.
    ASSERT_TRUE(PumpUntil([first] { return !Exists("/proc/" + std::to_string(first)); }));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(frame->IsGameRunning());
    EXPECT_EQ(KillLabel, Label());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GameControl, GameIsFollowedUntilEverythingItStartedHasEnded) {
    auto probe = std::make_shared<testing_world::FakeProbe>();
    Remake(probe);
    // A launcher that starts the real game and ends with a code of its own; the game plays on
    // until the test lets it end.
    Game("sh -c 'while [ ! -e release ]; do sleep 0.05; done' &\necho $! > child.pid\n"
         "echo $$ > launcher.pid\nexit 3\n");
    PressRun();
    const long child = ReadPid("child.pid");
    const long launcher = ReadPid("launcher.pid");
    // The launcher ends, and the window looks at the game after that.
    ASSERT_TRUE(PumpUntil([launcher] { return !platform::ProcessIsAlive(launcher); }));
    ASSERT_TRUE(WaitForLooks(*probe, 2));
    ASSERT_TRUE(platform::ProcessIsAlive(child));
    EXPECT_TRUE(frame->IsGameRunning());
    EXPECT_EQ(KillLabel, Label());
    EXPECT_TRUE(Errors().empty());
    testing_files::WriteFile(Install() + "/release", "");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(RunLabel, Label());
    // The exit code told is the launched process's own.
    EXPECT_EQ(std::vector<wxString>{"An error as occurred!\nExit code: 3"}, Errors());
}

TEST_F(GameControl, KillTakesAChildThatLeftTheGamesGroup) {
    // The child starts a session of its own, out of the game's process group, and the game
    // itself ends a little later: the child is still the game's, and Kill ends it.
    auto probe = std::make_shared<testing_world::FakeProbe>();
    Remake(probe);
    Game("setsid sleep 1000 &\necho $! > child.pid\necho $$ > game.pid\nsleep 0.6\nexit 0\n");
    PressRun();
    const long child = ReadPid("child.pid");
    const long game = ReadPid("game.pid");
    // The game ends, and the window looks at what it left after that.
    ASSERT_TRUE(PumpUntil([game] { return !platform::ProcessIsAlive(game); }));
    ASSERT_TRUE(WaitForLooks(*probe, 2));
    ASSERT_TRUE(platform::ProcessIsAlive(child));
    EXPECT_EQ(KillLabel, Label());
    ASSERT_TRUE(Kill());
    EXPECT_FALSE(platform::ProcessIsAlive(child));
    EXPECT_FALSE(frame->IsGameRunning());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GameControl, AHolderKilledFromOutsideShowsNoErrorAndKillStillEndsAll) {
    // The game's holder (the process the window started) is killed by someone else while the
    // game and a daemon of it play on: no "-9" for the player, the button still says Kill,
    // and Kill ends all of it.
    auto probe = std::make_shared<testing_world::FakeProbe>();
    Remake(probe);
    Game("setsid -f sh -c 'echo $$ > daemon.pid; exec sleep 1000'\n"
         "echo $$ > game.pid\nexec sleep 1000\n");
    PressRun();
    const long daemon = ReadPid("daemon.pid");
    const long game = ReadPid("game.pid");
    const long holder = frame->GamePid();
    ASSERT_NE(holder, game) << "the game runs without its holder";
    // The window has looked at the game (and noted what it is made of) before the holder goes,
    // and again after it has gone.
    ASSERT_TRUE(WaitForLooks(*probe, 2));
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(holder), SIGKILL));
    ASSERT_TRUE(PumpUntil([&] { return !Exists("/proc/" + std::to_string(holder)); }));
    ASSERT_TRUE(WaitForLooks(*probe, 2));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_EQ(KillLabel, Label());
    EXPECT_TRUE(frame->IsGameRunning());
    ASSERT_TRUE(platform::ProcessIsAlive(daemon));

    ASSERT_TRUE(Kill());
    EXPECT_FALSE(platform::ProcessIsAlive(daemon));
    EXPECT_FALSE(platform::ProcessIsAlive(game));
    EXPECT_FALSE(frame->IsGameRunning());
}

// The Run button with a real fake game: a script named gta_sa.exe in an install folder whose
// name holds a space.
#include "tests/GuiFixture.h"

#include "core/platform/Processes.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/process.h>
#include <wx/spinctrl.h>

#include <chrono>
#include <csignal>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::WriteScript;

namespace {
const char* const RunLabel = "Run GTA San Andreas";
const char* const KillLabel = "Kill GTASA Process";
} // namespace

class GameControl : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        testing_files::MakeDirs(Install());
        MakeFrame();
        PickInstallFolder(Install());
        frame->LaunchEnv.cwd = Install();
    }
    wxString Install() const { return Root() / "game folder"; }
    wxString Exe() const { return Install() + "/gta_sa.exe"; }
    void Game(const std::string& body) { WriteScript(Exe(), "#!/bin/sh\n" + body); }
    void PressRun() { Click(BrimvaleFrame::ID_BUTTON2); }
    wxString Label() const { return frame->Button2->GetLabel(); }
    long ReadPid(const wxString& file) {
        PumpUntil([&] { return !ReadFile(Install() + "/" + file).empty(); }, 3000);
        return std::atol(ReadFile(Install() + "/" + file).c_str());
    }
    bool WaitForEnd() {
        return PumpUntil([this] { return !frame->GameRunning; }, 5000);
    }
};

TEST_F(GameControl, PressWithoutAnInstallFolderOnlySaysSo) {
    PickInstallFolder(Root() / "gone");
    PressRun();
    EXPECT_EQ(std::vector<wxString>{"Set the GTA Install Dir first!"}, Errors());
    EXPECT_EQ(RunLabel, Label());
    EXPECT_FALSE(frame->GameRunning);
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
        frame->CheckBox1->SetValue(true);
        PressRun();
        EXPECT_EQ(KillLabel, Label());
        EXPECT_TRUE(frame->AutoBackupTimer.IsRunning());
        ASSERT_TRUE(WaitForEnd()) << c.body;
        EXPECT_EQ(RunLabel, Label());
        EXPECT_FALSE(frame->AutoBackupTimer.IsRunning());
        EXPECT_EQ(c.errors, Errors()) << c.body;
    }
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
    // 0 is the lowest priority, 50 normal and 100 the highest (raising needs root, as here).
    const std::pair<int, int> cases[] = {{0, 19}, {25, 9}, {50, 0}, {75, -10}, {100, -20}};
    for (const auto& c : cases) {
        Game("sleep 1000 &\necho $! > child.pid\nwait\n");
        wxRemoveFile(Install() + "/child.pid");
        frame->SpinCtrl2->SetValue(c.first);
        PressRun();
        const long child = ReadPid("child.pid");
        EXPECT_EQ(c.second, platform::NiceOfProcess(frame->GameProcess->GetPid())) << c.first;
        EXPECT_EQ(c.second, platform::NiceOfProcess(child)) << c.first;
        PressRun();
        ASSERT_EQ(RunLabel, Label());
        WaitForEnd();
    }
}

TEST_F(GameControl, KillTakesTheChildrenAndIsQuick) {
    // The game ignores the polite signal and has a child of its own.
    Game("trap '' TERM\nsleep 1000 &\necho $! > child.pid\nwhile true; do sleep 1; done\n");
    frame->CheckBox1->SetValue(true);
    PressRun();
    const long child = ReadPid("child.pid");
    const long game = frame->GameProcess->GetPid();
    ASSERT_TRUE(platform::ProcessIsAlive(child));

    const auto start = std::chrono::steady_clock::now();
    PressRun();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_EQ(RunLabel, Label());
    EXPECT_FALSE(frame->GameRunning);
    EXPECT_FALSE(frame->AutoBackupTimer.IsRunning());
    EXPECT_FALSE(platform::ProcessIsAlive(game));
    EXPECT_FALSE(platform::ProcessIsAlive(child));
    EXPECT_TRUE(Errors().empty());

    // The end event still arrives afterwards and reports the kill's exit code.
    EXPECT_TRUE(PumpUntil([this] { return !Errors().empty(); }, 3000));
    EXPECT_EQ(std::vector<wxString>{"An error as occurred!\nExit code: -9"}, Errors());
    EXPECT_EQ(RunLabel, Label());
}

TEST_F(GameControl, GameThatCannotBeKilledIsReportedAfterTenWaits) {
    Game("while true; do sleep 1; done\n");
    frame->CheckBox1->SetValue(true);
    PressRun();
    const long game = frame->GameProcess->GetPid();
    int checks = 0;
    BrimvaleFrame::ProcessExists = [&checks](long) {
        ++checks;
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    PressRun();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(11, checks);
    EXPECT_GE(took, std::chrono::milliseconds(9900));
    EXPECT_EQ(std::vector<wxString>{"Error killing the GTASA process! Aborting..."}, Errors());
    EXPECT_EQ(KillLabel, Label());
    EXPECT_TRUE(frame->GameRunning);
    EXPECT_FALSE(frame->KillFailed);
    EXPECT_EQ(0, frame->KillWaitCount);
    EXPECT_FALSE(frame->AutoBackupTimer.IsRunning());
    BrimvaleFrame::ProcessExists = DefaultProcessExists;
    ::kill(-game, SIGKILL);
}

TEST_F(GameControl, CleoSavesAreRemovedAtEveryPressOnlyWhenTicked) {
    const wxString cleoSaves = Install() + "/cleo/cleo_saves";
    Game("while true; do sleep 1; done\n");
    for (const bool ticked : {false, true}) {
        testing_files::MakeDirs(cleoSaves + "/deep/deeper");
        testing_files::WriteFile(cleoSaves + "/deep/deeper/cs1.sav", "x");
        frame->CheckBox2->SetValue(ticked);
        PressRun(); // launch
        EXPECT_EQ(!ticked, Exists(cleoSaves));
        EXPECT_TRUE(Exists(Install() + "/cleo"));
        testing_files::MakeDirs(cleoSaves);
        PressRun(); // kill
        EXPECT_EQ(!ticked, Exists(cleoSaves));
        // Nothing but the killed game's exit code is reported.
        EXPECT_TRUE(PumpUntil([this] { return !Errors().empty(); }, 3000));
        EXPECT_EQ(std::vector<wxString>{"An error as occurred!\nExit code: -9"}, Errors());
        Errors().clear();
    }
}

TEST_F(GameControl, WatcherStartsOnlyWithTheBoxTickedAtLaunchWithTheDelayOfThatMoment) {
    Game("while true; do sleep 1; done\n");
    frame->CheckBox1->SetValue(false);
    PressRun();
    EXPECT_FALSE(frame->AutoBackupTimer.IsRunning());
    frame->CheckBox1->SetValue(true); // too late for this game
    Pump(100);
    EXPECT_FALSE(frame->AutoBackupTimer.IsRunning());
    PressRun();
    WaitForEnd();

    frame->SpinCtrl1->SetValue(1234);
    PressRun();
    EXPECT_TRUE(frame->AutoBackupTimer.IsRunning());
    EXPECT_EQ(1234, frame->AutoBackupTimer.GetInterval());
    EXPECT_FALSE(frame->AutoBackupTimer.IsOneShot());
    frame->SpinCtrl1->SetValue(999);
    EXPECT_EQ(1234, frame->AutoBackupTimer.GetInterval());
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
    wxSetEnv("PATH", emptyPath + ":/bin:/usr/bin");
    for (const Case& c : cases) {
        wxRmdir(Exe());
        wxRemoveFile(Exe());
        Errors().clear();
        c.make();
        PressRun();
        EXPECT_EQ(std::vector<wxString>{"Error during game execution!"}, Errors()) << c.what;
        EXPECT_EQ(RunLabel, Label()) << c.what;
        EXPECT_FALSE(frame->GameRunning) << c.what;
        EXPECT_FALSE(frame->AutoBackupTimer.IsRunning()) << c.what;
    }
    wxSetEnv("PATH", oldPath);
}

TEST_F(GameControl, WindowsExecutableIsStartedThroughWine) {
    const wxString bin = Root() / "bin";
    testing_files::MakeDirs(bin);
    WriteScript(bin + "/wine",
                "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > wine-args.txt\n");
    WriteScript(Exe(), std::string("MZ\x90\0", 4) + "PE\0\0");
    wxString oldPath;
    wxGetEnv("PATH", &oldPath);
    wxSetEnv("PATH", bin + ":" + oldPath);
    PressRun();
    ASSERT_TRUE(WaitForEnd());
    wxSetEnv("PATH", oldPath);
    EXPECT_EQ("[" + std::string(Exe().fn_str()) + "]\n", ReadFile(Install() + "/wine-args.txt"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GameControl, LateEndOfAKilledGameDoesNotResetTheNextOne) {
    Game("while true; do sleep 1; done\n");
    PressRun();
    const int current = frame->GameProcess->GetPid();
    wxProcessEvent late(wxID_ANY, current + 100000, -9);
    frame->OnTerminate(late);
    EXPECT_TRUE(frame->GameRunning);
    EXPECT_EQ(KillLabel, Label());
    EXPECT_TRUE(Errors().empty());
}

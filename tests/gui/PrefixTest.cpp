// Games in a Wine or Proton prefix through the real window: started in their prefix, stopped
// with the prefix's wine server, followed when started elsewhere, and their saves backed up out
// of Steam's reach.
#include "tests/GuiFixture.h"

#include "core/platform/ProcessProbe.h"
#include "tests/FakeWorld.h"
#include "tests/TestProcesses.h"

#include <wx/filepicker.h>
#include <wx/utils.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using testing_files::MakeDirs;
using testing_files::ReadFile;
using testing_files::WriteFile;
using testing_files::WriteScript;

namespace {
const char* const RunLabel = "Run GTA San Andreas";
const char* const KillLabel = "Kill GTASA Process";

// A stand-in that writes its arguments, working folder and the variables that matter to a
// file beside itself (whole at once: the test reads it as soon as it is there), then stays up
// until it is killed.
std::string Recorder(const std::string& file) {
    return "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; "
           "echo \"WINEPREFIX=$WINEPREFIX\"; echo \"DATA=$STEAM_COMPAT_DATA_PATH\"; "
           "echo \"CLIENT=$STEAM_COMPAT_CLIENT_INSTALL_PATH\"; } > \"" +
           file + ".part\" && mv \"" + file + ".part\" \"" + file + "\"\nexec sleep 1000\n";
}

// A minimal Wine prefix.
void MakePrefix(const wxString& prefix) {
    MakeDirs(prefix + "/drive_c/users/steamuser/Documents");
    MakeDirs(prefix + "/dosdevices");
    WriteFile(prefix + "/user.reg", "WINE REGISTRY Version 2\n");
    WriteFile(prefix + "/system.reg", "WINE REGISTRY Version 2\n");
    ::symlink("../drive_c", (prefix + "/dosdevices/c:").fn_str());
}
} // namespace

class Prefix : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        WriteSettings("FirstRun=0\n");
        MakeFrame();
    }
    bool WaitForLabel(const char* label) {
        return PumpUntil([&] { return RunButton()->GetLabel() == label; });
    }
    // The install folder `install` is picked, and its game (a script with `body`) started by
    // someone else (a launcher, a terminal) from there.
    // The Steam copy: the game in a second library, its Proton prefix and Proton itself (whose
    // wine server writes how it was called to wineserver.txt) in the first.
    struct SteamCopy {
        wxString root, install, compat, proton;
    };
    SteamCopy MakeSteamCopy() {
        SteamCopy steam;
        steam.root = Home() + "/.local/share/Steam";
        const wxString library = Root() / "library two";
        steam.install = library + "/steamapps/common/GTA San Andreas";
        steam.compat = steam.root + "/steamapps/compatdata/12120";
        steam.proton = steam.root + "/steamapps/common/Proton 8.0";
        MakeDirs(steam.install);
        WriteFile(steam.install + "/gta-sa.exe", std::string("MZ\x90\0", 4));
        MakePrefix(steam.compat + "/pfx");
        MakeDirs(steam.proton + "/files/bin");
        WriteScript(steam.proton + "/proton",
                    Recorder(std::string((Root() / "proton.txt").fn_str())));
        WriteScript(steam.proton + "/files/bin/wineserver",
                    "#!/bin/sh\necho \"$* $WINEPREFIX\" >> \"" +
                        std::string((Root() / "wineserver.txt").fn_str()) + "\"\n");
        WriteFile(steam.root + "/steamapps/libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                      std::string(steam.root.fn_str()) +
                      "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + std::string(library.fn_str()) +
                      "\"\n\t}\n}\n");
        return steam;
    }
    pid_t StartElsewhere(const wxString& install, const std::string& body) {
        MakeDirs(install);
        WriteScript(install + "/gta_sa.exe", "#!/bin/sh\n" + body);
        PickInstallFolder(install);
        const pid_t game = ::fork();
        if (game == 0) {
            ::chdir(install.fn_str());
            ::execl("./gta_sa.exe", "gta_sa.exe", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return game;
    }
};

TEST_F(Prefix, SteamCopyStartsThroughProtonAndStopsWithItsWineServer) {
    const SteamCopy steam = MakeSteamCopy();
    const wxString& root = steam.root;
    const wxString& install = steam.install;
    const wxString& compat = steam.compat;

    PickInstallFolder(install);
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(PumpUntil([this] { return !ReadFile(Root() / "proton.txt").empty(); }));
    const std::string expected = std::string(install.fn_str()) + "\n[run]\n[" +
                                 std::string(install.fn_str()) +
                                 "/gta-sa.exe]\nWINEPREFIX=\nDATA=" + std::string(compat.fn_str()) +
                                 "\nCLIENT=" + std::string(root.fn_str()) + "\n";
    EXPECT_EQ(expected, ReadFile(Root() / "proton.txt"));
    EXPECT_EQ(KillLabel, RunButton()->GetLabel());

    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(WaitForLabel(RunLabel));
    ASSERT_TRUE(PumpUntil([this] { return !ReadFile(Root() / "wineserver.txt").empty(); }));
    EXPECT_EQ("-k " + std::string((compat + "/pfx").fn_str()) + "\n",
              ReadFile(Root() / "wineserver.txt"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Prefix, AWineServerThatCannotBeRunAfterAStopIsToldWithWhy) {
    const SteamCopy steam = MakeSteamCopy();
    PickInstallFolder(steam.install);
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(PumpUntil([this] { return !ReadFile(Root() / "proton.txt").empty(); }));
    // Proton's wine server goes while the game runs (Steam updated Proton meanwhile).
    const wxString server = steam.proton + "/files/bin/wineserver";
    ASSERT_TRUE(wxRemoveFile(server));
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(WaitForLabel(RunLabel));
    ASSERT_TRUE(PumpUntil([this] { return !Errors().empty(); }));
    EXPECT_EQ(std::vector<wxString>{"Can't end the other programs of the game's Wine prefix!\n" +
                                    server + ": " + wxSysErrorMsgStr(ENOENT)},
              Errors());
}

TEST_F(Prefix, GameInsideAWinePrefixStartsWithThatPrefix) {
    const wxString prefix = Home() + "/.wine";
    const wxString install = prefix + "/drive_c/Program Files/Rockstar Games/GTA San Andreas";
    MakePrefix(prefix);
    MakeDirs(install);
    WriteFile(install + "/gta_sa.exe", std::string("MZ\x90\0", 4));
    WriteScript(StandIns() + "/wine", Recorder(std::string((Root() / "wine.txt").fn_str())));
    PickInstallFolder(install);
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(PumpUntil([this] { return !ReadFile(Root() / "wine.txt").empty(); }));
    EXPECT_EQ(std::string(install.fn_str()) + "\n[" + std::string(install.fn_str()) +
                  "/gta_sa.exe]\nWINEPREFIX=" + std::string(prefix.fn_str()) + "\nDATA=\nCLIENT=\n",
              ReadFile(Root() / "wine.txt"));
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(WaitForLabel(RunLabel));
    // The prefix may run the player's other programs: its wine server is left alone. (What
    // the stop started, it started at once: once nothing of it is left, the stand-in would have
    // written its call.)
    ASSERT_TRUE(PumpUntil([] { return testing_processes::LiveDescendants().empty(); }));
    EXPECT_EQ("", ReadFile(StandIns() + "/wineserver.calls"));
}

TEST_F(Prefix, GameStartedElsewhereIsFollowedAndCanBeKilled) {
    EXPECT_EQ(RunLabel, RunButton()->GetLabel());
    // The shell running the script keeps the game's name, with a child of its own.
    const pid_t game = StartElsewhere(Root() / "game", "sleep 1000\n");
    ASSERT_GT(game, 0);
    ASSERT_TRUE(WaitForLabel(KillLabel)) << "the game started elsewhere was not noticed";
    EXPECT_TRUE(frame->IsGameRunning());
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(WaitForLabel(RunLabel));
    int status = 0;
    EXPECT_EQ(game, ::waitpid(game, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Prefix, ClosingLeavesAGameStartedElsewhereRunning) {
    auto probe = std::make_shared<testing_world::FakeProbe>();
    delete frame;
    BrimvaleFrame::Options options;
    options.processes = probe;
    MakeFrame(std::move(options));
    const pid_t game = StartElsewhere(Root() / "game", "sleep 1000\n");
    ASSERT_GT(game, 0);
    ASSERT_TRUE(WaitForLabel(KillLabel));
    // The player only looked at the backups: the game, with its unsaved progress, plays on.
    frame->Close();
    ASSERT_TRUE(PumpUntil([this] { return !exitStatuses.empty(); }));
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    // Closing asked for no kill, and the game is still there.
    EXPECT_EQ(0, probe->kills);
    EXPECT_TRUE(platform::ProcessIsAlive(game));
    EXPECT_TRUE(Errors().empty());
    ::kill(game, SIGKILL);
    ::waitpid(game, nullptr, 0);
}

TEST_F(Prefix, OnlyTheInstallFoldersOwnGameIsFollowed) {
    // Another copy of the game in the same Wine prefix, in another folder, started from there or
    // with the install folder as its working folder: neither is the player's game here.
    const wxString prefix = Root() / "prefix";
    MakePrefix(prefix);
    const wxString install = prefix + "/drive_c/Games/GTA San Andreas";
    const wxString other = prefix + "/drive_c/Games/Another Copy";
    MakeDirs(install);
    MakeDirs(other);
    WriteScript(install + "/gta_sa.exe", "#!/bin/sh\nsleep 1000\n");
    WriteScript(other + "/gta_sa.exe", "#!/bin/sh\nsleep 1000\n");
    PickInstallFolder(install);
    wxSetEnv("WINEPREFIX", prefix);
    std::vector<pid_t> others;
    const std::string exe = std::string(other.fn_str()) + "/gta_sa.exe";
    for (const wxString& workingFolder : {other, install}) {
        const pid_t copy = ::fork();
        if (copy == 0) {
            ::chdir(workingFolder.fn_str());
            ::execl(exe.c_str(), "gta_sa.exe", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        others.push_back(copy);
    }
    wxUnsetEnv("WINEPREFIX");
    // Then the install folder's own game, from its folder: once the window follows it, it has
    // looked at the other copies too (they were there first), and took neither.
    const pid_t own = ::fork();
    if (own == 0) {
        ::chdir(install.fn_str());
        ::execl("./gta_sa.exe", "gta_sa.exe", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(own, 0);
    EXPECT_TRUE(WaitForLabel(KillLabel));
    EXPECT_TRUE(frame->IsGameRunning());
    EXPECT_EQ(own, frame->GamePid());
    ::kill(own, SIGKILL);
    ::waitpid(own, nullptr, 0);
    for (const pid_t copy : others) {
        ::kill(copy, SIGKILL);
        ::waitpid(copy, nullptr, 0);
    }
}

TEST_F(Prefix, GameStartedElsewhereThatEndsGivesTheButtonBack) {
    const pid_t game = StartElsewhere(Root() / "game", "sleep 3\n");
    ASSERT_TRUE(WaitForLabel(KillLabel));
    ::waitpid(game, nullptr, 0);
    EXPECT_TRUE(WaitForLabel(RunLabel));
    EXPECT_FALSE(frame->IsGameRunning());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Prefix, SavesOfAProtonPrefixAreBackedUpOutsideIt) {
    const wxString user = Root() / "library/steamapps/compatdata/12120/pfx/drive_c/users/steamuser/"
                                   "Documents/GTA San Andreas User Files";
    MakeDirs(user + "/Backups/2021-1-1_00-00-00");
    WriteFile(user + "/Backups/2021-1-1_00-00-00/GTASAsf1.b", testing_files::CompleteSave("old"));
    const wxString data = Root() / "data";
    wxSetEnv("XDG_DATA_HOME", data);
    PickUserFolder(user);
    RunStartConfig();
    const wxString outside = data + "/Brimvale/Backups/steam-12120";
    EXPECT_TRUE(wxDirExists(outside));
    // The backup from before is still listed; a new one goes outside the prefix.
    EXPECT_EQ(1, List().Rows());
    WriteFile(user + "/GTASAsf2.b", testing_files::CompleteSave("new"));
    AutoBackupTick();
    EXPECT_EQ(2, List().Rows());
    EXPECT_EQ(1u, testing_files::Entries(outside).size());
    EXPECT_EQ(1u, testing_files::Entries(user + "/Backups").size());
    EXPECT_TRUE(List().Control()->GetMainWindow()->GetToolTipText().Contains(outside));
    // Delete All takes both.
    { wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON5), wxExpectModal<wxMessageDialog>(wxID_OK)); }
    WaitForBackups();
    EXPECT_EQ(0, List().Rows());
    EXPECT_TRUE(testing_files::Entries(outside).empty());
    EXPECT_TRUE(testing_files::Entries(user + "/Backups").empty());
    EXPECT_TRUE(Errors().empty());
}

class PrefixFirstStart : public FrameTest {};

TEST_F(PrefixFirstStart, SteamCopyAndItsProtonUserFilesAreFoundAtTheFirstStart) {
    // The Steam root reached through ~/.steam/steam, the game in a second library, its Proton
    // prefix in the first, with a save in its user-files folder.
    const wxString root = Root() / "steam root";
    const wxString library = Root() / "library two";
    const wxString install = library + "/steamapps/common/Grand Theft Auto San Andreas";
    const wxString user = root +
                          "/steamapps/compatdata/12120/pfx/drive_c/users/steamuser/Documents/"
                          "GTA San Andreas User Files";
    MakeDirs(install);
    WriteFile(install + "/gta-sa.exe", std::string("MZ\x90\0", 4));
    MakePrefix(root + "/steamapps/compatdata/12120/pfx");
    MakeDirs(user);
    WriteFile(user + "/GTASAsf1.b", testing_files::CompleteSave("Grove Street"));
    WriteFile(
        library + "/steamapps/appmanifest_12120.acf",
        "\"AppState\"\n{\n\t\"appid\"\t\t\"12120\"\n\t\"installdir\"\t\t\"Grand Theft Auto San "
        "Andreas\"\n}\n");
    WriteFile(root + "/steamapps/libraryfolders.vdf",
              "\"LibraryFolders\"\n{\n\t\"1\"\t\t\"" + std::string(library.fn_str()) + "\"\n}\n");
    MakeDirs(Home() + "/.steam");
    ASSERT_EQ(0, ::symlink(root.fn_str(), (Home() + "/.steam/steam").fn_str()));

    MakeFrame();
    wxTEST_DIALOG(RunStartConfig(), wxExpectModal<wxMessageDialog>(wxID_OK),
                  wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(install, Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL2)->GetPath());
    EXPECT_EQ(user, Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL1)->GetPath());
    EXPECT_TRUE(DeleteCleoSavesBox()->IsEnabled());
    EXPECT_TRUE(AutoBackupBox()->IsEnabled());
    // The executable looked at is the one there, gta-sa.exe (no known build here).
    EXPECT_EQ(std::vector<wxString>{"Unknown gta_sa.exe file, can't use LargeAddress on it!"},
              Errors());
}

// Fedora Silverblue and Kinoite: /home leads to /var/home. $HOME names the link and Lutris writes
// its paths with it; the first start takes the folders with their links resolved, and the game
// still starts in its Lutris prefix, from Lutris's working folder.
TEST_F(PrefixFirstStart, LutrisGameInAHomeReachedThroughALinkStartsInItsPrefix) {
    const wxString realHome = Root() / "var/home/player";
    MakeDirs(realHome);
    ASSERT_EQ(0, ::rmdir(Home().fn_str()));
    ASSERT_EQ(0, ::symlink(realHome.fn_str(), Home().fn_str()));
    const wxString prefix = Home() + "/Games/gta-sa";
    const wxString game = Home() + "/Games/GTA San Andreas";
    MakePrefix(prefix);
    MakeDirs(prefix + "/drive_c/users/steamuser/Documents/GTA San Andreas User Files");
    MakeDirs(game);
    WriteFile(game + "/gta_sa.exe", std::string("MZ\x90\0", 4));
    MakeDirs(Home() + "/.local/share/lutris/games");
    WriteFile(Home() + "/.local/share/lutris/games/gta-san-andreas-1700000000.yml",
              "game:\n  exe: " + std::string(game.fn_str()) + "/gta_sa.exe\n  prefix: " +
                  std::string(prefix.fn_str()) + "\n  working_dir: " + std::string(game.fn_str()) +
                  "\nname: GTA San Andreas\nrunner: wine\n");
    WriteScript(StandIns() + "/wine", Recorder(std::string((Root() / "wine.txt").fn_str())));

    MakeFrame();
    wxTEST_DIALOG(RunStartConfig(), wxExpectModal<wxMessageDialog>(wxID_OK),
                  wxExpectModal<wxMessageDialog>(wxID_OK));
    const wxString install = realHome + "/Games/GTA San Andreas";
    ASSERT_EQ(install, Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL2)->GetPath());
    EXPECT_EQ(realHome +
                  "/Games/gta-sa/drive_c/users/steamuser/Documents/GTA San Andreas User Files",
              Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL1)->GetPath());

    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(PumpUntil([this] { return !ReadFile(Root() / "wine.txt").empty(); }));
    EXPECT_EQ(std::string(install.fn_str()) + "\n[" + std::string(install.fn_str()) +
                  "/gta_sa.exe]\nWINEPREFIX=" + std::string(prefix.fn_str()) + "\nDATA=\nCLIENT=\n",
              ReadFile(Root() / "wine.txt"));
    EXPECT_EQ(KillLabel, RunButton()->GetLabel());
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(PumpUntil([this] { return RunButton()->GetLabel() == RunLabel; }));
}

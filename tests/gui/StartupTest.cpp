// The one-shot start-up step, the folder rows and closing, on real folders and a real settings
// file in the test's own config folder.
#include "tests/GuiFixture.h"

#include "core/settings/FirstRun.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/filepicker.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include <chrono>
#include <csignal>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::WriteFile;

namespace {
bool SameImage(const wxBitmap& a, const wxBitmap& b) {
    const wxImage x = a.ConvertToImage();
    const wxImage y = b.ConvertToImage();
    return x.GetSize() == y.GetSize() &&
           std::equal(x.GetData(), x.GetData() + x.GetWidth() * x.GetHeight() * 3, y.GetData());
}
bool ShowsMark(wxStaticBitmap* mark, const wxArtID& id) {
    return SameImage(mark->GetBitmap(), wxArtProvider::GetBitmap(id, wxART_OTHER, wxSize(16, 16)));
}
const char* const Greeting =
    "To begin, the program will try to search the game folders,\nverifying the existence of the "
    "most common installation\npaths, if the process fails you can configure them later...";
} // namespace

class Startup : public FrameTest {
protected:
    std::string Settings(const std::string& extra = "") const {
        return "FirstRun=0\nGTAInstallFolder=" + std::string(InstallFolder().fn_str()) +
               "\nGTAUserFolder=" + std::string(UserFolder().fn_str()) + "\n" + extra;
    }
    void RunFirstStart() {
        wxTEST_DIALOG(RunStartConfig(), ExpectMessageBox("Hello!", Greeting),
                      ExpectMessageBox("First steps:", settings::FirstStepsMessage()));
    }
    // The settings as the file holds them after a close.
    wxString Stored(const wxString& key) {
        wxFileConfig file(wxEmptyString, wxEmptyString, SettingsFile(), wxEmptyString,
                          wxCONFIG_USE_LOCAL_FILE);
        file.SetExpandEnvVars(false);
        return file.Read(key, "<absent>");
    }
};

TEST_F(Startup, FirstStartWithNothingInstalledGreetsAndFindsNothing) {
    MakeFrame();
    RunFirstStart();
    EXPECT_TRUE(frame->FirstRunFlag);
    EXPECT_TRUE(ShowsMark(frame->StaticBitmap1, wxART_CROSS_MARK));
    EXPECT_TRUE(ShowsMark(frame->StaticBitmap2, wxART_CROSS_MARK));
    EXPECT_FALSE(frame->CheckBox2->IsEnabled());
    EXPECT_FALSE(frame->SpinCtrl2->IsEnabled());
    EXPECT_FALSE(frame->Grid1->IsEnabled());
    EXPECT_FALSE(frame->CheckBox1->IsEnabled());
    EXPECT_TRUE(frame->LaunchEnv.cwd.empty());
    EXPECT_EQ("Incompatible file!", frame->Button1->GetLabel());
    EXPECT_TRUE(Errors().empty());
    // All eight entries now exist with their defaults; FirstRun stays true until a close.
    EXPECT_EQ("1", Stored("FirstRun"));
    EXPECT_EQ("75", Stored("ProcessPriority"));
    EXPECT_EQ("4000", Stored("AutoBackupDelay"));
    EXPECT_EQ("1", Stored("AutoBackupSaves"));
    EXPECT_EQ("0", Stored("DeleteCLEOSaves"));
    EXPECT_EQ("0", Stored("StayOnTop"));
    EXPECT_EQ("", Stored("GTAInstallFolder"));
    EXPECT_EQ("", Stored("GTAUserFolder"));
    EXPECT_EQ(75, frame->SpinCtrl2->GetValue());
    EXPECT_TRUE(frame->CheckBox1->GetValue());
}

TEST_F(Startup, SecondGreetingSaysWhereTheSettingsReallyAre) {
    const wxString message = settings::FirstStepsMessage();
    EXPECT_EQ("The program settings are saved in the file " + SettingsFile() +
                  ",\nthey are saved when the program is closed.\nTo delete the configuration "
                  "just open the program with\nthe \"--uninstall\" argument (without quotes...) ",
              message);
}

TEST_F(Startup, FirstStartFindsTheUserFilesUnderTheProfileFolder) {
    const wxString profile = Root() / "profile";
    const wxString found = profile + "/Documents/GTA San Andreas User Files";
    testing_files::MakeDirs(found);
    testing_files::MakeDirs(UserFolder());
    // A stored folder is replaced by the one found.
    WriteSettings("GTAUserFolder=" + std::string(UserFolder().fn_str()) + "\n");
    wxSetEnv("USERPROFILE", profile);
    MakeFrame();
    RunFirstStart();
    wxUnsetEnv("USERPROFILE");
    EXPECT_EQ(profile, frame->UserProfileDir);
    EXPECT_EQ(found, frame->DirPickerCtrl1->GetPath());
    EXPECT_EQ(found, frame->TextCtrl2->GetValue());
    EXPECT_TRUE(ShowsMark(frame->StaticBitmap2, wxART_TICK_MARK));
    EXPECT_TRUE(Exists(found + "/Backups"));
    EXPECT_TRUE(frame->Grid1->IsEnabled());
}

TEST_F(Startup, StoredFoldersAreTakenAndPrepared) {
    testing_files::MakeDirs(UserFolder());
    testing_files::MakeDirs(InstallFolder());
    WriteFile(InstallFolder() + "/gta_sa.exe", "not a known build");
    WriteFile(UserFolder() + "/GTASAsf1.b", "one");
    WriteFile(UserFolder() + "/GTASAsf3.b", "three");
    WriteSettings(Settings("ProcessPriority=20\nAutoBackupDelay=250\nDeleteCLEOSaves=1\n"
                           "AutoBackupSaves=0\n"));
    MakeFrame();
    RunStartConfig(); // no greeting
    EXPECT_FALSE(frame->FirstRunFlag);
    EXPECT_EQ(InstallFolder(), frame->DirPickerCtrl2->GetPath());
    EXPECT_EQ(InstallFolder(), frame->TextCtrl1->GetValue());
    EXPECT_EQ(UserFolder(), frame->TextCtrl2->GetValue());
    EXPECT_TRUE(ShowsMark(frame->StaticBitmap1, wxART_TICK_MARK));
    EXPECT_TRUE(ShowsMark(frame->StaticBitmap2, wxART_TICK_MARK));
    EXPECT_TRUE(Exists(UserFolder() + "/Backups"));
    EXPECT_EQ(0, frame->Grid1->GetNumberRows());
    EXPECT_EQ(InstallFolder(), frame->LaunchEnv.cwd);
    EXPECT_EQ(20, frame->SpinCtrl2->GetValue());
    EXPECT_EQ(250, frame->SpinCtrl1->GetValue());
    EXPECT_TRUE(frame->CheckBox2->GetValue());
    EXPECT_FALSE(frame->CheckBox1->GetValue());
    // The executable was looked at (and not recognised).
    EXPECT_EQ(std::vector<wxString>{"Unknown gta_sa.exe file, can't use LargeAddress on it!"},
              Errors());
    // Only the slots that exist have a time.
    for (int slot = 1; slot <= 8; ++slot)
        EXPECT_EQ(slot == 1 || slot == 3, frame->SaveSlotTimes[slot - 1].IsValid()) << slot;
}

TEST_F(Startup, InstallFolderWithoutTheGameSkipsTheIdentification) {
    testing_files::MakeDirs(UserFolder() + "/Backups/2021-1-1_00-00-00");
    testing_files::MakeDirs(InstallFolder());
    WriteSettings(Settings());
    MakeFrame();
    RunStartConfig();
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(frame->CheckBox2->IsEnabled());
    EXPECT_EQ(1, frame->Grid1->GetNumberRows());
}

TEST_F(Startup, StayOnTopIsAppliedAndToggledOffIsStoredAtClose) {
    WriteSettings("FirstRun=0\nStayOnTop=1\n");
    MakeFrame();
    RunStartConfig();
    EXPECT_TRUE(frame->StayOnTopFlag);
    EXPECT_EQ(BrimvaleFrame::OnTopStyle, frame->GetWindowStyleFlag());
    wxMouseEvent release(wxEVT_RIGHT_UP);
    frame->OnTitleRightUp(release);
    EXPECT_FALSE(frame->StayOnTopFlag);
    frame->Close();
    EXPECT_EQ("0", Stored("StayOnTop"));
}

TEST_F(Startup, VanishedFolderIsDroppedAndStoredEmptyAtClose) {
    WriteSettings(Settings());
    MakeFrame();
    RunStartConfig();
    EXPECT_TRUE(frame->DirPickerCtrl2->GetPath().empty());
    EXPECT_TRUE(ShowsMark(frame->StaticBitmap1, wxART_CROSS_MARK));
    frame->Close();
    EXPECT_EQ("", Stored("GTAInstallFolder"));
    EXPECT_EQ("", Stored("GTAUserFolder"));
}

TEST_F(Startup, PickedFolderIsShownAndKeptExactlyAcrossAClose) {
    // A folder whose name the settings file would otherwise read back as another path.
    const wxString odd = Root() / "games $HOME ${USER} %PATH% a\\$b";
    testing_files::MakeDirs(odd);
    WriteSettings("FirstRun=0\n");
    MakeFrame();
    RunStartConfig();
    ASSERT_FALSE(frame->CheckBox2->IsEnabled());
    PickInstallFolder(odd);
    EXPECT_EQ(odd, frame->TextCtrl1->GetValue());
    EXPECT_TRUE(ShowsMark(frame->StaticBitmap1, wxART_TICK_MARK));
    EXPECT_FALSE(frame->CheckBox2->IsEnabled()); // settled at start-up
    EXPECT_TRUE(frame->LaunchEnv.cwd.empty());

    PickUserFolder(Root() / "vanished");
    EXPECT_EQ("Select a directory...", frame->TextCtrl2->GetValue());
    EXPECT_TRUE(frame->DirPickerCtrl1->GetPath().empty());
    EXPECT_TRUE(ShowsMark(frame->StaticBitmap2, wxART_CROSS_MARK));

    frame->Close();
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    delete frame;
    frame = nullptr;
    MakeFrame();
    RunStartConfig();
    EXPECT_EQ(odd, frame->DirPickerCtrl2->GetPath());
}

TEST_F(Startup, CloseSavesEverySettingFirstAndEnds) {
    WriteSettings("FirstRun=1\n");
    MakeFrame();
    RunFirstStart();
    frame->CheckBox2->SetValue(true);
    frame->CheckBox1->SetValue(false);
    frame->SpinCtrl1->SetValue(777);
    frame->SpinCtrl2->SetValue(33);
    Click(BrimvaleFrame::ID_BITMAPBUTTON1); // the quit button takes the close path
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    EXPECT_EQ("0", Stored("FirstRun"));
    EXPECT_EQ("1", Stored("DeleteCLEOSaves"));
    EXPECT_EQ("0", Stored("AutoBackupSaves"));
    EXPECT_EQ("777", Stored("AutoBackupDelay"));
    EXPECT_EQ("33", Stored("ProcessPriority"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Startup, CloseStopsTheGameItStartedWithItsChildren) {
    testing_files::MakeDirs(InstallFolder());
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe",
                               "#!/bin/sh\nsleep 1000 &\necho $! > child.pid\nwait\n");
    WriteSettings(Settings());
    MakeFrame();
    RunStartConfig();
    frame->CheckBox1->SetValue(true);
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(frame->GameRunning);
    ASSERT_TRUE(
        PumpUntil([this] { return !ReadFile(InstallFolder() + "/child.pid").empty(); }, 3000));
    const long child = std::atol(ReadFile(InstallFolder() + "/child.pid").c_str());
    const long game = frame->GameProcess->GetPid();

    const auto start = std::chrono::steady_clock::now();
    frame->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    EXPECT_FALSE(BrimvaleFrame::ProcessExists(game));
    EXPECT_FALSE(BrimvaleFrame::ProcessExists(child));
    EXPECT_FALSE(frame->AutoBackupTimer.IsRunning());
    EXPECT_EQ("0", Stored("FirstRun"));
}

TEST_F(Startup, CloseAfterTheGameEndedKillsNothing) {
    testing_files::MakeDirs(InstallFolder());
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe", "#!/bin/sh\nexit 0\n");
    WriteSettings(Settings());
    MakeFrame();
    RunStartConfig();
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(PumpUntil([this] { return !frame->GameRunning; }, 3000));
    int asked = 0;
    BrimvaleFrame::ProcessExists = [&asked](long) {
        ++asked;
        return true;
    };
    frame->Close();
    EXPECT_EQ(0, asked);
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
}

TEST_F(Startup, CloseWithAGameThatWillNotDieReportsAndStillEnds) {
    testing_files::MakeDirs(InstallFolder());
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe", "#!/bin/sh\nsleep 1000\n");
    WriteSettings(Settings());
    MakeFrame();
    RunStartConfig();
    Click(BrimvaleFrame::ID_BUTTON2);
    const long game = frame->GameProcess->GetPid();
    Errors().clear();
    int asked = 0;
    BrimvaleFrame::ProcessExists = [&asked](long) {
        ++asked;
        return true;
    };
    frame->Close();
    EXPECT_EQ(1 + 11, asked); // whether it runs, then at most eleven checks around ten waits
    EXPECT_EQ(std::vector<wxString>{"Error Killing the GTASA Process! Aborting..."}, Errors());
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    EXPECT_EQ("0", Stored("FirstRun"));
    ::kill(-game, SIGKILL);
}

// The one-shot start-up step, the folder rows and closing, on real folders and a real settings
// file in the test's own config folder.
#include "tests/GuiFixture.h"

#include "core/platform/ProcessProbe.h"

#include "core/settings/FirstRun.h"
#include "gui/MarkPictures.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::WriteFile;

namespace {
// Compares the pixel sizes first, so that std::equal runs only when both buffers are equally long.
// GetData holds three bytes a pixel (red, green, blue), so a 16 by 16 picture is compared over 16
// * 16 * 3 = 768 bytes.
bool SameImage(const wxBitmap& a, const wxBitmap& b) {
    const wxImage x = a.ConvertToImage();
    const wxImage y = b.ConvertToImage();
    return x.GetSize() == y.GetSize() &&
           std::equal(x.GetData(), x.GetData() + x.GetWidth() * x.GetHeight() * 3, y.GetData());
}
// `mark` shows `picture` (TickMark, CrossMark) as large as the text beside it.
bool ShowsMark(wxStaticBitmap* mark, wxBitmapBundle (*picture)(int side)) {
    // The expected picture is drawn from its bundle at the pixel size already on display. The
    // sizes then agree whatever the display's scale, and the colours decide.
    const wxBitmap shown = mark->GetBitmap();
    return SameImage(shown, picture(TextPictureSide(mark)).GetBitmap(shown.GetSize()));
}
const char* const Greeting =
    "To begin, the program will try to search the game folders,\nverifying the existence of the "
    "most common installation\npaths, if the process fails you can configure them later...";
} // namespace

// Each test lays out its folders and settings file before MakeFrame, then runs the start-up step
// itself through RunStartConfig or RunFirstStart. What the window kept is read back from the file
// with Stored, not from the window.
class Startup : public FrameTest {
protected:
    std::string Settings(const std::string& extra = "") const {
        // FirstRun=0 keeps the greeting away. Both folders are named whether or not they exist, so
        // a test makes the ones it wants found. `extra` follows a line break and must hold whole
        // "key=value" lines, each ended by its own "\n".
        return "FirstRun=0\nGTAInstallFolder=" + std::string(InstallFolder().fn_str()) +
               "\nGTAUserFolder=" + std::string(UserFolder().fn_str()) + "\n" + extra;
    }
    // For settings where FirstRun is 1 or absent. The two boxes must come in this order; a missing
    // box or a further one fails the test.
    void RunFirstStart() {
        wxTEST_DIALOG(RunStartConfig(), ExpectMessageBox("Hello!", Greeting),
                      ExpectMessageBox("First steps:", settings::FirstStepsMessage()));
    }
    // The settings as the file holds them after a close.
    wxString Stored(const wxString& key) {
        // Opened anew on each call, so the answer comes from the disk and not from values a window
        // still holds in memory.
        wxFileConfig file(wxEmptyString, wxEmptyString, SettingsFile(), wxEmptyString,
                          wxCONFIG_USE_LOCAL_FILE);
        // Without this a stored "$HOME" would be read back as the variable's value, and the check
        // of odd folder names would compare the wrong text.
        file.SetExpandEnvVars(false);
        // The default tells a missing key from one stored empty: a test that expects "" also
        // proves that the key was written.
        return file.Read(key, "<absent>");
    }
};

// No settings file and no folders are laid out here, so everything checked comes from the
// program's defaults.
TEST_F(Startup, FirstStartWithNothingInstalledGreetsAndFindsNothing) {
    MakeFrame();
    RunFirstStart();
    EXPECT_TRUE(ShowsMark(Find<wxStaticBitmap>(BrimvaleFrame::ID_STATICBITMAP1), CrossMark));
    EXPECT_TRUE(ShowsMark(Find<wxStaticBitmap>(BrimvaleFrame::ID_STATICBITMAP2), CrossMark));
    EXPECT_FALSE(DeleteCleoSavesBox()->IsEnabled());
    EXPECT_FALSE(PriorityInput()->IsEnabled());
    EXPECT_FALSE(List().Control()->IsEnabled());
    EXPECT_FALSE(AutoBackupBox()->IsEnabled());
    EXPECT_EQ("Incompatible file!", LargeAddressButton()->GetLabel());
    EXPECT_TRUE(Errors().empty());
    // All eight entries now exist with their defaults; FirstRun stays true until a close.
    EXPECT_EQ("1", Stored("FirstRun"));
    // Read while the window is still open: the start-up step has itself written the defaults,
    // without waiting for a close.
    EXPECT_EQ("75", Stored("ProcessPriority"));
    EXPECT_EQ("4000", Stored("AutoBackupDelay"));
    EXPECT_EQ("1", Stored("AutoBackupSaves"));
    EXPECT_EQ("0", Stored("DeleteCLEOSaves"));
    EXPECT_EQ("0", Stored("StayOnTop"));
    EXPECT_EQ("", Stored("GTAInstallFolder"));
    EXPECT_EQ("", Stored("GTAUserFolder"));
    // The controls show the defaults even though they are disabled for want of a folder.
    EXPECT_EQ(75, PriorityInput()->GetValue());
    EXPECT_TRUE(AutoBackupBox()->GetValue());
}

// Needs no window: the message is built from the settings file's real path, which in a test lies
// in the test's own config folder.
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
    // The stored folder exists as well, so it is replaced because the search found another one,
    // not because it had vanished.
    testing_files::MakeDirs(UserFolder());
    // A stored folder is replaced by the one found.
    WriteSettings("GTAUserFolder=" + std::string(UserFolder().fn_str()) + "\n");
    // Set before the start-up step, which searches under it, and unset right after: the
    // environment belongs to the whole process and would reach the tests that follow.
    wxSetEnv("USERPROFILE", profile);
    MakeFrame();
    RunFirstStart();
    wxUnsetEnv("USERPROFILE");
    EXPECT_EQ(found, Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL1)->GetPath());
    EXPECT_EQ(found, Find<wxTextCtrl>(BrimvaleFrame::ID_TEXTCTRL2)->GetValue());
    EXPECT_TRUE(ShowsMark(Find<wxStaticBitmap>(BrimvaleFrame::ID_STATICBITMAP2), TickMark));
    // The test made only the folder above this one; the start-up step added Backups.
    EXPECT_TRUE(Exists(found + "/Backups"));
    EXPECT_TRUE(List().Control()->IsEnabled());
}

// Covers a later start: folders and values come from the file, and saves already in the slots
// count as seen.
TEST_F(Startup, StoredFoldersAreTakenAndPrepared) {
    testing_files::MakeDirs(UserFolder());
    testing_files::MakeDirs(InstallFolder());
    WriteFile(InstallFolder() + "/gta_sa.exe", "not a known build");
    WriteFile(UserFolder() + "/GTASAsf1.b", "one");
    WriteFile(UserFolder() + "/GTASAsf3.b", "three");
    // Each value differs from its default (75, 4000, 0 and 1), so a setting that was not read
    // would show.
    WriteSettings(Settings("ProcessPriority=20\nAutoBackupDelay=250\nDeleteCLEOSaves=1\n"
                           "AutoBackupSaves=0\n"));
    MakeFrame();
    RunStartConfig(); // no greeting
    EXPECT_EQ(InstallFolder(), Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL2)->GetPath());
    EXPECT_EQ(InstallFolder(), Find<wxTextCtrl>(BrimvaleFrame::ID_TEXTCTRL1)->GetValue());
    EXPECT_EQ(UserFolder(), Find<wxTextCtrl>(BrimvaleFrame::ID_TEXTCTRL2)->GetValue());
    EXPECT_TRUE(ShowsMark(Find<wxStaticBitmap>(BrimvaleFrame::ID_STATICBITMAP1), TickMark));
    EXPECT_TRUE(ShowsMark(Find<wxStaticBitmap>(BrimvaleFrame::ID_STATICBITMAP2), TickMark));
    EXPECT_TRUE(Exists(UserFolder() + "/Backups"));
    // The list counts backups, not saves: two slots are filled, but the Backups folder has just
    // been made and is empty.
    EXPECT_EQ(0, List().Rows());
    EXPECT_EQ(20, PriorityInput()->GetValue());
    EXPECT_EQ(250, BackupDelayInput()->GetValue());
    EXPECT_TRUE(DeleteCleoSavesBox()->GetValue());
    EXPECT_FALSE(AutoBackupBox()->GetValue());
    // The executable was looked at (and not recognised).
    EXPECT_EQ(std::vector<wxString>{"Unknown gta_sa.exe file, can't use LargeAddress on it!"},
              Errors());
    // The saves that were there are taken as seen: only a new one is backed up.
    Errors().clear();
    // The check is driven by hand, so it runs although the automatic backup box is off. Slots 1
    // and 3 were there at start and must give nothing.
    AutoBackupTick();
    EXPECT_TRUE(testing_files::Entries(UserFolder() + "/Backups").empty());
    WriteFile(UserFolder() + "/GTASAsf2.b", testing_files::CompleteSave("two"));
    AutoBackupTick();
    // One entry, for slot 2 alone; had slots 1 and 3 been taken as new, the tick before would
    // already have left something here.
    EXPECT_EQ(1u, testing_files::Entries(UserFolder() + "/Backups").size());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Startup, InstallFolderWithoutTheGameSkipsTheIdentification) {
    // A folder named by its time stamp is enough for a row in the list, even with no save inside.
    testing_files::MakeDirs(UserFolder() + "/Backups/2021-1-1_00-00-00");
    testing_files::MakeDirs(InstallFolder());
    WriteSettings(Settings());
    MakeFrame();
    RunStartConfig();
    EXPECT_TRUE(Errors().empty());
    // These controls depend on the folder being there, not on the executable inside it.
    EXPECT_TRUE(DeleteCleoSavesBox()->IsEnabled());
    EXPECT_EQ(1, List().Rows());
}

TEST_F(Startup, StayOnTopIsAppliedAndToggledOffIsStoredAtClose) {
    WriteSettings("FirstRun=0\nStayOnTop=1\n");
    MakeFrame();
    RunStartConfig();
    EXPECT_TRUE(StaysOnTop());
    // Compares the whole style, not one flag, so a style bit gained or lost on the way also fails.
    EXPECT_EQ(TitleBar::OnTopStyle, frame->GetWindowStyleFlag());
    // A right-button release on the title bar turns staying on top off. The event goes straight to
    // the handler, with no real mouse needed.
    wxMouseEvent release(wxEVT_RIGHT_UP);
    release.SetEventObject(Title());
    Title()->GetEventHandler()->ProcessEvent(release);
    EXPECT_FALSE(StaysOnTop());
    frame->Close();
    // The file said 1 at start, so the 0 can only have been written after the toggle.
    EXPECT_EQ("0", Stored("StayOnTop"));
}

TEST_F(Startup, VanishedFolderIsDroppedAndStoredEmptyAtClose) {
    // Names two folders that this test never makes.
    WriteSettings(Settings());
    MakeFrame();
    RunStartConfig();
    EXPECT_TRUE(Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL2)->GetPath().empty());
    EXPECT_TRUE(ShowsMark(Find<wxStaticBitmap>(BrimvaleFrame::ID_STATICBITMAP1), CrossMark));
    frame->Close();
    // The key stays in the file with an empty value; the old path is not kept for a later start.
    EXPECT_EQ("", Stored("GTAInstallFolder"));
    EXPECT_EQ("", Stored("GTAUserFolder"));
}

TEST_F(Startup, PickedFolderIsShownAndKeptExactlyAcrossAClose) {
    // A folder whose name the settings file would otherwise read back as another path.
    const wxString odd = Root() / "games $HOME ${USER} %PATH% a\\$b";
    // The name mixes spaces, a backslash and three ways of writing a variable, so it survives only
    // if it is escaped on writing and not expanded on reading.
    testing_files::MakeDirs(odd);
    WriteSettings("FirstRun=0\n");
    MakeFrame();
    RunStartConfig();
    // Checked before the pick, so that the enabled state found afterwards is known to come from
    // it.
    ASSERT_FALSE(DeleteCleoSavesBox()->IsEnabled());
    PickInstallFolder(odd);
    EXPECT_EQ(odd, Find<wxTextCtrl>(BrimvaleFrame::ID_TEXTCTRL1)->GetValue());
    EXPECT_TRUE(ShowsMark(Find<wxStaticBitmap>(BrimvaleFrame::ID_STATICBITMAP1), TickMark));
    EXPECT_TRUE(DeleteCleoSavesBox()->IsEnabled()); // the folder's controls follow it

    // A folder that is not there is refused: the picker is emptied and the field goes back to its
    // prompt instead of showing the bad path.
    PickUserFolder(Root() / "vanished");
    EXPECT_EQ("Select a directory...", Find<wxTextCtrl>(BrimvaleFrame::ID_TEXTCTRL2)->GetValue());
    EXPECT_TRUE(Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL1)->GetPath().empty());
    EXPECT_TRUE(ShowsMark(Find<wxStaticBitmap>(BrimvaleFrame::ID_STATICBITMAP2), CrossMark));

    frame->Close();
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    // The closed window still exists here, since the test's exit hook only records the status. It
    // is replaced by a second one, which knows the folder from the settings file alone.
    delete frame;
    frame = nullptr;
    MakeFrame();
    RunStartConfig();
    EXPECT_EQ(odd, Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL2)->GetPath());
}

TEST_F(Startup, CloseSavesEverySettingFirstAndEnds) {
    WriteSettings("FirstRun=1\n");
    MakeFrame();
    RunFirstStart();
    // All four values are moved off their defaults, so each one found in the file must have come
    // from the controls at close.
    DeleteCleoSavesBox()->SetValue(true);
    AutoBackupBox()->SetValue(false);
    BackupDelayInput()->SetValue(777);
    PriorityInput()->SetValue(33);
    Click(BrimvaleFrame::ID_BITMAPBUTTON1); // the quit button takes the close path
    // One entry, not just a zero: the program was asked to end exactly once.
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    EXPECT_EQ("0", Stored("FirstRun"));
    EXPECT_EQ("1", Stored("DeleteCLEOSaves"));
    EXPECT_EQ("0", Stored("AutoBackupSaves"));
    EXPECT_EQ("777", Stored("AutoBackupDelay"));
    EXPECT_EQ("33", Stored("ProcessPriority"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Startup, SettingsThatCannotBeSavedAtCloseAreToldAndTheProgramStillEnds) {
    WriteSettings(Settings());
    MakeFrame();
    RunStartConfig();
    PriorityInput()->SetValue(33);
    const wxString folder = wxFileName(SettingsFile()).GetPath();
    // An immutable folder lets no file in it be made, renamed or removed, even by root, so the
    // save at close fails with EPERM.
    ASSERT_ROOT_STEP(testing_files::SetImmutable(folder),
                     "making the settings folder unchangeable");
    Click(BrimvaleFrame::ID_BITMAPBUTTON1);
    // Lifted as soon as the close is done; a folder left immutable could not be cleared away after
    // the test.
    ASSERT_TRUE(testing_files::SetImmutable(folder, false));
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    EXPECT_EQ(std::vector<wxString>{"Can't save the settings!\n" + wxSysErrorMsgStr(EPERM)},
              Errors());
    // The start-up step had written the default 75 while the folder could still be changed. The 33
    // set later is lost, and the older file stays whole.
    EXPECT_EQ("75", Stored("ProcessPriority"));
}

TEST_F(Startup, ARestoreCutShortThatCannotBeFinishedIsToldAtStart) {
    // A restore by a process that is gone had put its copy in the slot; the .bak from before,
    // still aside, may not be cleared away.
    const pid_t gone = ::fork();
    // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
    // buffers it shares with the test program.
    if (gone == 0)
        ::_exit(0);
    // Waiting reaps the child. Until then it would remain as a zombie, and its process id would
    // still look alive.
    ASSERT_EQ(gone, ::waitpid(gone, nullptr, 0));
    testing_files::MakeDirs(UserFolder());
    WriteFile(UserFolder() + "/GTASAsf3.b", "restored");
    // The name carries the id of the process that made it: for a child 4242 it is
    // ".GTASAsf3.bak.old-4242-1". That the id is dead marks the restore as cut short rather than
    // under way.
    const wxString aside = UserFolder() + wxString::Format("/.GTASAsf3.bak.old-%ld-1", long(gone));
    WriteFile(aside, "the .bak from before");
    ASSERT_ROOT_STEP(testing_files::SetImmutable(aside),
                     "making a restore's temporary unchangeable");
    WriteSettings(Settings());
    MakeFrame();
    RunStartConfig();
    ASSERT_TRUE(testing_files::SetImmutable(aside, false));
    EXPECT_EQ(std::vector<wxString>{"A restore that was cut short could not be finished or "
                                    "undone!\n" +
                                    wxSysErrorMsgStr(EPERM)},
              Errors());
    EXPECT_EQ("the .bak from before", ReadFile(aside));
}

// Uses a real process and a real child, to show that the whole group is gone by the time the
// program ends.
TEST_F(Startup, CloseStopsTheGameItStartedWithItsChildren) {
    testing_files::MakeDirs(InstallFolder());
    // The script starts a sleep in the background, writes that child's id to child.pid and waits.
    // The relative name lands in the install folder because the game is started there.
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe",
                               "#!/bin/sh\nsleep 1000 &\necho $! > child.pid\nwait\n");
    WriteSettings(Settings());
    // The window's clock stands still: a close that waited for some time to pass (the kill's
    // deadline) would never end.
    BrimvaleFrame::Options options;
    options.clock = std::make_shared<testing_world::FakeClock>();
    MakeFrame(std::move(options));
    RunStartConfig();
    AutoBackupBox()->SetValue(true);
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(frame->IsGameRunning());
    // Waits for content, not just for the file: the shell creates child.pid empty before echo
    // writes to it.
    ASSERT_TRUE(PumpUntil([this] { return !ReadFile(InstallFolder() + "/child.pid").empty(); }));
    const long child = std::atol(ReadFile(InstallFolder() + "/child.pid").c_str());
    const long game = frame->GamePid();

    // The player is asked first and lets the game end.
    wxTEST_DIALOG(frame->Close(), ExpectCloseQuestion(wxID_YES));
    // Close returns before the game is gone; the end arrives through later events, so the event
    // loop has to be pumped.
    ASSERT_TRUE(PumpUntil([this] { return !exitStatuses.empty(); }));
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
    // The game leads its own process group, so the same number asks about both the process and
    // whatever it left behind in the group.
    EXPECT_FALSE(platform::ProcessIsAlive(game) || platform::GroupIsAlive(game));
    EXPECT_FALSE(platform::ProcessIsAlive(child));
    EXPECT_FALSE(frame->IsAutoBackupRunning());
    EXPECT_EQ("0", Stored("FirstRun"));
}

TEST_F(Startup, CloseAfterTheGameEndedKillsNothing) {
    testing_files::MakeDirs(InstallFolder());
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe", "#!/bin/sh\nexit 0\n");
    WriteSettings(Settings());
    auto probe = std::make_shared<testing_world::FakeProbe>();
    BrimvaleFrame::Options options;
    options.processes = probe;
    MakeFrame(options);
    RunStartConfig();
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(PumpUntil([this] { return !frame->IsGameRunning(); }));
    // The probe was also asked while the game ran. Zeroing the count here leaves only what the
    // close does.
    probe->checks = 0;
    // No dialog is expected: with the game already over, the player is not asked.
    frame->Close();
    EXPECT_EQ(0, probe->checks);
    EXPECT_EQ(0, probe->kills);
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
}

TEST_F(Startup, CloseWithAGameThatWillNotDieReportsAndStillEnds) {
    testing_files::MakeDirs(InstallFolder());
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe", "#!/bin/sh\nsleep 1000\n");
    WriteSettings(Settings());
    auto probe = std::make_shared<testing_world::FakeProbe>();
    auto clock = std::make_shared<testing_world::FakeClock>();
    BrimvaleFrame::Options options;
    options.processes = probe;
    options.clock = clock;
    MakeFrame(options);
    RunStartConfig();
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(frame->IsGameRunning());
    Errors().clear();
    // Replaced only once the game has started, so the start itself is not disturbed. From here
    // each kill fails and the game always seems to run.
    probe->kill = [](long) { return platform::Result::Failure(wxString()); };
    probe->isRunning = [](long) { return true; };
    wxTEST_DIALOG(frame->Close(), ExpectCloseQuestion(wxID_YES));
    // The settings are written at once; the end waits for the game, the window still answering.
    EXPECT_EQ("0", Stored("FirstRun"));
    // The deadline is 10 seconds on the fake clock: 9000 ms stays short of it, and the 1000 ms
    // added below reaches it exactly.
    clock->Advance(9000);
    // Looks at the game before the deadline find it still there: the window stays.
    const int looks = probe->checks;
    // Two more looks show that the window goes on polling after the clock moved, and has not
    // stopped at the first answer.
    ASSERT_TRUE(PumpUntil([&] { return probe->checks >= looks + 2; }));
    EXPECT_TRUE(exitStatuses.empty());
    frame->Close(); // a second request changes nothing, and asks nothing
    clock->Advance(1000);
    ASSERT_TRUE(PumpUntil([this] { return !exitStatuses.empty(); }));
    // One message, given at the deadline; the failed kill adds none of its own.
    EXPECT_EQ(std::vector<wxString>{"Error Killing the GTASA Process! Aborting...\nIt was still "
                                    "running 10 seconds after it was asked to end."},
              Errors());
    EXPECT_EQ(std::vector<int>{0}, exitStatuses);
}

// Runs the same steps over both folder rows, checking after the last that the other row's controls
// did not move.
TEST_F(Startup, ControlsFollowTheirFolderAsItIsPickedOrRefused) {
    WriteSettings("FirstRun=0\n");
    MakeFrame();
    RunStartConfig();
    testing_files::MakeDirs(InstallFolder());
    testing_files::MakeDirs(UserFolder());
    struct Row {
        const char* what;
        std::function<void(const wxString&)> pick;
        wxString folder;
        std::vector<wxWindow*> controls; // those that need the row's folder
        std::vector<wxWindow*> others;   // those that need the other row's
    };
    const std::vector<wxWindow*> installs = {DeleteCleoSavesBox(), PriorityInput()};
    const std::vector<wxWindow*> users = {List().Control(), AutoBackupBox()};
    const Row rows[] = {
        {"the install folder", [this](const wxString& path) { PickInstallFolder(path); },
         InstallFolder(), installs, users},
        {"the user-files folder", [this](const wxString& path) { PickUserFolder(path); },
         UserFolder(), users, installs},
    };
    // The states come in the order of the list, so one comparison covers a row's two controls.
    auto enabled = [](const std::vector<wxWindow*>& controls) {
        std::vector<bool> states;
        for (wxWindow* control : controls)
            states.push_back(control->IsEnabled());
        return states;
    };
    const std::vector<bool> off = {false, false}, on = {true, true};
    EXPECT_EQ(off, enabled(installs));
    EXPECT_EQ(off, enabled(users));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The first row ends with its folder in place, so the second starts with the others at
        // {true, true}. Both states are thus shown to be left alone.
        const std::vector<bool> othersBefore = enabled(row.others);
        row.pick(Root() / "missing");
        EXPECT_EQ(off, enabled(row.controls)) << "a folder that is not there";
        row.pick(row.folder);
        EXPECT_EQ(on, enabled(row.controls)) << "the folder picked is there";
        // A folder picked next that is not there is refused, and its controls with it.
        row.pick(Root() / "missing");
        EXPECT_EQ(off, enabled(row.controls)) << "the folder was refused";
        row.pick(row.folder);
        EXPECT_EQ(on, enabled(row.controls));
        EXPECT_EQ(othersBefore, enabled(row.others)) << "the other row's controls changed";
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Startup, ABackupsFolderThatCannotBeMadeIsToldAtStartAndWhenAFolderIsPicked) {
    // At start: a file where the stored user-files folder's backups folder belongs.
    testing_files::MakeDirs(UserFolder());
    // A plain file already has the name, so making the folder fails with EEXIST.
    WriteFile(UserFolder() + "/Backups", "not a folder");
    WriteSettings(Settings());
    MakeFrame();
    RunStartConfig();
    EXPECT_EQ(std::vector<wxString>{"Can't make the backups folder " + UserFolder() +
                                    "/Backups!\n" + wxSysErrorMsgStr(EEXIST)},
              Errors());
    EXPECT_EQ(0, List().Rows());
    // The file in the way is neither replaced nor emptied.
    EXPECT_EQ("not a folder", ReadFile(UserFolder() + "/Backups"));

    // Picked: the same for another folder.
    Errors().clear();
    const wxString other = Root() / "other";
    testing_files::MakeDirs(other);
    WriteFile(other + "/Backups", "not a folder");
    PickUserFolder(other);
    EXPECT_EQ(std::vector<wxString>{"Can't make the backups folder " + other + "/Backups!\n" +
                                    wxSysErrorMsgStr(EEXIST)},
              Errors());

    // A folder that may not be changed, as root.
    Errors().clear();
    const wxString locked = Root() / "locked";
    testing_files::MakeDirs(locked);
    // Here nothing is in the way, but an immutable folder takes no new entry, so the reason told
    // is EPERM instead of EEXIST.
    ASSERT_ROOT_STEP(testing_files::SetImmutable(locked),
                     "making a user-files folder unchangeable");
    PickUserFolder(locked);
    ASSERT_TRUE(testing_files::SetImmutable(locked, false));
    EXPECT_EQ(std::vector<wxString>{"Can't make the backups folder " + locked + "/Backups!\n" +
                                    wxSysErrorMsgStr(EPERM)},
              Errors());
    EXPECT_FALSE(Exists(locked + "/Backups"));
}

TEST_F(Startup, FirstStartTellsTheLauncherFilesItCouldNotReadWhenItFoundNoGame) {
    const wxString games = Home() + "/.local/share/lutris/games";
    testing_files::MakeDirs(games);
    // The second ": " on one line makes the value an illegal nested map, so the parser throws.
    WriteFile(games + "/gta-broken-1.yml", "game:\n  exe: /a: b\n");
    struct Case {
        const char* what;
        bool gameFound; // a good file names the game too
    };
    // The order matters: the good file written in the second pass stays on disk, so the case
    // without a game has to run first.
    for (const Case& c : {Case{"no game found", false}, Case{"the game found", true}}) {
        SCOPED_TRACE(c.what);
        if (c.gameFound) {
            // The game in a prefix of its own, as another Lutris file names it.
            const wxString prefix = Home() + "/Games/gta-sa";
            const wxString game = prefix + "/drive_c/Games/GTA San Andreas";
            testing_files::MakeDirs(game);
            // The length is given because the bytes end in a zero; built from the bare literal,
            // the string would stop after three.
            WriteFile(game + "/gta_sa.exe", std::string("MZ\x90\0", 4));
            WriteFile(prefix + "/system.reg", "WINE REGISTRY Version 2\n");
            WriteFile(games + "/gta-good-2.yml",
                      "game:\n  exe: " + std::string(game.fn_str()) +
                          "/gta_sa.exe\n  prefix: " + std::string(prefix.fn_str()) + "\n");
        }
        // Written again for each pass, so the second does not start from what the first stored.
        WriteSettings("FirstRun=1\n");
        MakeFrame();
        RunFirstStart();
        if (c.gameFound) {
            EXPECT_FALSE(
                Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL2)->GetPath().empty());
            // Only the executable is told of (it is no known build): nothing of the file.
            EXPECT_EQ(
                std::vector<wxString>{"Unknown gta_sa.exe file, can't use LargeAddress on it!"},
                Errors());
        } else {
            // Column 10 is the colon after "/a": two spaces, "exe:" up to column 6, a space, then
            // "/" at 8 and "a" at 9.
            EXPECT_EQ(std::vector<wxString>{"Can't read the launcher file " + games +
                                            "/gta-broken-1.yml!\nyaml-cpp: error at line 2, "
                                            "column 10: illegal map value"},
                      Errors());
        }
        // Deleted without a close, so nothing is saved between the passes. The pointer and the
        // errors are cleared so that the next pass starts afresh.
        delete frame;
        frame = nullptr;
        Errors().clear();
    }
}

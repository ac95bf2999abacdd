// The settings window from the title row: the second copy's place chosen, shown and turned off,
// what waits counted in the main window, and the cap on backups through the list's own command.
#include "tests/GuiFixture.h"

#include "core/saves/SaveSlots.h"
#include "gui/LaunchOption.h"
#include "gui/SettingsWindow.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataview.h>
#include <wx/fileconf.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

using testing_files::CompleteSave;
using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::ReadFile;

namespace {

// A question answered `answer` once it was seen to say, or not to say, `words`.
class ExpectQuestion : public wxExpectModal<wxMessageDialog> {
public:
    ExpectQuestion(const wxString& words, bool says, int answer)
        : wxExpectModal<wxMessageDialog>(answer), words_(words), says_(says), answer_(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(says_, dialog->GetMessage().Contains(words_)) << dialog->GetMessage();
        return answer_;
    }

private:
    wxString words_;
    bool says_;
    int answer_;
};

const char SecondCopyKept[] = "the second copy keeps its own";

class SettingsWindowTest : public FrameTest {
protected:
    void Backup(const wxString& stamp, int slot, const std::string& bytes) {
        MakeDirs(saves::BackupFolderPath(UserFolder(), stamp));
        testing_files::WriteFile(saves::BackupCopyPath(UserFolder(), stamp, saves::SlotText(slot)),
                                 bytes);
    }
    // The window started with `lines` in its settings (the user-files folder's and
    // `secondCopy`'s), the folder the player picks for the second copy `picked`.
    void Start(const std::string& secondCopy) {
        WriteSettings("FirstRun=0\nGTAUserFolder=" + std::string(UserFolder().utf8_str()) + "\n" +
                      secondCopy);
        BrimvaleFrame::Options options;
        options.askSecondCopyFolder = [this](wxWindow*, const wxString&) { return picked; };
        options.secondCopyTickMs = 100;
        MakeFrame(options);
        RunStartConfig();
    }
    SettingsWindow* Open() {
        Click(BrimvaleFrame::ID_BITMAPBUTTON5);
        auto* window = dynamic_cast<SettingsWindow*>(
            wxGetTopLevelParent(wxWindow::FindWindowById(SettingsWindow::ID_PLACETEXT)));
        EXPECT_NE(nullptr, window);
        EXPECT_TRUE(window && window->IsShown());
        return window;
    }
    void Press(long id) {
        auto* button = dynamic_cast<wxButton*>(wxWindow::FindWindowById(id));
        ASSERT_NE(nullptr, button);
        ASSERT_TRUE(button->IsEnabled());
        wxCommandEvent press(wxEVT_BUTTON, id);
        press.SetEventObject(button);
        button->ProcessWindowEvent(press);
    }
    wxString Line() const {
        return Find<wxStaticText>(BrimvaleFrame::ID_SECONDCOPYTEXT)->GetLabel();
    }
    wxString Setting(const wxString& key) {
        wxFileConfig read(wxEmptyString, wxEmptyString, SettingsFile(), wxEmptyString,
                          wxCONFIG_USE_LOCAL_FILE);
        read.SetExpandEnvVars(false);
        return read.Read(key, wxString());
    }

    wxString picked;
};

} // namespace

TEST_F(SettingsWindowTest, AFolderChosenTakesEveryBackupAndIsKeptTurningItOffKeepsTheCopies) {
    MakeDirs(UserFolder());
    Backup("2021-1-1_00-00-00", 1, CompleteSave("One"));
    Backup("2021-1-2_00-00-00", 2, CompleteSave("Two"));
    Start("");
    EXPECT_EQ("", Line()); // off until the player picks a place
    SettingsWindow* window = Open();
    ASSERT_NE(nullptr, window);
    // What screen readers read for the title row's button and the place's field.
    EXPECT_EQ("Settings", AccessibleNameOf(Find<wxWindow>(BrimvaleFrame::ID_BITMAPBUTTON5)));
    EXPECT_EQ("Second copy's place",
              AccessibleNameOf(wxWindow::FindWindowById(SettingsWindow::ID_PLACETEXT)));
    EXPECT_FALSE(
        dynamic_cast<wxButton*>(wxWindow::FindWindowById(SettingsWindow::ID_TURNOFF))->IsEnabled());

    MakeDirs(Root() / "stick");
    picked = Root() / "stick";
    Press(SettingsWindow::ID_CHOOSEFOLDER);
    ASSERT_TRUE(PumpUntil([this] { return Line() == "Every backup has its second copy"; }))
        << Line();
    EXPECT_EQ(picked,
              dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(SettingsWindow::ID_PLACETEXT))
                  ->GetValue());
    EXPECT_EQ("Every backup has its second copy",
              dynamic_cast<wxStaticText*>(wxWindow::FindWindowById(SettingsWindow::ID_STATUSTEXT))
                  ->GetLabel());
    // Kept in the settings, with this computer's folder, which holds the copies.
    EXPECT_EQ(picked, Setting("SecondCopyPlace"));
    const wxString machine = Setting("SecondCopyMachine");
    ASSERT_FALSE(machine.empty());
    EXPECT_EQ(CompleteSave("Two"),
              ReadFile(picked + "/" + machine + "/2021-1-2_00-00-00/GTASAsf2.b"));

    // Delete All says it leaves the second copy as it is (and, cancelled, removes nothing).
    wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON5),
                  ExpectQuestion(SecondCopyKept, true, wxID_CANCEL));

    // Turned off: nothing more goes there, and what is there stays.
    Press(SettingsWindow::ID_TURNOFF);
    wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON5),
                  ExpectQuestion(SecondCopyKept, false, wxID_CANCEL));
    EXPECT_EQ("", Line());
    EXPECT_EQ("", Setting("SecondCopyPlace"));
    EXPECT_EQ(machine, Setting("SecondCopyMachine"));
    EXPECT_TRUE(Exists(picked + "/" + machine + "/2021-1-2_00-00-00/GTASAsf2.b"));
    window->Close();
    EXPECT_FALSE(window->IsShown());
}

TEST_F(SettingsWindowTest, BackupsWaitingForAPlaceThatIsAwayAreCountedInTheWindow) {
    MakeDirs(UserFolder());
    for (int slot = 1; slot <= 3; ++slot)
        Backup(wxString::Format("2021-1-%d_00-00-00", slot), slot, CompleteSave("Save", slot));
    // The stick is not plugged in: its mount point is an empty folder.
    MakeDirs(Root() / "stick");
    Start("SecondCopyPlace=" + std::string((Root() / "stick").utf8_str()) +
          "\nSecondCopyMachine=pc-00000001\n");
    ASSERT_TRUE(PumpUntil([this] {
        return Line() == "3 backups wait for the second copy (its place can't be reached)";
    })) << Line();
    EXPECT_TRUE(testing_files::Entries(Root() / "stick").empty());
    // Why is told where the line is, and no box came up (none was expected).
    EXPECT_TRUE(Find<wxStaticText>(BrimvaleFrame::ID_SECONDCOPYTEXT)
                    ->GetToolTipText()
                    .Contains("brimvale-second-copy.txt"));
}

TEST_F(SettingsWindowTest, TheCapIsSetThroughTheListsOwnCommand) {
    MakeDirs(UserFolder());
    Start("");
    Open();
    auto* cap =
        dynamic_cast<wxStaticText*>(wxWindow::FindWindowById(SettingsWindow::ID_KEEPNEWESTTEXT));
    ASSERT_NE(nullptr, cap);
    EXPECT_EQ("Every backup is kept.", cap->GetLabel());
    wxTEST_DIALOG(Press(SettingsWindow::ID_KEEPNEWEST), ExpectTextEntry("5", wxID_OK, ""));
    EXPECT_EQ("The newest 5 backups of each slot are kept.", cap->GetLabel());
    EXPECT_EQ("5", Setting("KeepNewestBackups"));
}

TEST_F(SettingsWindowTest, ShowsTheLaunchersLineForThisProgramAndCopiesIt) {
    Start("");
    SettingsWindow* window = Open();
    ASSERT_NE(nullptr, window);
    auto* line = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(SettingsWindow::ID_LAUNCHLINE));
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(LaunchOptionLine(wxStandardPaths::Get().GetExecutablePath()), line->GetValue());
    EXPECT_FALSE(line->IsEditable());
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("something else"));
    wxTheClipboard->Close();
    Press(SettingsWindow::ID_COPYLAUNCHLINE);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    EXPECT_TRUE(wxTheClipboard->GetData(text));
    wxTheClipboard->Close();
    EXPECT_EQ(line->GetValue(), text.GetText());
    EXPECT_TRUE(Errors().empty());
}

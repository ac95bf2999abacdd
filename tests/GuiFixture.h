// What every test of the real main window needs: its own HOME and settings folder, the error
// messages kept instead of shown, and an event loop to run the window's timers and process events.
#pragma once

#include "gui/BackupColumns.h"
#include "gui/MainFrame.h"
#include "gui/TitleBar.h"
#include "tests/FakeWorld.h"
#include "tests/PumpEvents.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/animate.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/generic/animate.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Keeps every error message of the program; shows nothing.
class CapturedLog : public wxLog {
public:
    std::vector<wxString> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Error)
            errors.push_back(message);
    }
};

// Answers one expected message box with OK after checking its caption and text.
class ExpectMessageBox : public wxExpectModal<wxMessageDialog> {
public:
    // `answer`: the button pressed (wxID_OK, wxID_YES, wxID_NO...).
    ExpectMessageBox(const wxString& caption, const wxString& message, int answer = wxID_OK)
        : wxExpectModal<wxMessageDialog>(answer), caption_(caption), message_(message),
          answer_(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(caption_, dialog->GetCaption());
        EXPECT_EQ(message_, dialog->GetMessage());
        return answer_;
    }

private:
    wxString caption_;
    wxString message_;
    int answer_;
};

// The question a close asks while a game started here runs, answered `answer` (wxID_YES,
// wxID_NO) after checking that it offers Yes and No with No the default. `meanwhile` runs while
// it is up (another request to close, say).
class ExpectCloseQuestion : public ExpectMessageBox {
public:
    explicit ExpectCloseQuestion(int answer, std::function<void()> meanwhile = nullptr)
        : ExpectMessageBox("Close Brimvale",
                           "The game is still running. End it and close Brimvale?", answer),
          meanwhile_(std::move(meanwhile)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        const long style = dialog->GetMessageDialogStyle();
        EXPECT_EQ(wxYES_NO, style & (wxYES_NO | wxOK | wxCANCEL));
        EXPECT_TRUE(style & wxNO_DEFAULT) << "No is not the default";
        if (meanwhile_)
            meanwhile_();
        return ExpectMessageBox::OnInvoked(dialog);
    }

private:
    std::function<void()> meanwhile_;
};

// A text entry box (a note, a number) answered with `value` (and OK), or cancelled.
class ExpectTextEntry : public wxExpectModalBase<wxTextEntryDialog, ExpectTextEntry> {
public:
    // `shown`, when given, is the text the box must open with.
    explicit ExpectTextEntry(const wxString& value, int answer = wxID_OK,
                             const char* shown = nullptr)
        : value_(value), answer_(answer), shown_(shown) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override {
        if (shown_) {
            EXPECT_EQ(wxString::FromUTF8(shown_), dialog->GetValue());
        }
        dialog->SetValue(value_);
        return answer_;
    }

private:
    wxString value_;
    int answer_;
    const char* shown_;
};

// The About box's animated logo.
wxGenericAnimationCtrl* AboutLogo(wxWindow* about);

// The name assistive technology reads for `window` (on GTK its ATK name; a list's is its tree
// view's).
wxString AccessibleNameOf(wxWindow* window);

// Run the event loop for `milliseconds`.
void Pump(int milliseconds);
// Run the event loop until `done` or `timeoutMs` has passed; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = testing_events::WaitMs);

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A real main window, shown, whose one-shot start-up step has not run yet.
    BrimvaleFrame* MakeFrame();
    // The same with the options a test chose (its exit recorder is always put in, before the
    // test's own exitProcess).
    BrimvaleFrame* MakeFrame(BrimvaleFrame::Options options);
    // The start-up step, run now (first-run greetings must be expected by the caller).
    void RunStartConfig();
    // Mark the settings as not being a first run, so no greeting appears.
    void WriteSettings(const std::string& lines);

    // What the window showed as desktop notifications (title, message) and the folders it
    // opened in a file manager: the tests' frames reach neither the desktop nor a file manager.
    std::vector<std::pair<wxString, wxString>> notifications;
    std::vector<wxString> openedFolders;

    // Folders every test may use: a user-files folder and an install folder.
    wxString Home() const { return root_ / "home"; }
    wxString SettingsFile() const;
    wxString UserFolder() const { return root_ / "user"; }
    wxString InstallFolder() const { return root_ / "install"; }
    const testing_files::TempDir& Root() const { return root_; }
    // A folder first on the PATH, where `wine` and `wineserver` are stand-ins that write how
    // they were called to `<name>.calls` beside them, so no test ever starts the real ones.
    wxString StandIns() const { return root_ / "bin"; }

    // Set the folder rows as a player would pick them.
    void PickUserFolder(const wxString& path);
    void PickInstallFolder(const wxString& path);
    void Click(long id);
    // One tick of the auto-backup timer, sent as the timer sends it.
    void AutoBackupTick();
    // The interval of the auto-backup timer, as its next tick tells it (0 when none comes).
    int AutoBackupInterval();
    // The window stays above the others: its style says so.
    bool StaysOnTop() const { return frame->HasFlag(wxSTAY_ON_TOP); }

    // The window's controls, found by their ids.
    template <class T> T* Find(long id) const {
        T* control = dynamic_cast<T*>(frame->FindWindow(id));
        EXPECT_NE(control, nullptr) << "no control " << id;
        return control;
    }
    wxButton* RunButton() const;
    wxButton* LargeAddressButton() const;
    wxCheckBox* AutoBackupBox() const;
    wxCheckBox* DeleteCleoSavesBox() const;
    wxSpinCtrl* PriorityInput() const;
    wxSpinCtrl* BackupDelayInput() const;
    // The backups list as the player reads it.
    class ListView {
    public:
        explicit ListView(wxDataViewCtrl* list) : list_(list) {}
        wxDataViewCtrl* Control() const { return list_; }
        int Rows() const;
        // The text of a cell as the list draws it.
        wxString Text(int row, int column) const;
        wxString Slot(int row) const { return Text(row, ModelColumnOf(BackupColumn::Slot)); }
        wxString Name(int row) const { return Text(row, ModelColumnOf(BackupColumn::Name)); }
        wxString Stamp(int row) const { return Text(row, ModelColumnOf(BackupColumn::Stamp)); }
        // The row is marked as no whole save of the game.
        bool Marked(int row) const;
        // Choose a row as a click on it does.
        void Choose(int row) const;
        // The row of the backup `stamp`, or -1; and choosing it (a failure when it is not there).
        int RowOf(const wxString& stamp) const;
        void ChooseBackup(const wxString& stamp) const;
        int ChosenRow() const;
        bool IsChosen(int row) const { return ChosenRow() == row; }
        bool AnyChosen() const { return list_->HasSelection(); }

    private:
        wxDataViewVirtualListModel* Model() const;
        wxDataViewCtrl* list_;
    };
    ListView List() const;
    wxStaticText* Title() const;
    wxPanel* Panel() const;
    // Wait until what was posted to `target` (the window when none is given) before now has been
    // handled: a step the window asks "from the event loop" (CallAfter) has run.
    bool Settle(wxEvtHandler* target = nullptr);
    // Reload the backups list as the player does, with its button, and wait for it to be read.
    void ReloadList() {
        // (As a player can: the button is off while the backups are worked on.)
        WaitForBackups();
        Click(BrimvaleFrame::ID_BITMAPBUTTON3);
        WaitForBackups();
    }
    // Wait until the long work on the backups (reading, checking, Delete All) is over.
    void WaitForBackups() {
        EXPECT_TRUE(PumpUntil([this] { return !frame->IsBackupsListLoading(); }))
            << "the backups are still being worked on";
    }

    std::vector<wxString>& Errors() { return log_->errors; }

    BrimvaleFrame* frame = nullptr;
    std::vector<int> exitStatuses;

private:
    testing_files::TempDir root_;
    CapturedLog* log_ = nullptr;
    wxLog* previousLog_ = nullptr;
    std::vector<std::pair<std::string, std::string>> savedEnv_;
};

// A window whose user-files folder (with its Backups folder) is chosen, for the tests of the
// backups list.
class BackupsFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        testing_files::MakeDirs(Backups());
        MakeFrame();
        PickUserFolder(UserFolder());
    }
    wxString Backups() const { return UserFolder() + "/Backups"; }
    // A backup folder holding `files` (name -> content).
    void Backup(const wxString& stamp, const std::vector<std::pair<wxString, std::string>>& files) {
        testing_files::MakeDirs(Backups() + "/" + stamp);
        for (const auto& file : files)
            testing_files::WriteFile(Backups() + "/" + stamp + "/" + file.first, file.second);
    }
};

/*
 * Gives a window test a private world and ways to act like a player in it. SetUp points the
 * environment at temporary folders and captures the log; MakeFrame, called after it, opens the
 * real window with exits recorded and, unless the test says otherwise, notifications and opened
 * folders too; TearDown ends the processes, deletes the window and puts the log and environment
 * back. Clicks and choices are sent as events straight to the controls' handlers, so no mouse is
 * needed. Work that the window finishes later is waited for through PumpUntil, which runs the
 * event loop until a condition holds or time runs out.
 */
#include "tests/GuiFixture.h"

#include "core/platform/UserPaths.h"
#include "tests/TestProcesses.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/utils.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>

// Looks at direct children only and takes the first match. A missing logo fails the test but does
// not stop it, so the caller still gets null.
wxGenericAnimationCtrl* AboutLogo(wxWindow* about) {
    for (wxWindow* child : about->GetChildren()) {
        if (auto* logo = dynamic_cast<wxGenericAnimationCtrl*>(child))
            return logo;
    }
    ADD_FAILURE() << "the About box has no logo";
    return nullptr;
}

wxString AccessibleNameOf(wxWindow* window) {
    if (!window)
        return wxString();
#ifdef __WXGTK__
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (auto* list = dynamic_cast<wxDataViewCtrl*>(window))
        widget = list->GtkGetTreeView();
    // Either step may give null; the result is then an empty string, the same as for a control
    // that has no name.
    AtkObject* accessible = widget ? gtk_widget_get_accessible(widget) : nullptr;
    const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
    return name ? wxString::FromUTF8(name) : wxString();
#else
    return window->GetLabel();
#endif
}

// The condition is never met, so the event loop runs for the whole time.
void Pump(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

// The condition is asked before the clock, so one that already holds returns true without handling
// any event. At the deadline it is asked once more, so a result that came in the last round still
// counts.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        // With true, a yield inside another yield is skipped instead of being reported as an
        // error.
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(2);
    }
    return true;
}

namespace {
// Notes the old value before changing it, for TearDown to put back. A variable that was not set is
// saved as the one character \x01, which keeps it apart from one set to an empty string. A null
// `value` unsets the variable.
void SetEnv(std::vector<std::pair<std::string, std::string>>& saved, const char* name,
            const wxString* value) {
    const char* old = std::getenv(name);
    saved.emplace_back(name, old ? std::string(old) : std::string("\x01"));
    if (value)
        wxSetEnv(name, *value);
    else
        wxUnsetEnv(name);
}
} // namespace

void FrameTest::SetUp() {
    testing_files::MakeDirs(Home());
    testing_files::MakeDirs(root_ / "config");
    const wxString home = Home();
    const wxString config = root_ / "config";
    SetEnv(savedEnv_, "HOME", &home);
    SetEnv(savedEnv_, "XDG_CONFIG_HOME", &config);
    SetEnv(savedEnv_, "USERPROFILE", nullptr);
    // Nothing of the machine's own games or prefixes is found.
    for (const char* name : {"WINEPREFIX", "STEAM_DIR", "XDG_DATA_HOME"})
        SetEnv(savedEnv_, name, nullptr);
    testing_files::MakeDirs(StandIns());
#ifndef __WINDOWS__
    // Stand-ins for Wine's programs, which record how they were called.
    for (const char* name : {"wine", "wineserver"})
        testing_files::WriteScript(StandIns() + "/" + name,
                                   std::string("#!/bin/sh\necho \"$*\" >> \"$0.calls\"\n"));
    wxString path;
    wxGetEnv("PATH", &path);
    const wxString privatePath = StandIns() + ":" + path;
    SetEnv(savedEnv_, "PATH", &privatePath);
#endif
    // The replaced target is not deleted by the switch; it is kept so that TearDown can put it
    // back.
    log_ = new CapturedLog;
    previousLog_ = wxLog::SetActiveTarget(log_);
}

void FrameTest::TearDown() {
    // Every process the test started ends with it; one that will not is a failure. The toolkit
    // reaps the games it started itself, from the event loop.
    testing_processes::KillDescendants();
    Pump(50);
    const std::vector<std::string> survivors = testing_processes::EndDescendants();
    for (const std::string& survivor : survivors)
        ADD_FAILURE() << "still running after the test: " << survivor;
    // The window goes while the captured log is still the active target, so an error logged during
    // its destruction is not shown.
    if (frame) {
        delete frame;
        frame = nullptr;
    }
    // The old target must be back before this one is deleted, or the next message would go to a
    // freed object.
    wxLog::SetActiveTarget(previousLog_);
    delete log_;
    // Newest first, so a variable changed twice ends with its oldest value: saved as "a" and then
    // "b", it is set to "b" and last to "a".
    for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
        if (it->second == "\x01")
            wxUnsetEnv(it->first);
        else
            wxSetEnv(it->first, it->second);
    }
    savedEnv_.clear();
}

BrimvaleFrame* FrameTest::MakeFrame() {
    return MakeFrame(BrimvaleFrame::Options());
}

// The options are a copy, changed here before the window takes them. The lambda for exitProcess
// captures the test's own function before the assignment replaces it, so both run.
BrimvaleFrame* FrameTest::MakeFrame(BrimvaleFrame::Options options) {
    // The test's own look at the end comes after the status is recorded.
    options.exitProcess = [this, atExit = options.exitProcess](int status) {
        exitStatuses.push_back(status);
        if (atExit)
            atExit(status);
    };
    // The tests run the start-up step themselves, once their fixtures are in place.
    options.startAutomatically = false;
    if (!options.notify)
        options.notify = [this](const wxString& title, const wxString& message) {
            notifications.emplace_back(title, message);
            return true;
        };
    // A lock of this window's own: other runs of the tests, and a player's Brimvale, hold theirs.
    if (options.instanceLockName.empty())
        options.instanceLockName = wxString::Format("BrimvaleTest%lu_%s", wxGetProcessId(),
                                                    wxFileName(root_.path()).GetFullName());
    // The folders opened are recorded instead of reaching the desktop's file manager, unless the
    // test gives a way of its own to open them.
    auto* const given = options.openFolder.target<platform::Result (*)(const wxString&)>();
    // `given` is null unless a plain function pointer is held, so a test's lambda is kept, while
    // an empty function or ShowFolder itself is replaced by the recorder.
    if (!options.openFolder || (given && *given == &platform::ShowFolder))
        options.openFolder = [this](const wxString& folder) {
            openedFolders.push_back(folder);
            return platform::Result::Success();
        };
    frame = new BrimvaleFrame(nullptr, std::move(options));
    frame->Show();
    return frame;
}

void FrameTest::RunStartConfig() {
    frame->RunStartup();
    // The backups list is read on a thread of its own: its rows arrive as an event.
    EXPECT_TRUE(PumpUntil([this] { return !frame->IsBackupsListLoading(); }));
}

wxString FrameTest::SettingsFile() const {
    return root_ / "config/Quenlyn's Lab/Brimvale.conf";
}

// The timer here is never started; it only lends its id to the event, by which the window's
// handler is found. The handler has run by the time this returns.
void FrameTest::AutoBackupTick() {
    wxTimer standIn(frame, BrimvaleFrame::ID_AUTOBACKUPTIMER);
    wxTimerEvent tick(standIn);
    frame->ProcessWindowEvent(tick);
}

int FrameTest::AutoBackupInterval() {
    struct TickWatch {
        int interval = 0;
        void OnTick(wxTimerEvent& event) {
            interval = event.GetInterval();
            event.Skip(); // the window's own handler runs too
        }
    } watch;
    frame->Bind(wxEVT_TIMER, &TickWatch::OnTick, &watch, BrimvaleFrame::ID_AUTOBACKUPTIMER);
    // An expectation and not an assertion: after a failure the code must still reach Unbind,
    // because `watch` lives on this stack frame and a later tick would call into it.
    EXPECT_TRUE(PumpUntil([&watch] { return watch.interval != 0; }))
        << "no tick of the auto-backup timer came";
    frame->Unbind(wxEVT_TIMER, &TickWatch::OnTick, &watch, BrimvaleFrame::ID_AUTOBACKUPTIMER);
    return watch.interval;
}

// Posts a mark behind whatever is already queued for the handler and waits until the mark is
// handled; false means that time ran out first.
bool FrameTest::Settle(wxEvtHandler* target) {
    // What is posted to one handler is handled in the order it was posted. (The mark outlives
    // a wait that gave up.)
    auto handled = std::make_shared<bool>(false);
    (target ? target : frame)->CallAfter([handled] { *handled = true; });
    return PumpUntil([handled] { return *handled; });
}

void FrameTest::WriteSettings(const std::string& lines) {
    testing_files::MakeDirs(root_ / "config/Quenlyn's Lab");
    testing_files::WriteFile(SettingsFile(), lines);
}

namespace {
// Set a picker's folder and send the event the player's choice sends.
void Pick(wxDirPickerCtrl* picker, const wxString& path) {
    // Setting the path from code sends no change event, so the event is made and sent by hand.
    picker->SetPath(path);
    wxFileDirPickerEvent event(wxEVT_DIRPICKER_CHANGED, picker, picker->GetId(), path);
    picker->GetEventHandler()->ProcessEvent(event);
}
} // namespace

void FrameTest::PickUserFolder(const wxString& path) {
    Pick(Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL1), path);
    // The chosen folder's backups are read off the window's thread.
    WaitForBackups();
}

// Unlike PickUserFolder, this returns without waiting for the backups list.
void FrameTest::PickInstallFolder(const wxString& path) {
    Pick(Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL2), path);
}

wxButton* FrameTest::RunButton() const {
    return Find<wxButton>(BrimvaleFrame::ID_BUTTON2);
}
wxButton* FrameTest::LargeAddressButton() const {
    return Find<wxButton>(BrimvaleFrame::ID_BUTTON1);
}
wxCheckBox* FrameTest::AutoBackupBox() const {
    return Find<wxCheckBox>(BrimvaleFrame::ID_CHECKBOX1);
}
wxCheckBox* FrameTest::DeleteCleoSavesBox() const {
    return Find<wxCheckBox>(BrimvaleFrame::ID_CHECKBOX2);
}
wxSpinCtrl* FrameTest::PriorityInput() const {
    return Find<wxSpinCtrl>(BrimvaleFrame::ID_SPINCTRL2);
}
wxSpinCtrl* FrameTest::BackupDelayInput() const {
    return Find<wxSpinCtrl>(BrimvaleFrame::ID_SPINCTRL1);
}
FrameTest::ListView FrameTest::List() const {
    return ListView(Find<wxDataViewCtrl>(BrimvaleFrame::ID_GRID1));
}

wxDataViewVirtualListModel* FrameTest::ListView::Model() const {
    auto* model = dynamic_cast<wxDataViewVirtualListModel*>(list_->GetModel());
    EXPECT_NE(model, nullptr) << "the backups list has no list model";
    return model;
}

// No list or no list model counts as 0 rows, so loops over the rows, such as RowOf's, simply do
// nothing.
int FrameTest::ListView::Rows() const {
    return list_ && Model() ? static_cast<int>(Model()->GetCount()) : 0;
}

// Asks the model and not the screen, so the row need not be scrolled into view or painted yet. The
// row must exist.
wxString FrameTest::ListView::Text(int row, int column) const {
    wxVariant value;
    Model()->GetValueByRow(value, static_cast<unsigned>(row), static_cast<unsigned>(column));
    return value.GetString();
}

// The mark column holds a picture: a valid bitmap means marked, an empty one means not marked.
bool FrameTest::ListView::Marked(int row) const {
    wxVariant value;
    Model()->GetValueByRow(value, static_cast<unsigned>(row), ModelColumnOf(BackupColumn::Mark));
    wxBitmap mark;
    mark << value;
    return mark.IsOk();
}

// Searches from the top, so of two rows with the same stamp the upper one is found.
int FrameTest::ListView::RowOf(const wxString& stamp) const {
    for (int row = 0; row < Rows(); ++row) {
        if (Stamp(row) == stamp)
            return row;
    }
    return -1;
}

void FrameTest::ListView::ChooseBackup(const wxString& stamp) const {
    const int row = RowOf(stamp);
    // A failed assertion leaves only this method; the calling test goes on with the old choice.
    ASSERT_GE(row, 0) << stamp;
    Choose(row);
}

int FrameTest::ListView::ChosenRow() const {
    const wxDataViewItem item = list_->GetSelection();
    return item.IsOk() ? static_cast<int>(Model()->GetRow(item)) : -1;
}

void FrameTest::ListView::Choose(int row) const {
    const wxDataViewItem item = Model()->GetItem(static_cast<unsigned>(row));
    // Clearing first leaves `row` as the only choice, even in a list that allows several.
    list_->UnselectAll();
    list_->Select(item);
    wxDataViewEvent event(wxEVT_DATAVIEW_SELECTION_CHANGED, list_, item);
    list_->GetEventHandler()->ProcessEvent(event);
}
wxStaticText* FrameTest::Title() const {
    return Find<wxStaticText>(BrimvaleFrame::ID_STATICTEXT3);
}
wxPanel* FrameTest::Panel() const {
    return Find<wxPanel>(BrimvaleFrame::ID_PANEL1);
}

// The event goes straight to the button's handler, so it works even on a disabled button. A test
// that must respect the disabled state has to wait first, as ReloadList does.
void FrameTest::Click(long id) {
    wxWindow* window = frame->FindWindow(id);
    ASSERT_NE(window, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, static_cast<int>(id));
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// Start-up of Brimvale against a frame with the same controls and nothing behind them, and the
// longest stall of the window's event loop with many backups. Run under a display (xvfb-run -a
// when there is none): brimvale_bench startup | brimvale_bench stalls [count...] |
// brimvale_bench second-copy [count]
#include "core/platform/Folders.h"
#include "core/saves/SaveSlots.h"
#include "gui/BackupCommands.h"
#include "gui/BackupsPanel.h"
#include "gui/FolderPicker.h"
#include "gui/MainFrame.h"
#include "gui/TitleBar.h"
#include "tests/TestFiles.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/evtloop.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Mode;
std::vector<std::string> Args;

// The longest one step (a start, a step of the stalls' run) may take before the benchmark gives
// up on it, with many backups to read.
constexpr long long LongestStepNs = 600LL * 1000000000LL;

// A flag that turns true once `frame`'s start-up step has run from its one-shot timer.
std::shared_ptr<bool> StartupRun(BrimvaleFrame* frame) {
    auto run = std::make_shared<bool>(false);
    frame->Bind(
        wxEVT_TIMER,
        [frame, run](wxTimerEvent& event) {
            // The frame's own handler runs next; this comes back after it.
            event.Skip();
            frame->CallAfter([run] { *run = true; });
        },
        BrimvaleFrame::ID_STARTCONFIGTIMER);
    return run;
}

// Prints when the program has shown its window, run its start-up and gone idle, then ends.
class StartupProbe : public wxEvtHandler {
public:
    explicit StartupProbe(wxWindow* window, BrimvaleFrame* frame)
        : window_(window), frame_(frame), started_(frame ? StartupRun(frame) : nullptr) {
        wxTheApp->Bind(wxEVT_IDLE, &StartupProbe::OnIdle, this);
    }

private:
    void OnIdle(wxIdleEvent& event) {
        if (NowNs() - begun_ > LongestStepNs) {
            std::printf("the window was not up with its list filled within %lld s\n",
                        LongestStepNs / 1000000000LL);
            std::fflush(stdout);
            std::_Exit(1);
        }
        if (!window_->IsShownOnScreen() || (frame_ && !*started_))
            return;
        if (ready_ == 0) {
            ready_ = NowNs();
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            peakKb_ = usage.ru_maxrss;
        }
        // The list fills after the window answers: until it has, look again.
        if (frame_ && frame_->IsBackupsListLoading()) {
            wxMilliSleep(1);
            event.RequestMore();
            return;
        }
        const long long filled = NowNs();
        // The player's Reload, to the list drawn again.
        double reloadMs = 0;
        if (frame_) {
            wxWindow* reload = frame_->FindWindow(BrimvaleFrame::ID_BITMAPBUTTON3);
            wxCommandEvent click(wxEVT_BUTTON, reload->GetId());
            click.SetEventObject(reload);
            const long long start = NowNs();
            reload->GetEventHandler()->ProcessEvent(click);
            frame_->Update();
            reloadMs = (NowNs() - start) / 1e6;
        }
        std::printf("%lld %ld %lld %.3f\n", ready_, peakKb_, filled, reloadMs);
        std::fflush(stdout);
        std::_Exit(0);
    }
    long long begun_ = NowNs();
    long long ready_ = 0;
    long peakKb_ = 0;
    wxWindow* window_;
    BrimvaleFrame* frame_;
    std::shared_ptr<bool> started_;
};

struct Start {
    double ms = 0;       // process start to window shown and idle
    double peakKb = 0;   // the most memory it held
    double filledMs = 0; // process start to the backups list filled
    double reloadMs = 0; // a Reload of the list, to the list drawn again
};

// One start of `mode` in a child.
Start TimeStart(const char* self, const char* mode, const wxString& home) {
    int pipefd[2];
    if (pipe(pipefd) != 0)
        std::exit(1);
    const long long start = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        setenv("HOME", home.fn_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").fn_str(), 1);
        execl(self, self, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    char line[128] = {};
    ssize_t got = read(pipefd[0], line, sizeof line - 1);
    close(pipefd[0]);
    waitpid(pid, nullptr, 0);
    long long ready = 0, filled = 0;
    long peak = 0;
    double reload = 0;
    if (got <= 0 || std::sscanf(line, "%lld %ld %lld %lf", &ready, &peak, &filled, &reload) != 4) {
        std::printf("a start of %s did not finish: %s\n", mode, line);
        std::exit(1);
    }
    return {(ready - start) / 1e6, static_cast<double>(peak), (filled - start) / 1e6, reload};
}

// A home whose settings lead to a user-files folder with `backups` backups.
void MakeHome(const wxString& home, int backups) {
    testing_files::MakeDirs(home + "/config/Quenlyn's Lab");
    const wxString user = home + "/user";
    testing_files::MakeDirs(user + "/Backups");
    testing_files::WriteFile(home + "/config/Quenlyn's Lab/Brimvale.conf",
                             "FirstRun=0\nGTAUserFolder=" + std::string(user.fn_str()) + "\n");
    const std::string save = testing_files::CompleteSave("Grove Street");
    for (int i = 0; i < backups; ++i) {
        const wxString folder =
            user + wxString::Format("/Backups/2021-2-%d_09-05-%05d", 1 + i % 28, i);
        testing_files::MakeDirs(folder);
        testing_files::WriteFile(folder + wxString::Format("/GTASAsf%d.b", 1 + i % 8), save);
    }
}

// The median of one figure over several starts.
double MedianOf(const std::vector<Start>& starts, double Start::*figure) {
    std::vector<double> values;
    for (const Start& start : starts)
        values.push_back(start.*figure);
    return Median(values);
}

void Startup(const char* self) {
    // Homes whose user-files folder holds no backups and 10,000.
    testing_files::TempDir none, many;
    MakeHome(none.path(), 0);
    MakeHome(many.path(), 10000);
    const int runs = 15;
    std::vector<Start> app, minimal, empty, full;
    // Against a frame with nothing behind it: a home with no folders chosen.
    testing_files::TempDir bare;
    testing_files::MakeDirs(bare / "config/Quenlyn's Lab");
    testing_files::WriteFile(bare / "config/Quenlyn's Lab/Brimvale.conf", "FirstRun=0\n");
    for (int i = 0; i < runs; ++i) {
        app.push_back(TimeStart(self, "startup-probe", bare.path()));
        minimal.push_back(TimeStart(self, "minimal-probe", bare.path()));
    }
    for (int i = 0; i < runs; ++i) {
        empty.push_back(TimeStart(self, "startup-probe", none.path()));
        full.push_back(TimeStart(self, "startup-probe", many.path()));
    }
    std::printf("startup, median of %d runs (process start to window shown and idle):\n", runs);
    std::printf("  Brimvale        %7.1f ms  %7.0f KiB peak\n", MedianOf(app, &Start::ms),
                MedianOf(app, &Start::peakKb));
    std::printf("  minimal frame   %7.1f ms  %7.0f KiB peak\n", MedianOf(minimal, &Start::ms),
                MedianOf(minimal, &Start::peakKb));
    std::printf("  ratio           %7.2fx    %7.2fx  (target: at most 1.2x on both)\n",
                MedianOf(app, &Start::ms) / MedianOf(minimal, &Start::ms),
                MedianOf(app, &Start::peakKb) / MedianOf(minimal, &Start::peakKb));
    std::printf("startup with backups, median of %d runs (window answering; list filled; "
                "a Reload after):\n",
                runs);
    for (const auto& [label, starts] :
         {std::pair<const char*, const std::vector<Start>*>{"no backups    ", &empty},
          {"10,000 backups", &full}}) {
        std::printf("  %s  %7.1f ms; %7.1f ms; Reload %6.1f ms\n", label,
                    MedianOf(*starts, &Start::ms), MedianOf(*starts, &Start::filledMs),
                    MedianOf(*starts, &Start::reloadMs));
    }
    std::printf("  ratio           %7.2fx  (window answering, target: at most 1.2x)\n",
                MedianOf(full, &Start::ms) / MedianOf(empty, &Start::ms));
}

// A frame with the same controls at the same places, and nothing behind them.
void BuildMinimalFrame(wxFrame* frame) {
    auto* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(550, 290));
    new wxStaticBox(panel, wxID_ANY, "--------> Options <--------", wxPoint(15, 44),
                    wxSize(221, 124));
    // Ticked, as the window shows it by default: GTK draws the tick from an SVG, whose library is
    // a good part of what the window holds.
    auto* autoBackup =
        new wxCheckBox(panel, wxID_ANY, "Auto-Backup Save Files", wxPoint(26, 80), wxSize(202, 20));
    autoBackup->SetValue(true);
    new wxCheckBox(panel, wxID_ANY, "Delete CLEO saves", wxPoint(26, 60), wxSize(202, 20));
    new wxButton(panel, wxID_ANY, "Incompatible file!", wxPoint(16, 256), wxSize(259, 26));
    new wxButton(panel, wxID_ANY, "Run GTA San Andreas", wxPoint(275, 256), wxSize(259, 26));
    for (const int y : {227, 187}) {
        new FolderPicker(panel, wxID_ANY, "Select a directory...", wxPoint(506, y), wxSize(28, 24),
                         wxDIRP_DIR_MUST_EXIST | wxDIRP_SMALL, "picker");
        new wxTextCtrl(panel, wxID_ANY, "Select a directory...", wxPoint(40, y), wxSize(460, 24),
                       wxTE_READONLY);
        new wxStaticBitmap(panel, wxID_ANY,
                           wxArtProvider::GetBitmap(wxART_CROSS_MARK, wxART_OTHER, wxSize(16, 16)),
                           wxPoint(16, y + 4), wxSize(16, 16));
    }
    new wxStaticText(panel, wxID_ANY, "GTA San Andreas Install Folder", wxPoint(16, 170),
                     wxSize(518, 16));
    new wxStaticText(panel, wxID_ANY, "GTA San Andreas User Files", wxPoint(16, 211),
                     wxSize(518, 16));
    new wxBitmapButton(panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_QUIT, wxART_BUTTON),
                       wxPoint(518, 8), wxSize(24, 23));
    new wxBitmapButton(panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_HELP_FOLDER, wxART_OTHER),
                       wxPoint(8, 8), wxSize(24, 23));
    auto* title = new wxStaticText(panel, wxID_ANY, "Brimvale v1", wxPoint(48, 8), wxSize(454, 34));
    title->SetFont(TitleFont()); // the window's own
    auto* list = new wxDataViewListCtrl(panel, wxID_ANY, wxPoint(244, 46), wxSize(290, 98));
    list->AppendTextColumn(wxEmptyString, wxDATAVIEW_CELL_INERT, 25);
    list->AppendTextColumn("Name", wxDATAVIEW_CELL_INERT, 126);
    list->AppendTextColumn("Backup", wxDATAVIEW_CELL_INERT, 122);
    new wxStaticText(panel, wxID_ANY, "Process Priority:", wxPoint(24, 141), wxSize(108, 16));
    // The spin controls at their best size, as the window lays them out: at the design's size
    // GTK has no room for their - and + buttons and draws none.
    new wxSpinCtrl(panel, wxID_ANY, "50", wxPoint(132, 133), wxDefaultSize, wxSP_HORIZONTAL, 0, 100,
                   50);
    new wxSpinCtrl(panel, wxID_ANY, "4000", wxPoint(132, 101), wxDefaultSize, wxSP_HORIZONTAL, 1,
                   600000, 4000);
    new wxStaticText(panel, wxID_ANY, "Backup delay:", wxPoint(24, 109), wxSize(108, 16));
    new wxButton(panel, wxID_ANY, "Restore", wxPoint(268, 144), wxSize(89, 24));
    new wxButton(panel, wxID_ANY, "Delete", wxPoint(357, 144), wxSize(88, 24));
    new wxButton(panel, wxID_ANY, "Delete All", wxPoint(445, 144), wxSize(89, 24));
    new wxBitmapButton(panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_BUTTON),
                       wxPoint(244, 144), wxSize(24, 24));
}

// How late the window's event loop comes back to a timer that asks every 5 ms: the longest gap
// between two of its calls, less the 5 ms, is the longest the window stalled.
class StallProbe : public wxTimer {
public:
    StallProbe() { Start(5); }
    void Begin() {
        last_ = NowNs();
        longest_ = 0;
    }
    double LongestMs() const { return longest_ / 1e6; }

private:
    void Notify() override {
        const long long now = NowNs();
        if (last_ != 0)
            longest_ = std::max(longest_, now - last_ - 5000000LL);
        last_ = now;
    }
    long long last_ = 0;
    long long longest_ = 0;
};

// A home with `count` backups (second names of eight whole saves, so that any count fits on
// the disk), the saves in their slots and a stand-in game in the install folder.
wxString MakeBigHome(const wxString& root, int count) {
    const wxString home = root + "/home";
    const wxString user = home + "/user";
    const wxString install = home + "/install";
    testing_files::MakeDirs(home + "/config/Quenlyn's Lab");
    testing_files::MakeDirs(user + "/Backups");
    testing_files::MakeDirs(install);
    testing_files::WriteFile(
        home + "/config/Quenlyn's Lab/Brimvale.conf",
        "FirstRun=0\nAutoBackupSaves=1\nGTAUserFolder=" + std::string(user.fn_str()) +
            "\nGTAInstallFolder=" + std::string(install.fn_str()) + "\n");
    testing_files::WriteScript(install + "/gta_sa.exe", "#!/bin/sh\nexec sleep 30\n");
    std::vector<std::string> saves;
    for (int slot = 1; slot <= 8; ++slot) {
        const std::string bytes = testing_files::CompleteSave("Grove Street", slot);
        testing_files::WriteFile(user + wxString::Format("/GTASAsf%d.b", slot), bytes);
        // The backups' copies are names of files of their own, never of the saves.
        const wxString copy = root + wxString::Format("/copy%d", slot);
        testing_files::WriteFile(copy, bytes);
        // Made of a save from an hour before the one in the slot.
        testing_files::SetModificationTime(copy, time(nullptr) - 3600);
        saves.push_back(std::string(copy.fn_str()));
    }
    for (int i = 0; i < count; ++i) {
        const wxString folder =
            user + "/Backups/" +
            saves::MakeStamp(wxDateTime(wxLongLong(1500000000000LL + 61000LL * i)));
        testing_files::MakeDirs(folder);
        const std::string copy =
            std::string(folder.fn_str()) + "/GTASAsf" + std::to_string(1 + i % 8) + ".b";
        if (link(saves[i % 8].c_str(), copy.c_str()) != 0)
            std::fprintf(stderr, "could not link %s\n", copy.c_str());
    }
    return home;
}

// Drives the real window through what a player does, one step once the one before is over, and
// prints the longest stall of each.
// The player's answers to the questions the steps bring: no to the offer of a cap on backups
// (the steps set one themselves), 10 backups of each slot when asked how many to keep, and yes
// to what the steps do (the cap's removals, Delete All).
class Answers : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog)) {
            entry->SetValue("10");
            return wxID_OK;
        }
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box || box->GetMessage().StartsWith("There are"))
            return wxID_NO;
        return (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_YES : wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class StallDriver : public wxTimer {
public:
    StallDriver(BrimvaleFrame* frame, wxString user) : frame_(frame), user_(std::move(user)) {
        probe_.Begin();
        Start(20);
    }

private:
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<bool()> over;
    };

    void Click(long id) {
        wxWindow* button = frame_->FindWindow(id);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    wxDataViewCtrl* List() {
        return dynamic_cast<wxDataViewCtrl*>(frame_->FindWindow(BrimvaleFrame::ID_GRID1));
    }
    void ChooseFirst() {
        wxDataViewCtrl* list = List();
        auto* model = dynamic_cast<wxDataViewVirtualListModel*>(list->GetModel());
        list->Select(model->GetItem(0));
    }
    unsigned Rows() {
        return List()->GetModel()
                   ? dynamic_cast<wxDataViewVirtualListModel*>(List()->GetModel())->GetCount()
                   : 0;
    }
    bool Idle() { return *startupRun_ && !frame_->IsBackupsListLoading(); }
    static wxFrame* Library() {
        for (wxWindow* window : wxTopLevelWindows) {
            if (window->GetName() == "BackupsLibrary" && !window->IsBeingDeleted())
                return dynamic_cast<wxFrame*>(window);
        }
        return nullptr;
    }
    static unsigned LibraryRows() {
        auto* list =
            dynamic_cast<wxDataViewCtrl*>(wxWindow::FindWindowByName("LibraryList", Library()));
        return dynamic_cast<wxDataViewVirtualListModel*>(list->GetModel())->GetCount();
    }
    static void Choose(const char* name, int choice) {
        auto* picker = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName(name, Library()));
        picker->SetSelection(choice);
        wxCommandEvent picked(wxEVT_CHOICE, picker->GetId());
        picked.SetEventObject(picker);
        picker->GetEventHandler()->ProcessEvent(picked);
    }
    // One more key of `text` typed into the library's search, timed from the key to the rows
    // the list then has; true once all of it is typed (and the figures are printed).
    bool TypeOneKey(const wxString& text) {
        auto* search =
            dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("LibrarySearch", Library()));
        if (typed_ < text.length()) {
            ++typed_;
            const long long begun = NowNs();
            search->SetValue(text.Left(typed_));
            keystrokes_.push_back((NowNs() - begun) / 1e6);
            return false;
        }
        auto* list =
            dynamic_cast<wxDataViewCtrl*>(wxWindow::FindWindowByName("LibraryList", Library()));
        std::printf("  %-46s longest %7.1f ms, median %.1f ms (target: under 50 ms; %u rows "
                    "after)\n",
                    "  each keystroke of the search",
                    *std::max_element(keystrokes_.begin(), keystrokes_.end()), Median(keystrokes_),
                    dynamic_cast<wxDataViewVirtualListModel*>(list->GetModel())->GetCount());
        return true;
    }

    std::vector<Step> Steps() {
        return {
            {"start (list read and every copy checked)", [] {}, [this] { return Idle(); }},
            {"start again, with the index (a Reload)",
             [this] { Click(BrimvaleFrame::ID_BITMAPBUTTON3); }, [this] { return Idle(); }},
            {"a new backup",
             [this] {
                 rows_ = Rows();
                 testing_files::WriteFile(user_ + "/GTASAsf1.b",
                                          testing_files::CompleteSave("A new save", 99));
                 wxTimer standIn(frame_, BrimvaleFrame::ID_AUTOBACKUPTIMER);
                 wxTimerEvent tick(standIn);
                 frame_->GetEventHandler()->ProcessEvent(tick);
             },
             [this] { return Rows() == rows_ + 1; }},
            {"Delete",
             [this] {
                 rows_ = Rows();
                 ChooseFirst();
                 Click(BrimvaleFrame::ID_BUTTON4);
             },
             [this] { return Rows() + 1 == rows_; }},
            {"Restore",
             [this] {
                 ChooseFirst();
                 Click(BrimvaleFrame::ID_BUTTON3);
             },
             [] { return true; }},
            {"the game's start", [this] { Click(BrimvaleFrame::ID_BUTTON2); },
             [this] { return frame_->IsGameRunning() && frame_->IsAutoBackupRunning(); }},
            {"Kill", [this] { Click(BrimvaleFrame::ID_BUTTON2); },
             [this] { return !frame_->IsGameRunning() && !frame_->IsAutoBackupRunning(); }},
            {"the library's open", [this] { Click(BrimvaleFrame::ID_BITMAPBUTTON4); },
             [this] { return Library() && Library()->IsShown(); }},
            {"searching, a key at a time: \"Grove Streez\"",
             [this] {
                 typed_ = 0;
                 keystrokes_.clear();
             },
             [this] { return TypeOneKey("Grove Streez"); }},
            {"the search emptied: every backup shown again",
             [this] {
                 rows_ = LibraryRows();
                 dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("LibrarySearch", Library()))
                     ->SetValue("");
             },
             [this] { return LibraryRows() > rows_; }},
            {"filtering: slot 2, made yesterday",
             [this] {
                 Choose("LibrarySlot", 2);
                 Choose("LibraryMade", 2);
             },
             [] { return true; }},
            {"filtering: slot 2, made in the last 7 days", [this] { Choose("LibraryMade", 3); },
             [] { return true; }},
            {"the library's close", [this] { Library()->Close(); },
             [this] { return Library() == nullptr; }},
            {"keep only the newest 10 backups of each slot",
             [this] {
                 rows_ = Rows();
                 wxCommandEvent chosen(wxEVT_MENU, CommandRow(BackupCommand::KeepNewest).id);
                 chosen.SetEventObject(List());
                 List()->GetEventHandler()->ProcessEvent(chosen);
             },
             [this] { return Idle() && Rows() < rows_; }},
            {"Delete All", [this] { Click(BrimvaleFrame::ID_BUTTON5); },
             [this] { return Idle() && Rows() == 0; }},
        };
    }

    void Notify() override {
        const std::vector<Step> steps = Steps();
        if (started_ && !steps[at_].over()) {
            if (NowNs() - stepBegun_ <= LongestStepNs)
                return;
            std::printf("  %-46s did not end within %lld s\n", steps[at_].what,
                        LongestStepNs / 1000000000LL);
            std::fflush(stdout);
            std::_Exit(1);
        }
        if (started_) {
            std::printf("  %-46s longest stall %7.1f ms (%u rows after)\n", steps[at_].what,
                        probe_.LongestMs(), Rows());
            std::fflush(stdout);
            ++at_;
            started_ = false;
        }
        if (at_ == steps.size()) {
            Stop();
            frame_->Close();
            return;
        }
        probe_.Begin();
        started_ = true;
        stepBegun_ = NowNs();
        steps[at_].act();
    }

    BrimvaleFrame* frame_;
    std::shared_ptr<bool> startupRun_ = StartupRun(frame_);
    wxString user_;
    StallProbe probe_;
    size_t at_ = 0;
    bool started_ = true;
    long long stepBegun_ = NowNs();
    unsigned rows_ = 0;
    size_t typed_ = 0;
    std::vector<double> keystrokes_;
};

// The second copy's first copy of every backup, then a new backup to the place: the longest stall
// of the window meanwhile, and how long each took, read from the window's own line.
class SecondCopyDriver : public wxTimer {
public:
    SecondCopyDriver(BrimvaleFrame* frame, wxString user, wxString place)
        : frame_(frame), user_(std::move(user)), place_(std::move(place)) {
        probe_.Begin();
        Start(20);
    }

private:
    wxString Line() const {
        return frame_->FindWindow(BrimvaleFrame::ID_SECONDCOPYTEXT)->GetLabel();
    }
    bool AllThere() const { return Line() == "Every backup has its second copy"; }
    // The new backup's copy is in the place: under the stamp of the second it was made or one
    // of the next few (a name taken goes to the next second).
    bool InPlace() const {
        for (int ahead = 0; ahead <= 3; ++ahead) {
            const wxString stamp = saves::MakeStamp(madeAt_ + wxTimeSpan::Seconds(ahead));
            if (wxFileExists(place_ + "/bench-00000001/" + stamp + "/GTASAsf1.b"))
                return true;
        }
        return false;
    }
    void Notify() override {
        if (NowNs() - begun_ > LongestStepNs) {
            std::printf("  did not end within %lld s (the line says \"%s\")\n",
                        LongestStepNs / 1000000000LL, static_cast<const char*>(Line().utf8_str()));
            std::fflush(stdout);
            std::_Exit(1);
        }
        if (step_ == 0 && *startupRun_ && !frame_->IsBackupsListLoading() && AllThere()) {
            const double seconds = (NowNs() - begun_) / 1e9;
            // Counted after the measure: the place's folders, each holding one copy.
            std::printf("  the first copy of every backup:  %8.1f s, longest stall %7.1f ms "
                        "(%zu backup folders in the place)\n",
                        seconds, probe_.LongestMs(),
                        platform::ListSubfolderNames(place_ + "/bench-00000001").size());
            std::fflush(stdout);
            step_ = 1;
            probe_.Begin();
            testing_files::WriteFile(user_ + "/GTASAsf1.b",
                                     testing_files::CompleteSave("A new save", 99));
            made_ = NowNs();
            madeAt_ = wxDateTime::Now();
            wxTimer standIn(frame_, BrimvaleFrame::ID_AUTOBACKUPTIMER);
            wxTimerEvent tick(standIn);
            frame_->GetEventHandler()->ProcessEvent(tick);
            return;
        }
        if (step_ == 1 && InPlace()) {
            std::printf("  a new backup in the place after %8.1f ms, longest stall %7.1f ms "
                        "(target: under 2 s, each stall under 100 ms)\n",
                        (NowNs() - made_) / 1e6, probe_.LongestMs());
            std::fflush(stdout);
            Stop();
            frame_->Close();
        }
    }

    BrimvaleFrame* frame_;
    std::shared_ptr<bool> startupRun_ = StartupRun(frame_);
    wxString user_;
    wxString place_;
    StallProbe probe_;
    int step_ = 0;
    long long begun_ = NowNs();
    long long made_ = 0;
    wxDateTime madeAt_;
};

void SecondCopyBench(const char* self, int count) {
    testing_files::TempDir root;
    const wxString home = MakeBigHome(root.path(), count);
    // A place chosen before and holding its marker, none of the backups yet: what the first
    // choice of a place starts with.
    const wxString place = root / "place";
    testing_files::MakeDirs(place);
    testing_files::WriteFile(place + "/brimvale-second-copy.txt",
                             "This folder holds a second copy of Brimvale's backups.\n");
    const wxString settings = home + "/config/Quenlyn's Lab/Brimvale.conf";
    testing_files::WriteFile(settings, testing_files::ReadFile(settings) +
                                           "SecondCopyPlace=" + std::string(place.fn_str()) +
                                           "\nSecondCopyMachine=bench-00000001\n");
    std::printf("the second copy of %d backups in a folder (target: each stall under 100 ms):\n",
                count);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.fn_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").fn_str(), 1);
        unsetenv("XDG_DATA_HOME");
        execl(self, self, "second-copy-probe", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("  the window ended with status %d\n", status);
}

// Empties the system's file cache (root only), so that the window's first reading finds
// nothing of the backups in memory, as after a reboot. False where it may not.
bool DropFileCache() {
    sync();
    FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (!drop)
        return false;
    const bool dropped = std::fputs("3\n", drop) >= 0;
    return std::fclose(drop) == 0 && dropped;
}

void Stalls(const char* self, const std::vector<int>& counts, bool cold) {
    for (const int count : counts) {
        testing_files::TempDir root;
        const wxString home = MakeBigHome(root.path(), count);
        const bool dropped = cold && DropFileCache();
        if (cold && !dropped)
            std::printf("(the file cache could not be emptied: that needs root)\n");
        std::printf("stalls of the window with %d backups%s (target: each under 100 ms):\n", count,
                    dropped ? ", the file cache empty at start" : "");
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("HOME", home.fn_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/config").fn_str(), 1);
            unsetenv("XDG_DATA_HOME");
            execl(self, self, "stalls-probe", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("  the window ended with status %d\n", status);
    }
}

class BenchApp : public wxApp {
public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        if (Mode == "startup-probe") {
            auto* frame = new BrimvaleFrame(nullptr);
            frame->Show();
            SetTopWindow(frame);
            new StartupProbe(frame, frame);
            return true;
        }
        if (Mode == "stalls-probe") {
            // What the window would tell the player is printed instead.
            delete wxLog::SetActiveTarget(new wxLogStderr);
            wxString home;
            wxGetEnv("HOME", &home);
            auto* frame = new BrimvaleFrame(nullptr);
            frame->Show();
            SetTopWindow(frame);
            static Answers answers;
            answers.Register();
            new StallDriver(frame, home + "/user");
            return true;
        }
        if (Mode == "second-copy-probe") {
            delete wxLog::SetActiveTarget(new wxLogStderr);
            wxString home;
            wxGetEnv("HOME", &home);
            auto* frame = new BrimvaleFrame(nullptr);
            frame->Show();
            SetTopWindow(frame);
            static Answers answers;
            answers.Register();
            new SecondCopyDriver(frame, home + "/user", wxPathOnly(home) + "/place");
            return true;
        }
        if (Mode == "minimal-probe") {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "minimal");
            frame->SetClientSize(550, 290);
            BuildMinimalFrame(frame);
            frame->Centre();
            frame->Show();
            SetTopWindow(frame);
            new StartupProbe(frame, nullptr);
            return true;
        }
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    Mode = argc > 1 ? argv[1] : "";
    for (int i = 2; i < argc; ++i)
        Args.push_back(argv[i]);
    if (Mode == "startup") {
        Startup(argv[0]);
        return 0;
    }
    if (Mode == "stalls") {
        std::vector<int> counts;
        bool cold = false;
        for (const std::string& arg : Args) {
            if (arg == "--cold")
                cold = true;
            else
                counts.push_back(std::atoi(arg.c_str()));
        }
        if (counts.empty())
            counts = {20000, 100000};
        Stalls(argv[0], counts, cold);
        return 0;
    }
    if (Mode == "second-copy") {
        SecondCopyBench(argv[0], Args.empty() ? 20000 : std::atoi(Args[0].c_str()));
        return 0;
    }
    if (Mode.empty()) {
        std::fprintf(stderr,
                     "usage: %s startup | stalls [--cold] [count...] | second-copy [count]\n",
                     argv[0]);
        return 2;
    }
    int one = 1;
    char* args[] = {argv[0], nullptr};
    return wxEntry(one, args);
}

#include "tests/GuiFixture.h"

#include "core/platform/Processes.h"
#include "core/platform/UserPaths.h"

#include <wx/app.h>
#include <wx/filepicker.h>
#include <wx/utils.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

void Pump(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(2);
    }
    return true;
}

namespace {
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
    static const std::function<bool(long)> original = BrimvaleFrame::ProcessExists;
    DefaultProcessExists = original;
    testing_files::MakeDirs(Home());
    testing_files::MakeDirs(root_ / "config");
    const wxString home = Home();
    const wxString config = root_ / "config";
    SetEnv(savedEnv_, "HOME", &home);
    SetEnv(savedEnv_, "XDG_CONFIG_HOME", &config);
    SetEnv(savedEnv_, "USERPROFILE", nullptr);
    log_ = new CapturedLog;
    previousLog_ = wxLog::SetActiveTarget(log_);
    BrimvaleFrame::ExitProcess = [this](int status) { exitStatuses.push_back(status); };
}

void FrameTest::TearDown() {
    if (frame) {
        if (frame->GameRunning && frame->GameProcess->GetPid() > 0) {
            const long pid = frame->GameProcess->GetPid();
            ::kill(-pid, SIGKILL);
            PumpUntil([this] { return !frame->GameRunning; }, 3000);
        }
        frame->AutoBackupTimer.Stop();
        delete frame;
        frame = nullptr;
    }
    BrimvaleFrame::ExitProcess = [](int status) { std::exit(status); };
    BrimvaleFrame::ProcessExists = DefaultProcessExists;
    wxLog::SetActiveTarget(previousLog_);
    delete log_;
    for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
        if (it->second == "\x01")
            wxUnsetEnv(it->first);
        else
            wxSetEnv(it->first, it->second);
    }
    savedEnv_.clear();
}

BrimvaleFrame* FrameTest::MakeFrame() {
    frame = new BrimvaleFrame(nullptr, wxID_ANY);
    // The tests run the start-up step themselves, once their fixtures are in place.
    frame->StartConfigTimer.Stop();
    frame->Show();
    return frame;
}

void FrameTest::RunStartConfig() {
    wxTimerEvent event(frame->StartConfigTimer);
    frame->OnStartConfigTrigger(event);
}

wxString FrameTest::SettingsFile() const {
    return root_ / "config/Quenlyn's Lab/Brimvale.conf";
}

void FrameTest::WriteSettings(const std::string& lines) {
    testing_files::MakeDirs(root_ / "config/Quenlyn's Lab");
    testing_files::WriteFile(SettingsFile(), lines);
}

void FrameTest::PickUserFolder(const wxString& path) {
    frame->DirPickerCtrl1->SetPath(path);
    wxFileDirPickerEvent event(wxEVT_DIRPICKER_CHANGED, frame->DirPickerCtrl1,
                               BrimvaleFrame::ID_DIRPICKERCTRL1, path);
    frame->OnUserFolderChanged(event);
}

void FrameTest::PickInstallFolder(const wxString& path) {
    frame->DirPickerCtrl2->SetPath(path);
    wxFileDirPickerEvent event(wxEVT_DIRPICKER_CHANGED, frame->DirPickerCtrl2,
                               BrimvaleFrame::ID_DIRPICKERCTRL2, path);
    frame->OnInstallFolderChanged(event);
}

void FrameTest::Click(long id) {
    wxWindow* window = frame->FindWindow(id);
    ASSERT_NE(window, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, static_cast<int>(id));
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

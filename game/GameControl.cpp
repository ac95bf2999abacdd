// The Run button: start the game with the chosen priority, kill it on the next press, and
// follow its end.
#include "ui/BrimvaleMain.h"

#include "backup/BackupOps.h"
#include "backup/SaveSlots.h"
#include "game/GameLaunch.h"
#include "platform/FileOps.h"
#include "platform/Processes.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/spinctrl.h>

void BrimvaleFrame::SetRunLabel(const wxString& label) {
    if (Button2->GetLabel() != label)
        Button2->SetLabel(label);
}

void BrimvaleFrame::StopAutoBackupTimer() {
    if (AutoBackupTimer.IsRunning())
        AutoBackupTimer.Stop();
}

void BrimvaleFrame::OnRunButtonClick(wxCommandEvent&) {
    RunGTAProcess();
}

void BrimvaleFrame::RunGTAProcess() {
    const wxString installFolder = InstallFolder();
    if (CheckBox2->GetValue()) {
        const wxString cleoSaves =
            saves::JoinPath(saves::JoinPath(installFolder, "cleo"), "cleo_saves");
        if (wxDirExists(cleoSaves))
            saves::RemoveFolderTree(cleoSaves);
    }
    if (!wxDirExists(installFolder)) {
        wxLogError(_("Set the GTA Install Dir first!"));
        return;
    }

    if (GameRunning) {
        if (!KillGameProcess(_("Error killing the GTASA process! Aborting..."))) {
            KillFailed = false;
            return;
        }
        GameRunning = false;
        SetRunLabel(_("Run GTA San Andreas"));
        return;
    }

    const wxString exePath = saves::JoinPath(installFolder, "gta_sa.exe");
    const std::vector<wxString> command =
        game::LaunchCommand(exePath, platform::FindInPath("wine"));
    // The toolkit applies the priority in the child before the game starts, on a scale that
    // runs the other way round on this system. A raise above normal may be refused to an
    // ordinary user: the game then runs at normal priority.
    GameProcess->SetPriority(
        static_cast<unsigned>(game::ToolkitPriorityFor(SpinCtrl2->GetValue())));
    long pid = 0;
    if (!command.empty()) {
        std::vector<const wchar_t*> argv;
        for (const wxString& argument : command)
            argv.push_back(argument.wc_str());
        argv.push_back(nullptr);
        // The game leads its own process group, so that a kill takes its children with it.
        pid = wxExecute(argv.data(), wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, GameProcess,
                        &LaunchEnv);
    }
    if (pid == 0) {
        GameRunning = false;
        wxLogError(_("Error during game execution!"));
        SetRunLabel(_("Run GTA San Andreas"));
        StopAutoBackupTimer();
        return;
    }
    GameRunning = true;
    SetRunLabel(_("Kill GTASA Process"));
    if (!AutoBackupTimer.IsRunning() && CheckBox1->GetValue())
        AutoBackupTimer.Start(SpinCtrl1->GetValue(), wxTIMER_CONTINUOUS);
}

bool BrimvaleFrame::KillGameProcess(const wxString& failureMessage) {
    const long pid = GameProcess->GetPid();
    wxProcess::Kill(pid, wxSIGKILL, wxKILL_CHILDREN);
    bool killed = false;
    for (;;) {
        if (!ProcessExists(pid)) {
            killed = true;
            break;
        }
        if (KillWaitCount > 9) {
            wxLogError(failureMessage);
            KillFailed = true;
            break;
        }
        ++KillWaitCount;
        platform::SleepMilliseconds(1000);
    }
    KillWaitCount = 0;
    StopAutoBackupTimer();
    return killed;
}

void BrimvaleFrame::OnTerminate(wxProcessEvent& event) {
    // A late end event of a game that was killed must not reset a game started after it.
    if (event.GetPid() != GameProcess->GetPid())
        return;
    StopAutoBackupTimer();
    if (event.GetExitCode() != 0)
        wxLogError(_("An error as occurred!\nExit code: %d"), event.GetExitCode());
    GameRunning = false;
    SetRunLabel(_("Run GTA San Andreas"));
}

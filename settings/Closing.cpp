// Every close request ends here: the settings are saved first, a game this program started is
// stopped, and the program ends.
#include "ui/BrimvaleMain.h"

#include "platform/FileOps.h"

#include <wx/log.h>
#include <wx/snglinst.h>

void BrimvaleFrame::OnClose(wxCloseEvent&) {
    SaveSettings();
    if (GameRunning && ProcessExists(GameProcess->GetPid())) {
        const long pid = GameProcess->GetPid();
        wxProcess::Kill(pid, wxSIGKILL, wxKILL_CHILDREN);
        int waits = 0;
        while (ProcessExists(pid)) {
            if (waits >= 10) {
                wxLogError(_("Error Killing the GTASA Process! Aborting..."));
                break;
            }
            ++waits;
            platform::SleepMilliseconds(1000);
        }
        if (AutoBackupTimer.IsRunning())
            AutoBackupTimer.Stop();
    }
    // The error above must be seen before the program ends.
    if (wxLog* log = wxLog::GetActiveTarget())
        log->Flush();
    // The lock file holds this process's id: left behind, a later process that happens to get
    // the same id would make the next start look like a second instance.
    ReleaseInstanceLock();
    ExitProcess(0);
}

void BrimvaleFrame::ReleaseInstanceLock() {
    delete InstanceChecker;
    InstanceChecker = nullptr;
}

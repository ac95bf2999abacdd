// The one-shot start-up step: settings into the controls, the folders into their rows (found on
// the first run), the backups list, the executable, the save slots' times, the launch folder.
#include "settings/StartConfig.h"

#include "backup/SaveSlots.h"
#include "platform/FileTimes.h"
#include "platform/UserPaths.h"
#include "ui/BrimvaleMain.h"

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/spinctrl.h>

#include <vector>

namespace {

// Where the game is usually installed, tried in this order on the first run.
const std::vector<wxString>& InstallCandidates() {
    // Outside Windows the list is empty, so the first-run search finds no install folder and
    // leaves that row alone.
    static const std::vector<wxString> candidates = {
#ifdef __WINDOWS__
        "C:\\GTA San Andreas",
        "C:\\Program Files\\GTA San Andreas",
        "C:\\Program Files\\Grand Theft Auto San Andreas",
        "C:\\Program Files\\Rockstar Games\\GTA San Andreas",
        "C:\\Program Files\\Rockstar Games\\Grand Theft Auto San Andreas",
        "C:\\Program Files (x86)\\GTA San Andreas",
        "C:\\Program Files (x86)\\Grand Theft Auto San Andreas",
        "C:\\Program Files (x86)\\Rockstar Games\\GTA San Andreas",
        "C:\\Program Files (x86)\\Rockstar Games\\Grand Theft Auto San Andreas",
#endif
    };
    return candidates;
}

// Ends in a comma because FirstStepsMessage continues the sentence on its next line.
wxString SettingsPlaceLine() {
#ifdef __WINDOWS__
    return _("The program settings are saved in the Windows registry,");
#else
    return wxString::Format(_("The program settings are saved in the file %s,"),
                            platform::SettingsFilePath());
#endif
}

} // namespace

namespace settings {

wxString FirstStepsMessage() {
    return SettingsPlaceLine() + "\n" + _("they are saved when the program is closed.") + "\n" +
           _("To delete the configuration just open the program with") + "\n" +
           _("the \"--uninstall\" argument (without quotes...) ");
}

// The list's order decides: if both the first and the third folder exist, the first is returned.
wxString FirstInstallCandidate() {
    for (const wxString& candidate : InstallCandidates()) {
        if (wxDirExists(candidate))
            return candidate;
    }
    return wxString();
}

} // namespace settings

// The order matters: LoadSettings fills the Loaded fields and the first-run flag, the rows are
// filled from them, and the checks further down rely on the finished rows.
void BrimvaleFrame::OnStartConfigTrigger(wxTimerEvent&) {
    UserProfileDir = platform::ProfileFolder();
    EnsureSettings();
    LoadSettings();
    // A stored folder that is gone is skipped without a message, and its row stays as it was.
    if (wxDirExists(LoadedInstallFolder))
        SetFolderRowAccepted(DirPickerCtrl2, TextCtrl1, StaticBitmap1, LoadedInstallFolder);
    if (wxDirExists(LoadedUserFolder))
        SetFolderRowAccepted(DirPickerCtrl1, TextCtrl2, StaticBitmap2, LoadedUserFolder);

    if (FirstRunFlag) {
        // Both boxes are modal, so the search and the rest of this step wait until the player has
        // closed them.
        wxMessageBox(_("To begin, the program will try to search the game folders,\nverifying the "
                       "existence of the most common installation\npaths, if the process fails "
                       "you can configure them later..."),
                     _("Hello!"), wxOK | wxCENTRE | wxICON_INFORMATION, nullptr);
        wxMessageBox(settings::FirstStepsMessage(), _("First steps:"),
                     wxOK | wxCENTRE | wxICON_INFORMATION, nullptr);
        // A folder found by this search replaces one just taken from the settings; when nothing is
        // found, the row is left as it is.
        const wxString userFiles = saves::JoinPath(saves::JoinPath(UserProfileDir, "Documents"),
                                                   "GTA San Andreas User Files");
        if (wxDirExists(userFiles))
            SetFolderRowAccepted(DirPickerCtrl1, TextCtrl2, StaticBitmap2, userFiles);
        const wxString install = settings::FirstInstallCandidate();
        if (!install.empty())
            SetFolderRowAccepted(DirPickerCtrl2, TextCtrl1, StaticBitmap1, install);
    }

    // Read only after the first-run search, so that folders it has just found count in the checks
    // below.
    const wxString installFolder = InstallFolder();
    const wxString userFolder = UserFolder();
    if (!wxDirExists(installFolder)) {
        // This step only disables controls; it does not enable them again when the folder exists.
        CheckBox2->Disable();
        SpinCtrl2->Disable();
    }
    if (!wxDirExists(userFolder)) {
        Grid1->Disable();
        CheckBox1->Disable();
    }
    // The path is built even when there is no user folder, so each use below checks `userFolder`
    // first.
    const wxString backups = saves::BackupsFolderPath(userFolder);
    if (wxDirExists(userFolder) && !wxDirExists(backups)) {
        wxLogNull quiet; // a failure here is silent: the list is then simply not filled
        // Without the flag for full paths only the last folder is created; its parent was checked
        // just above.
        wxFileName::Mkdir(backups, wxS_DIR_DEFAULT, 0);
    }
    // Looks at the disk again because the creation above may have failed.
    if (wxDirExists(userFolder) && wxDirExists(backups))
        ReloadBackupList();
    if (wxDirExists(installFolder) &&
        wxFileName::Exists(saves::JoinPath(installFolder, "gta_sa.exe")))
        IdentifyGameExe();
    // Slots count from 1 and the array from 0: the time of slot 1 goes to SaveSlotTimes[0]. A slot
    // without a file keeps the value it had, and a time that cannot be read is stored as an
    // invalid date.
    if (wxDirExists(userFolder)) {
        for (int slot = 1; slot <= saves::SlotCount; ++slot) {
            const wxString path = saves::SlotFilePath(userFolder, saves::SlotText(slot));
            if (wxFileName::Exists(path))
                SaveSlotTimes[slot - 1] = platform::ModificationTime(path);
        }
    }
    // Uses the folder read after the search, so one found on the first run is the launch folder at
    // once.
    LaunchEnv.cwd = installFolder;
}

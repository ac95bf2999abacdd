// The auto-backup watcher: at every tick, each save the game has finished writing since it was
// last seen is copied into a new stamped backup folder.
#include "ui/BrimvaleMain.h"

#include "backup/SaveSlots.h"
#include "platform/FileOps.h"
#include "platform/FileTimes.h"
#include "platform/Processes.h"

#include <wx/filename.h>
#include <wx/log.h>

namespace {
// Two invalid times count as the same; an invalid and a valid one differ.
bool SameTime(const wxDateTime& a, const wxDateTime& b) {
    if (!a.IsValid() || !b.IsValid())
        return a.IsValid() == b.IsValid();
    return a == b;
}
} // namespace

void BrimvaleFrame::OnAutoBackupTrigger(wxTimerEvent&) {
    const wxString userFolder = UserFolder();
    // Nothing happened in the folder and no save is waiting: nothing can have changed.
    if (!SaveFolderChanges->MaybeChanged(userFolder) && !BackupPending)
        return;
    BackupPending = false;
    for (int slot = 1; slot <= saves::SlotCount; ++slot) {
        const wxString slotText = saves::SlotText(slot);
        const wxString path = saves::SlotFilePath(userFolder, slotText);
        // One query says whether anything is there and when it was last written.
        bool exists = false;
        const wxDateTime written = platform::ModificationTime(path, &exists);
        if (!exists || SameTime(written, SaveSlotTimes[slot - 1]))
            continue;
        // Has the game finished writing? An open file does not stop others from opening it for
        // writing here, so also ask whether a process of the game still holds it open.
        if (!wxFileName::IsFileWritable(path) ||
            platform::GroupHoldsFileForWriting(GameProcess->GetPid(), path)) {
            BackupPending = true;
            continue;
        }
        const wxDateTime seen = platform::ModificationTime(path);
        LastBackupTime = wxDateTime::UNow();
        LastBackupStamp = saves::MakeStamp(LastBackupTime);
        const wxString folder = saves::BackupFolderPath(userFolder, LastBackupStamp);
        // A backup of another slot took this second's folder: try again at a later tick, when
        // the stamp is new.
        if (wxFileName::Exists(folder, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW)) {
            BackupPending = true;
            continue;
        }
        SaveSlotTimes[slot - 1] = seen;
        if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, 0))
            continue; // reported by the toolkit, once for this save
        if (!platform::CopyFileNoReplace(path,
                                         saves::JoinPath(folder, saves::SlotFileName(slotText)))) {
            wxRmdir(folder);
            wxLogError(_("Can't backup the save of slot %s!"), slotText);
            continue;
        }
        ReloadBackupList();
    }
}

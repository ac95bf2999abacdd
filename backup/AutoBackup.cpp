// The auto-backup watcher: at every tick, each save the game has finished writing since it was
// last seen is copied into a new stamped backup folder.
#include "ui/BrimvaleMain.h"

#include "backup/BackupOps.h"
#include "backup/SaveSlots.h"
#include "platform/FileOps.h"
#include "platform/FileTimes.h"
#include "platform/Processes.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <memory>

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
    // Nothing happened in the folder and no save is waiting: nothing can have changed. Saves
    // that are links to files elsewhere change without a sign here, so they are always looked at.
    if (!SaveFolderChanges->MaybeChanged(userFolder) && !BackupPending && !SlotLinks)
        return;
    BackupPending = false;
    SlotLinks = false;
    const long game = GameProcess->GetPid();
    for (int slot = 1; slot <= saves::SlotCount; ++slot) {
        const wxString slotText = saves::SlotText(slot);
        const wxString path = saves::SlotFilePath(userFolder, slotText);
        SlotLinks =
            SlotLinks || wxFileName::Exists(path, wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW);
        // One query says whether anything is there and when it was last written.
        bool exists = false;
        const wxDateTime written = platform::ModificationTime(path, &exists);
        if (!exists || SameTime(written, SaveSlotTimes[slot - 1]))
            continue;
        // Has the game finished writing? An open file does not stop others from opening it for
        // writing here, so also ask whether a process of the game still holds it open.
        if (!wxFileName::IsFileWritable(path) || platform::GroupHoldsFileForWriting(game, path)) {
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
        // A save whose backup failed is tried again at every tick, but reported only once.
        const bool reported = SameTime(FailedSaveTimes[slot - 1], seen);
        bool created = false;
        {
            std::unique_ptr<wxLogNull> quiet(reported ? new wxLogNull : nullptr);
            created = wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, 0);
        }
        if (!created) {
            FailedSaveTimes[slot - 1] = seen;
            BackupPending = true;
            continue;
        }
        const wxString copy = saves::JoinPath(folder, saves::SlotFileName(slotText));
        const bool copied = platform::CopyFileNoReplace(path, copy);
        // The game may have started writing again while the copy was made: such a copy is
        // thrown away and the save is taken once it is finished.
        if (copied && (!SameTime(platform::ModificationTime(path), seen) ||
                       platform::GroupHoldsFileForWriting(game, path))) {
            saves::RemoveFolderTree(folder);
            BackupPending = true;
            continue;
        }
        if (!copied) {
            saves::RemoveFolderTree(folder);
            if (!reported)
                wxLogError(_("Can't backup the save of slot %s!"), slotText);
            FailedSaveTimes[slot - 1] = seen;
            BackupPending = true;
            continue;
        }
        SaveSlotTimes[slot - 1] = seen;
        FailedSaveTimes[slot - 1] = wxDateTime();
        ReloadBackupList();
    }
}

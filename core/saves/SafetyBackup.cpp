#include "core/saves/SafetyBackup.h"

#include "core/platform/FileOps.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace saves {
namespace {

// How many seconds past `now` a backup looks for a free name.
constexpr int SecondsAhead = 60;

bool HeldByABackup(const BackupCatalogue& backups, const wxString& save, int slot) {
    bool exists = false;
    const wxDateTime written = platform::ModificationTime(save, &exists);
    if (written.IsValid()) {
        // Copies keep the save's time: the copies of that time are the ones to look at.
        for (const BackupId id : backups.CopiesWrittenAt(slot, written.GetValue().GetValue())) {
            if (platform::SameFileOrBytes(save, backups.CopyPath(id)))
                return true;
        }
    }
    const wxString newest = backups.NewestCopy(slot);
    return !newest.empty() && platform::SameFileOrBytes(save, newest);
}

} // namespace

bool KeepSaveBeforeRestore(BackupCatalogue& backups, const wxString& userFolder, int slot,
                           const wxDateTime& now, wxString* why) {
    auto failed = [why](const wxString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const wxString save = SlotFilePath(userFolder, SlotText(slot));
    if (!platform::ExistsNoFollow(save))
        return true;
    if (backups.UserFolder() == userFolder && HeldByABackup(backups, save, slot))
        return true;
    wxString stamp, folder;
    for (int ahead = 0; ahead <= SecondsAhead; ++ahead) {
        stamp = MakeStamp(now + wxTimeSpan::Seconds(ahead));
        folder = BackupFolderPath(userFolder, stamp);
        if (!platform::ExistsNoFollow(folder))
            break;
    }
    if (platform::ExistsNoFollow(folder))
        return failed(_("Every backup folder name of the next minute is taken."));
    wxLogNull quiet; // the failure is the caller's to report, in the program's words
    platform::ForgetLastFailure();
    if (!MakeBackupsFolder(userFolder) || !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, 0))
        return failed(platform::LastFailureText());
    const wxString copy = platform::JoinPath(folder, SlotFileName(SlotText(slot)));
    // The copy must have the save's bytes, or it keeps nothing.
    if (!platform::CopyFileNoReplace(save, copy) || !platform::SameFileOrBytes(save, copy)) {
        const wxString reason = platform::LastFailureText();
        platform::RemoveFolderTree(folder);
        return failed(reason.empty() ? wxString(_("The copy differs from the save.")) : reason);
    }
    if (backups.UserFolder() == userFolder)
        backups.AddMade(stamp, slot, IsCompleteSave(copy), false); // the restore's backup stays
    return true;
}

} // namespace saves

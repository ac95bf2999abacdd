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

// A backup of `slot` holds the save `save` with the CLEO file `cleo` (empty: none): its copy has
// the save's bytes, and it keeps the same CLEO file beside it, or none where there is none.
bool HeldByABackup(const BackupCatalogue& backups, const wxString& save, const wxString& cleo,
                   int slot) {
    auto holds = [&](const wxString& copy) {
        return !copy.empty() && platform::SameFileOrBytes(save, copy) &&
               KeepsTheSameCleo(copy, SlotText(slot), cleo);
    };
    bool exists = false;
    const wxDateTime written = platform::ModificationTime(save, &exists);
    if (written.IsValid()) {
        // Copies keep the save's time: the copies of that time are the ones to look at.
        for (const BackupId id : backups.CopiesWrittenAt(slot, written.GetValue().GetValue())) {
            if (holds(backups.CopyPath(id)))
                return true;
        }
    }
    return holds(backups.NewestCopy(slot));
}

} // namespace

platform::Result KeepSaveBeforeRestore(BackupCatalogue& backups, const wxString& userFolder,
                                       const wxString& installFolder, int slot,
                                       const wxDateTime& now) {
    auto failed = [](const wxString& reason) { return platform::Result::Failure(reason); };
    const wxString save = SlotFilePath(userFolder, SlotText(slot));
    if (!platform::ExistsNoFollow(save))
        return platform::Result::Success();
    // The slot's CLEO file as it is now, whatever its time: what the restore replaces.
    wxString cleo = CleoFilePath(installFolder, SlotText(slot));
    if (!cleo.empty() && !platform::ExistsNoFollow(cleo))
        cleo.clear();
    if (backups.UserFolder() == userFolder && HeldByABackup(backups, save, cleo, slot))
        return platform::Result::Success();
    const wxString stamp = FreeStamp(userFolder, now);
    if (stamp.empty())
        return failed(_("Every backup folder name of the next minute is taken."));
    const wxString folder = BackupFolderPath(userFolder, stamp);
    wxLogNull quiet; // the failure is the caller's to report, in the program's words
    if (const platform::Result backups = EnsureBackupsFolder(userFolder); !backups)
        return backups;
    if (const platform::Result made = platform::MakeFolder(folder); !made)
        return made;
    const wxString copy = BackupCopyPath(userFolder, stamp, SlotText(slot));
    // The copy must have the save's bytes, or it keeps nothing. (Its time and permission bits
    // are the save's where the file system keeps them; the bytes are what counts.)
    platform::Result copied = platform::CopyFileNoReplace(save, copy);
    bool same = copied && platform::SameFileOrBytes(save, copy);
    // The CLEO file beside it, copied and checked the same way.
    if (same && !cleo.empty()) {
        const wxString cleoCopy = platform::JoinPath(folder, CleoFileName(SlotText(slot)));
        copied = platform::CopyFileNoReplace(cleo, cleoCopy);
        same = copied && platform::SameFileOrBytes(cleo, cleoCopy);
    }
    if (!same) {
        // A copy that stays behind would be listed as a backup of the save: the player is told.
        const platform::Result removed = platform::RemoveFolderTree(folder);
        wxString reason = copied ? wxString(_("The copy differs from the save.")) : copied.Words();
        if (!removed)
            reason += "\n" + wxString::Format(_("The folder %s could not be removed: %s"), folder,
                                              removed.Words());
        return failed(reason);
    }
    if (backups.UserFolder() == userFolder)
        backups.AddMade(stamp, slot, IsCompleteSave(copy), false); // the restore's backup stays
    return platform::Result::Success();
}

RestoreOutcome RestoreKeepingTheSave(BackupCatalogue& backups, const wxString& userFolder,
                                     const wxString& installFolder, BackupId id,
                                     const wxDateTime& now) {
    RestoreOutcome outcome;
    if (!backups.Has(id)) {
        outcome.step = RestoreOutcome::Step::CopyGone;
        outcome.result = platform::Result::Failure(_("The backup's copy is gone."));
        return outcome;
    }
    const BackupRow backup = backups.Row(id);
    const wxString copy = backups.CopyPath(id);
    if (!copy.empty() && !platform::ExistsNoFollow(copy)) {
        // Removed since it was read: nothing to restore. The list shows what is there now.
        outcome.step = RestoreOutcome::Step::CopyGone;
        outcome.result = platform::Result::Failure(_("The backup's copy is gone."));
        backups.Refresh(id);
        return outcome;
    }
    // The save the restore replaces is kept in a backup first, unless one holds it already: the
    // slot's .bak alone would be lost to a second restore.
    const int slot = backups.Get(id).slot;
    if (slot != 0) {
        outcome.result = KeepSaveBeforeRestore(backups, userFolder, installFolder, slot, now);
        if (!outcome.result) {
            outcome.step = RestoreOutcome::Step::SaveNotKept;
            return outcome;
        }
    }
    outcome.result = RestoreBackupFrom(backup.backups, userFolder, installFolder, backup.stamp,
                                       backup.slot, nullptr, &outcome.kept);
    outcome.step =
        outcome.result ? RestoreOutcome::Step::Restored : RestoreOutcome::Step::NotRestored;
    return outcome;
}

} // namespace saves

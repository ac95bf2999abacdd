// What the backup buttons and the watcher do to files, with plain inputs and results.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <functional>
#include <vector>

namespace saves {

// A backup as the operations on files take it.
struct BackupRow {
    wxString backups;   // the backups folder it is in
    wxString stamp;     // the backup folder's name
    wxString name;      // the save's name read from the folder's first entry
    wxString slot;      // "1" up to SlotCount, or empty when the first entry is no slot file
    bool whole = false; // known to be a whole save of the game
};

// Make the backups folder of `userFolder` if it is not there (with the folders above it where
// backups are kept outside the user-files folder). Success when it is there afterwards;
// otherwise the system's reason (a file in its place, a folder that may not be written).
platform::Result EnsureBackupsFolder(const wxString& userFolder);

// True when `name` is a single folder entry name (no separator, not "." or "..").
bool IsPlainEntryName(const wxString& name);

// The steps a restore reaches, one after the other (a test stops the program at each of them to
// see that the next start finishes or undoes it).
enum class RestoreStep { Copied, BakAside, SaveKept, Restored };

// Put the backup `stamp` of slot `slot`, kept in the backups folder `backups`, back into its slot
// in `userFolder`, keeping the save it replaces as the slot's .bak file. All or nothing: the copy
// is made beside the slot first, the old .bak steps aside, the current save gets the .bak name as
// a second name, and the copy takes the slot in one step; on any failure everything is put back
// as it was. A restore cut short (the program killed) is finished or undone by
// RecoverInterruptedWork at the next start, and a restore whose earlier one cannot be finished or
// undone does not begin. `afterStep` is told each step reached. A failure tells the cause in the
// player's words (the backup is gone, or the system's own reason: no space left, a read-only
// folder, the file in use). `kept`, when given, is told whether the restored save (and the .bak
// where it is a copy) could be given the file times and permission bits of what it copies.
platform::Result RestoreBackupFrom(const wxString& backups, const wxString& userFolder,
                                   const wxString& stamp, const wxString& slot,
                                   const std::function<void(RestoreStep)>& afterStep = nullptr,
                                   platform::Result* kept = nullptr);

// At start: finish or undo the restores that a program which is no longer running left
// half-done in `userFolder`, so that no save and no .bak is lost, and remove the temporary files
// it left beside the saves and beside the files slots link to. Quick whatever the number of
// backups: a restore runs it first. A step that fails is told (the first such failure) and no
// step that could lose a save follows it: what is left is tried again at the next call.
platform::Result RecoverInterruptedWork(const wxString& userFolder);

// At start too, for each backup folder `name` of `backups` that holds nothing or holds
// temporaries (the catalogue's first reading does this in its pass): what such a program left
// there is removed: the copies it cut short, and the backup folder itself when it holds nothing
// and has not changed for EmptyBackupFolderAgeSeconds (a folder being filled now is younger).
// True when the folder went. Safe beside a running backup and from another thread.
constexpr int EmptyBackupFolderAgeSeconds = 60;
bool ClearLeftoversIn(const wxString& backups, const wxString& name);

} // namespace saves

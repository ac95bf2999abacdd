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
    wxString name;      // the save's name read from its copy
    wxString slot;      // "1" up to SlotCount, or empty when it holds no slot's copy
    bool whole = false; // known to be a whole save of the game
    bool cleo = false;  // it keeps the slot's CLEO file beside its copy
};

// Make the backups folder of `userFolder` if it is not there (with the folders above it where
// backups are kept outside the user-files folder). Success when it is there afterwards;
// otherwise the system's reason (a file in its place, a folder that may not be written).
platform::Result EnsureBackupsFolder(const wxString& userFolder);

// True when `name` is a single folder entry name (no separator, not "." or "..").
bool IsPlainEntryName(const wxString& name);

// The steps a restore reaches, one after the other (a test stops the program at each of them to
// see that the next start finishes or undoes it). The CLEO steps come only where the restore
// changes the slot's CLEO file.
enum class RestoreStep {
    Copied,       // the backup's save waits beside the slot under a temporary name
    CleoMarked,   // a marker beside the slot says where the slot's CLEO file is
    CleoKept,     // the slot's CLEO file has a second name (or a marker says it has none)
    CleoCopied,   // the backup's CLEO file waits beside it under a temporary name
    BakAside,     // the old .bak stepped aside (or a marker says there was none)
    SaveKept,     // the slot's save has the .bak name as a second name
    CleoRestored, // the slot's CLEO file is the backup's, or gone where the backup keeps none
    Restored,     // the backup's save has taken the slot
};

// The CLEO save folder a restore into the game of `installFolder` puts a CLEO file into: where
// the game has CLEO (its `cleo` folder); empty otherwise, where nothing would load one.
wxString CleoFolderFor(const wxString& installFolder);

// Whether the backup whose copy of `slot` is `copy` keeps beside it the same CLEO file as `cleo`
// (the same file or the same bytes), or none where `cleo` is empty.
bool KeepsTheSameCleo(const wxString& copy, const wxString& slot, const wxString& cleo);

// Put the backup `stamp` of slot `slot`, kept in the backups folder `backups`, back into its slot
// in `userFolder`, keeping the save it replaces as the slot's .bak file; and where the game in
// `installFolder` has CLEO (its `cleo` folder), the slot's CLEO file with it: the one the backup
// keeps beside its copy takes the slot's place in `cleo/cleo_saves` (the folder made where it is
// missing), and where the backup keeps none, the slot is left without one. The CLEO file it
// replaces is not kept here: RestoreKeepingTheSave has kept it in the backup before the restore.
// All or nothing, both files or neither: the copies are made beside their places first, the old
// .bak steps aside, the slot's CLEO file and its save get second names, the CLEO file is put in
// place, and the save's copy takes the slot in one step, the step that makes the restore done;
// on any failure everything is put back as it was. A restore cut short (the program killed) is
// finished or undone, both files alike, by RecoverInterruptedWork at the next start, and a
// restore whose earlier one cannot be finished or undone does not begin. `afterStep` is told
// each step reached. A failure tells the cause in the player's words (the backup is gone, or the
// system's own reason: no space left, a read-only folder, the file in use). `kept`, when given,
// is told whether the restored files (and the .bak where it is a copy) could be given the file
// times and permission bits of what they copy.
platform::Result RestoreBackupFrom(const wxString& backups, const wxString& userFolder,
                                   const wxString& installFolder, const wxString& stamp,
                                   const wxString& slot,
                                   const std::function<void(RestoreStep)>& afterStep = nullptr,
                                   platform::Result* kept = nullptr);

// At start: finish or undo the restores that a program which is no longer running left
// half-done in `userFolder`, so that no save, no .bak and no CLEO file is lost and a slot's save
// and CLEO file are both the restored ones or both the ones from before (a marker beside the slot
// says where its CLEO file is, whatever install folder is chosen now), and remove the temporary
// files it left beside the saves, beside the files slots link to and beside the CLEO files.
// Quick whatever the number of backups: a restore runs it first. A step that fails is told (the
// first such failure) and no step that could lose a save follows it: what is left is tried again
// at the next call.
platform::Result RecoverInterruptedWork(const wxString& userFolder);

// At start too, for each backup folder `name` of `backups` that holds nothing or holds
// temporaries (the catalogue's first reading does this in its pass): what such a program left
// there is removed: the copies it cut short, and the backup folder itself when it holds nothing
// and has not changed for EmptyBackupFolderAgeSeconds (a folder being filled now is younger).
// True when the folder went. Safe beside a running backup and from another thread.
constexpr int EmptyBackupFolderAgeSeconds = 60;
bool ClearLeftoversIn(const wxString& backups, const wxString& name);

} // namespace saves

// What the backup buttons and the watcher do to files, with plain inputs and results.
#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

namespace saves {

struct BackupRow {
    wxString backups; // the backups folder it is in
    wxString stamp;   // the backup folder's name
    wxString name;    // the save's name read from the folder's first entry
    wxString slot;    // "1" up to SlotCount, or empty when the first entry is no slot file
    // The copy has the size of a whole save of the game. Only the size is looked at here, to
    // keep a list of thousands quick; a restore checks the whole format before it replaces a
    // whole save.
    bool saveSized = false;
};

// One row per folder directly in `backupsFolder`, in the order the listing yields them. Only the
// first entry of each folder is looked at. A folder that cannot be listed still gives a row.
std::vector<BackupRow> ListBackups(const wxString& backupsFolder);

// Make the backups folder of `userFolder` if it is not there (with the folders above it where
// backups are kept outside the user-files folder). True when it is there afterwards.
bool MakeBackupsFolder(const wxString& userFolder);

// Remove the backup `row` with everything in it. True when it is gone; otherwise `why`, when
// given, is told the system's reason in the player's words (a file in use, a read-only folder).
bool DeleteBackup(const BackupRow& row, wxString* why = nullptr);

// Remove every backup of `userFolder` (those kept inside it from before too), and nothing else.
// Goes on after a failure; true when all are gone, otherwise `why` is told the first failure's
// reason.
bool DeleteAllBackups(const wxString& userFolder, wxString* why = nullptr);

// True when `name` is a single folder entry name (no separator, not "." or "..").
bool IsPlainEntryName(const wxString& name);

// The steps of a restore, for tests that stop it half-way.
enum class RestoreStep { Copied, BakAside, SaveKept, Restored };

// Put the backup `stamp` of slot `slot` back into its slot, keeping the save it replaces as the
// slot's .bak file. All or nothing: the copy is made beside the slot first, the old .bak steps
// aside, the current save gets the .bak name as a second name, and the copy takes the slot in
// one step; on any failure everything is put back as it was. A restore cut short (the program
// killed) is finished or undone by RecoverInterruptedWork at the next start. `afterStep` is told
// each step reached.
bool RestoreBackup(const wxString& userFolder, const wxString& stamp, const wxString& slot,
                   const std::function<void(RestoreStep)>& afterStep = nullptr);
// The same for a backup in the backups folder `backups`. On failure `why`, when given, is told
// the cause in the player's words (the backup is gone, or the system's own reason: no space
// left, a read-only folder, the file in use).
bool RestoreBackupFrom(const wxString& backups, const wxString& userFolder, const wxString& stamp,
                       const wxString& slot,
                       const std::function<void(RestoreStep)>& afterStep = nullptr,
                       wxString* why = nullptr);

// Every backup of `userFolder`: those where its backups go, then those kept inside it from
// before when backups now go elsewhere.
std::vector<BackupRow> ListAllBackups(const wxString& userFolder);

// At start: finish or undo the restores that a program which is no longer running left
// half-done in `userFolder`, so that no save and no .bak is lost, and remove the temporary files
// it left beside the saves and beside the files slots link to. Quick whatever the number of
// backups: a restore runs it first.
void RecoverInterruptedWork(const wxString& userFolder);

// At start too: every backup of `userFolder` as ListAllBackups gives them, and in the same pass
// what such a program left among them is removed: the copies it cut short, and the backup
// folders that hold nothing and have not changed for EmptyBackupFolderAgeSeconds (a folder being
// filled now is younger). Safe beside a running backup and from another thread.
constexpr int EmptyBackupFolderAgeSeconds = 60;
std::vector<BackupRow> ClearLeftoversAndListBackups(const wxString& userFolder);

} // namespace saves

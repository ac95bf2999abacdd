// A save about to be replaced by a restore is first kept in a backup of its own, unless a backup
// holds its bytes already: a restore never loses a save, even one made while nothing watched.
#pragma once

#include "core/saves/BackupCatalogue.h"

#include <wx/datetime.h>
#include <wx/string.h>

namespace saves {

// When the save of `slot` in `userFolder`, with the slot's CLEO file as it is now in the game of
// `installFolder` (CleoFilePath; or none), is held by no backup of `backups` (none of its slot's
// copies with the save's time or its newest copy has its bytes and keeps the same CLEO file
// beside it, or none where there is none), copy both into a new backup stamped `now` (or the
// next free second within a minute), listed in `backups`: that backup keeps the CLEO file the
// restore replaces. A success when the save is held by a backup afterwards, or there is no save
// (a CLEO file of a slot without a save is the state of no save there is: it is not kept); a
// failure, with why, when it could not be kept: then nothing was left behind.
platform::Result KeepSaveBeforeRestore(BackupCatalogue& backups, const wxString& userFolder,
                                       const wxString& installFolder, int slot,
                                       const wxDateTime& now);

// What a restore came to.
struct RestoreOutcome {
    enum class Step {
        Restored,    // the backup is in its slot
        CopyGone,    // its copy was removed since it was read (the backup is read again)
        SaveNotKept, // the save it would replace could not be backed up first: nothing changed
        NotRestored, // the restore itself failed: nothing changed
    };
    Step step = Step::Restored;
    platform::Result result = platform::Result::Success(); // why, where it did not restore
    // Whether the restored save (and the .bak where it is a copy) could be given the file times
    // and permission bits of what it copies.
    platform::Result kept = platform::Result::Success();
};

// Put the backup `id` back into its slot in `userFolder`, and its CLEO file into the game of
// `installFolder` (or, where it keeps none, the slot left without one): first the save and CLEO
// file it replaces are kept in a backup of their own where no backup holds them
// (KeepSaveBeforeRestore, stamped `now`), then the restore (RestoreBackupFrom: the replaced save
// kept as the slot's .bak, both files or neither). No path skips the first step: a save that
// cannot be kept is not replaced.
RestoreOutcome RestoreKeepingTheSave(BackupCatalogue& backups, const wxString& userFolder,
                                     const wxString& installFolder, BackupId id,
                                     const wxDateTime& now);

} // namespace saves

// What a restore of a backup would change in its slot: the save there now and the backup, each
// read from its own bytes, and whether anything of the player's progress could be lost, so that
// the question before a restore shows both and is asked only then.
#pragma once

#include "core/saves/BackupCatalogue.h"
#include "core/saves/SaveDetails.h"

#include <wx/datetime.h>
#include <wx/string.h>

namespace saves {

// One side: a save file as it is now.
struct SaveSide {
    bool present = false; // a file is there
    SaveDetails details;  // its name, and where it is whole, what it tells of itself
    wxDateTime written;   // its modification time (a copy keeps the save's): invalid when none
};

struct RestorePreview {
    SaveSide inSlot; // the save the restore would replace
    SaveSide backup; // the backup's copy
    // The backup's bytes are those of the save in the slot already, and where the game has CLEO,
    // the slot's CLEO file is the one the backup keeps (or there is none in either): a restore
    // changes nothing.
    bool sameBytes = false;
    // Something could be lost: a save is in the slot, and the backup (there) is no whole save,
    // or shows less of the game done than the save it would replace.
    bool mayLose = false;
};

// The preview of a restore of `id` into its slot in `userFolder` (and its CLEO file into the game
// of `installFolder`). Reads the two saves once.
RestorePreview PreviewRestore(const BackupCatalogue& backups, const wxString& userFolder,
                              const wxString& installFolder, BackupId id);

} // namespace saves

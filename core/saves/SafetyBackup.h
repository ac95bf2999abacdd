// A save about to be replaced by a restore is first kept in a backup of its own, unless a backup
// holds its bytes already: a restore never loses a save, even one made while nothing watched.
#pragma once

#include "core/saves/BackupCatalogue.h"

#include <wx/datetime.h>
#include <wx/string.h>

namespace saves {

// When the save of `slot` in `userFolder` is held by no backup of `backups` (none of its
// slot's copies with the save's time or its newest copy has its bytes), copy it into a new
// backup stamped `now` (or the next free second within a minute), listed in `backups`. True
// when the save is held by a backup afterwards, or there is no save; false, with the reason in
// `why`, when it could not be kept: then nothing was left behind.
bool KeepSaveBeforeRestore(BackupCatalogue& backups, const wxString& userFolder, int slot,
                           const wxDateTime& now, wxString* why = nullptr);

} // namespace saves

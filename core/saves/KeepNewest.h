// The cap on backups, as a choice made of what the catalogue knows: per slot, the whole backups
// beyond the newest N by when each was made. No disk is read here.
#pragma once

#include "core/saves/BackupStore.h"

#include <functional>
#include <vector>

namespace saves {

struct KeepNewestChoice {
    std::vector<BackupId> beyond; // to remove
    // Of each slot with backups beyond, its newest whole backup: it stays, and what goes rests
    // on it being whole (it is read again before anything goes).
    std::vector<BackupId> keepers;
};

// With a cap of `perSlot` (0: none), the backups of `slot` (every slot for 0) beyond it. Only
// whole backups in folders named by a stamp count; a pinned one (`pinned`) is kept beside the
// newest, and the backup made last of a slot is never beyond.
KeepNewestChoice ChooseBeyondKeepNewest(const BackupStore& store, int perSlot, int slot,
                                        const std::function<bool(BackupId)>& pinned);

} // namespace saves

// Removing backups: to the desktop's trash, or for good (the cap, or the player's word where a
// disk has no trash) and then only what the program made. A job that takes its inputs and returns
// its results, run on the catalogue's worker.
#pragma once

#include "core/saves/Backup.h"
#include "core/saves/BackupReading.h"

#include <wx/string.h>

#include <functional>
#include <vector>

namespace saves {

// One backup to remove, as the catalogue knows it (its copy's size and time: a copy that
// differs now is left alone and read again).
struct RemovalTarget {
    BackupKey key;
    uint8_t slot = 0;
    long long size = -1;
    long long modified = 0;
    bool cleo = false; // the slot's CLEO file is beside its copy
};
RemovalTarget TargetOf(const Backup& backup);

enum class RemovalKind {
    ToTrash, // the folder with everything in it, to the desktop's trash
    ForGood, // the slot's copy this program made (with the slot's CLEO file beside it), then the
             // folder if nothing else is in it
};

struct RemovalRequest {
    std::vector<wxString> folders; // the backups folders the keys' indexes name
    std::vector<RemovalTarget> targets;
    RemovalKind kind = RemovalKind::ToTrash;
    // Of each slot here (the cap's), the backup that stays as its newest: read first, and where
    // it is no whole save after all, nothing of that slot goes.
    std::vector<RemovalTarget> keepers;
};

struct RemovalOutcome {
    std::vector<BackupKey> gone;    // gone from the disk
    std::vector<Backup> stayed;     // still there (a failure, a file of someone else's), read again
    std::vector<BackupKey> noTrash; // left as they were: their file system has no trash
    std::vector<BackupKey> notWhole; // keepers found to be no whole save
    size_t failed = 0;               // still there after a failure
    wxString why;                    // the first failure's reason
};

// Carry out `request`; `progress(done, total)` is told now and then.
RemovalOutcome RemoveBackups(const RemovalRequest& request, const JobControl& control,
                             const std::function<void(size_t done, size_t total)>& progress);

} // namespace saves

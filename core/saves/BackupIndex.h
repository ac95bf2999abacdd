// What the backups catalogue learned that costs a whole read of a backup (whether it is a whole
// save, and what it tells of itself) kept between runs, in one small file of the program's own
// (never inside a backups folder, which holds only backups). It is only ever a help: a record
// counts only while the copy it describes is unchanged, and a damaged file is ignored and written
// again. It is sealed with a secret of the user's kept beside it, so that an index written by
// anything but the program (by hand, with a copy's record moved to another) is not believed.
#pragma once

#include "core/platform/Result.h"
#include "core/saves/SaveDetails.h"

#include <wx/string.h>

#include <map>
#include <string>
#include <unordered_map>

namespace saves {

struct IndexRecord {
    int slot = 0;
    long long size = -1;
    long long modified = 0;
    unsigned long long changeKey = 0;
    bool whole = false;
    SaveFacts facts;  // what a whole save told of itself
    std::string name; // the save's name as shown (UTF-8)
    // When the backup was made, as the catalogue first knew it (milliseconds since 1970).
    long long made = 0;
};

// Backups folder path (UTF-8) -> backup folder name (UTF-8) -> what was learned of it.
using BackupIndex = std::map<std::string, std::unordered_map<std::string, IndexRecord>>;

// The index in `path`; empty when there is none, it is damaged in any way, or it is not sealed
// with the key beside it.
BackupIndex ReadBackupIndex(const wxString& path);

// Write `index` to `path` in one step (a whole new file put in place of the old one), sealed
// with the key beside it (made the first time, readable by this user alone), making its folder
// when needed. A failure says why; the old file then stays as it was.
platform::Result WriteBackupIndex(const wxString& path, const BackupIndex& index);

// Where the key that seals the index `indexPath` is kept: beside it.
wxString BackupIndexKeyPath(const wxString& indexPath);

// Where the index is kept: in the program's own data folder.
wxString DefaultBackupIndexPath();

} // namespace saves

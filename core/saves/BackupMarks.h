// What the player said of backups: which are pinned (no cap ever removes them) and the notes
// written on them. Kept in one small file of the program's own beside the catalogue's index,
// never inside a backups folder, which holds only backups. Unlike the index this is no cache: a
// damaged file is set aside, never written over.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <map>
#include <string>

namespace saves {

struct BackupMark {
    bool pinned = false;
    std::string note; // UTF-8, one line
    bool Empty() const { return !pinned && note.empty(); }
};

// Backups folder path (UTF-8) -> backup folder name (UTF-8) -> what the player said of it.
using BackupMarks = std::map<std::string, std::map<std::string, BackupMark>>;

enum class MarksFile { Read, Missing, Damaged };

// The marks in `path`, into `marks` (left empty unless it could be read).
MarksFile ReadBackupMarks(const wxString& path, BackupMarks& marks);

// Write `marks` to `path` in one step (a whole new file put in place of the old one), making
// its folder when needed. On failure (with the system's reason) the old file stays as it was.
platform::Result WriteBackupMarks(const wxString& path, const BackupMarks& marks);

// The marks' place beside the catalogue's index `indexPath`.
wxString BackupMarksPathBeside(const wxString& indexPath);

} // namespace saves

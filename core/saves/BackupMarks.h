// What the player said of backups: which are pinned (no cap ever removes them) and the notes
// written on them. Kept in one small file of the program's own beside the catalogue's index,
// never inside a backups folder, which holds only backups. Unlike the index this is no cache: a
// damaged file is set aside, never written over.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// The marks file as the catalogue keeps it, on its owner's thread: read once, written in one
// step at each change (and only by that thread). A damaged file is moved aside first (the player
// is told where); one that cannot be moved is never written over, and no mark is kept then.
class MarksBook {
public:
    explicit MarksBook(const wxString& path);

    // What the player said of the backup `stamp` of the backups folder `folder` (both UTF-8);
    // none when nothing.
    const BackupMark* Find(const std::string& folder, const std::string& stamp) const;
    // Pin or unpin it, or write `note` on it (made one line; empty: none); kept on disk at once.
    // A failure says why: then nothing changed.
    platform::Result SetPinned(const std::string& folder, const std::string& stamp, bool pinned);
    platform::Result SetNote(const std::string& folder, const std::string& stamp,
                             const wxString& note);
    // The backups of `stamps` of `folder` are gone: what was said of them goes too. A failure
    // says why the file could not be written (the marks are gone from memory all the same).
    platform::Result Forget(const std::vector<std::pair<std::string, std::string>>& backups);
    // The pinned backups of `folder`.
    std::vector<std::string> PinnedIn(const std::string& folder) const;
    // Once, after the file was found damaged: what the player is told.
    wxString TakeProblem();

private:
    platform::Result Change(const std::string& folder, const std::string& stamp,
                            const std::function<void(BackupMark&)>& change);
    platform::Result Keep();

    wxString path_; // empty while a damaged file is in the way
    BackupMarks marks_;
    wxString problem_;
};

} // namespace saves

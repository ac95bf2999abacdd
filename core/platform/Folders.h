// Listing and removing folders, straight on the system's calls: the backups list runs over
// every backup at each reload, and removal must never leave the folder it was given.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct Subfolder {
    wxString name;       // as listed, without the path
    wxString firstEntry; // its first entry in the system's order, temporaries left out; or empty
    bool holdsTemporaries = false; // temporary files are in it too (when asked to note them)
    // Only when bytes or details were asked for: the first entry's size (-1 when it is no
    // file), its modification time in milliseconds since 1970, and what changes whenever the
    // file is written or replaced, even when its modification time is put back (Linux: its
    // inode and status-change time; Windows: its creation time).
    long long firstSize = -1;
    long long firstModifiedMs = 0;
    unsigned long long firstChangeKey = 0;
    // Only when bytes were asked for: its first bytes.
    std::string firstHead;
};

// The folders in `folder` (links to folders included), one at a time in the system's order, so
// that a long listing can stop: `visit` is given each folder in turn and returns false to end
// the listing there. Nothing is visited when `folder` cannot be listed. Of each folder's first
// entry, up to `headBytes` bytes are read too, in the same pass, so that a list of thousands of
// folders opens each file once. With `noteTemporaries` each folder is listed whole, to tell
// whether it holds temporaries. With `details` the first entry's size and times are looked up
// without opening it.
void ForEachSubfolder(const wxString& folder, size_t headBytes, bool noteTemporaries, bool details,
                      const std::function<bool(Subfolder&)>& visit);

// Every folder in `folder` with the name of its first entry; empty when it cannot be listed.
std::vector<Subfolder> ListSubfolders(const wxString& folder);

// The folder `name` in `folder` as ForEachSubfolder with `headBytes` and `details` would give
// it (its name, its first entry with its size, times and first bytes), without listing `folder`.
Subfolder ReadSubfolder(const wxString& folder, const wxString& name, size_t headBytes);

// The names of the folders in `folder` (links to folders included), in the system's order,
// without looking inside any of them. Empty when `folder` cannot be listed.
std::vector<wxString> ListSubfolderNames(const wxString& folder);

// Remove `folder` with everything in it. Links (and junctions) are removed, never followed, and
// a folder where another file system is mounted is left whole; a link to a folder given as
// `folder` is removed alone. Goes on after a failure so that as much as possible goes; a success
// when `folder` was there and is gone (a failure when nothing was there). Otherwise the failure
// is the first one met, so that its message tells why.
Result RemoveFolderTree(const wxString& folder);

// Remove the folder `folder` only when nothing is in it; a failure, and the folder stays, when
// anything is.
Result RemoveFolderIfEmpty(const wxString& folder);

// The size of the file `path` (-1 when it is no file or nothing is there; a link is not
// followed) and its modification time, as a listing gives them for a folder's first entry.
struct FileFacts {
    long long size = -1;
    long long modifiedMs = 0;
};
FileFacts FactsOfFile(const wxString& path);

// Make the one folder `folder` (its parent must exist), failing when anything is there.
Result MakeFolder(const wxString& folder);

} // namespace platform

// Listing and removing folders, straight on the system's calls: the backups list runs over
// every backup at each reload, and removal must never leave the folder it was given.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a listing tells the entries of each folder apart, where its caller knows their names (each
// given as UTF-8 bytes, so that a listing of thousands of folders makes no text of the names it
// passes over): the entry `main` picks stands for the folder, taken over its first entry
// wherever the folder holds one (the first such in the system's order); and each entry to which
// `mark` gives a number from 0 to 31 sets that bit of the folder's `marks` (-1: no mark). A
// folder holding no entry `main` picks is described by its first entry, as without them. Where
// `partner` gives the mark that goes with the main entry, the folder's listing ends once both are
// found (unless temporaries are to be noted), so that a folder of the two costs no more calls
// than one of a single entry; then later entries' marks are not noted.
struct EntryNames {
    bool (*main)(std::string_view name) = nullptr;
    int (*mark)(std::string_view name) = nullptr;
    int (*partner)(std::string_view main) = nullptr;
};

struct Subfolder {
    wxString name; // as listed, without the path
    // The entry that stands for it (temporaries left out): the first `main` picks, where
    // EntryNames are given and it holds one; otherwise its first entry in the system's order;
    // empty when it holds none.
    wxString entry;
    bool holdsTemporaries = false; // temporary files are in it too (when asked to note them)
    uint32_t marks = 0;            // the marks its entries carry (with EntryNames)
    // Only when bytes or details were asked for: the entry's size (-1 when it is no file), its
    // modification time in milliseconds since 1970, and what changes whenever the file is
    // written or replaced, even when its modification time is put back (Linux: its inode and
    // status-change time; Windows: its creation time).
    long long entrySize = -1;
    long long entryModifiedMs = 0;
    unsigned long long entryChangeKey = 0;
    // Only when bytes were asked for: its first bytes.
    std::string entryHead;
};

// The folders in `folder` (links to folders included), one at a time in the system's order, so
// that a long listing can stop: `visit` is given each folder in turn and returns false to end
// the listing there. Nothing is visited when `folder` cannot be listed. Of the entry that stands
// for each folder, up to `headBytes` bytes are read too, in the same pass, so that a list of
// thousands of folders opens each file once. With `noteTemporaries` or `names` each folder is
// listed whole (to tell whether it holds temporaries, to find the entry `names` picks and its
// marks). With `details` the entry's size and times are looked up without opening it.
void ForEachSubfolder(const wxString& folder, size_t headBytes, bool noteTemporaries, bool details,
                      const std::function<bool(Subfolder&)>& visit,
                      const EntryNames* names = nullptr);

// Every folder in `folder` with the name of its first entry; empty when it cannot be listed.
std::vector<Subfolder> ListSubfolders(const wxString& folder);

// The folder `name` in `folder` as ForEachSubfolder with `headBytes`, `details` and `names`
// would give it (its name, the entry that stands for it with its size, times and first bytes,
// its marks), without listing `folder`.
Subfolder ReadSubfolder(const wxString& folder, const wxString& name, size_t headBytes,
                        const EntryNames* names = nullptr);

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
// followed) and its modification time, as a listing gives them for a folder's entry.
struct FileFacts {
    long long size = -1;
    long long modifiedMs = 0;
};
FileFacts FactsOfFile(const wxString& path);

// Make the one folder `folder` (its parent must exist), failing when anything is there.
Result MakeFolder(const wxString& folder);

} // namespace platform

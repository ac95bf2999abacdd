// Listing and removing folders, straight on the system's calls: the backups list runs over
// every backup at each reload, and removal must never leave the folder it was given.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

namespace platform {

struct Subfolder {
    wxString name;       // as listed, without the path
    wxString firstEntry; // its first entry in the system's order, temporaries left out; or empty
    bool holdsTemporaries = false; // temporary files are in it too (when asked to note them)
    // Only when bytes were asked for: the first entry's size (-1 when it is no file) and first
    // bytes.
    long long firstSize = -1;
    std::string firstHead;
};

// The folders in `folder` (links to folders included), in the system's order. Empty when
// `folder` cannot be listed. Of each folder's first entry, up to `headBytes` bytes are read too,
// in the same pass, so that a list of thousands of folders opens each file once. With
// `noteTemporaries` each folder is listed whole, to tell whether it holds temporaries.
std::vector<Subfolder> ListSubfolders(const wxString& folder, size_t headBytes = 0,
                                      bool noteTemporaries = false);

// Remove `folder` with everything in it. Links (and junctions) are removed, never followed, and
// a folder where another file system is mounted is left whole; a link to a folder given as
// `folder` is removed alone. Goes on after a failure so that as much as possible goes; true
// when `folder` was there and is gone (false when nothing was there). Otherwise the system's error
// code (wxSysErrorCode) is the first failure's, so that its message tells why.
bool RemoveFolderTree(const wxString& folder);

} // namespace platform

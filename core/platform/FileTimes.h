#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

namespace platform {

// Modification time of `path` with the milliseconds the file system keeps (the toolkit's own
// query rounds to whole seconds). Invalid when the time cannot be read.
// `exists`, when given, says whether anything is there at all (one query for both).
wxDateTime ModificationTime(const wxString& path, bool* exists = nullptr);

// The same in milliseconds since 1970, for telling the newest of several; 0 when it cannot be
// read, so that anything there is newer than anything missing.
inline long long ModifiedMs(const wxString& path) {
    const wxDateTime time = ModificationTime(path);
    return time.IsValid() ? time.GetValue().GetValue() : 0;
}

// What tells one file from another and from itself after a change: device, inode, size and
// modification time. Empty when nothing is there.
wxString FileIdentity(const wxString& path);

} // namespace platform

#include "core/platform/PlaceFiles.h"

#include "core/platform/FileOps.h"

namespace platform {

// MoveFileEx without MOVEFILE_REPLACE_EXISTING refuses to replace on every file system Windows
// writes (FAT and exFAT sticks included).
Result CopyIntoPlace(const wxString& from, const wxString& to) {
    return CopyFileNoReplace(from, to);
}

// Windows keeps no way for a program to drop one file's cached pages: the read-back reads what
// the system holds of the file, which was written through (MOVEFILE_WRITE_THROUGH).
void ForgetCachedBytes(const wxString&) {}

} // namespace platform

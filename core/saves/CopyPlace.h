// A place that keeps a second copy of the backups: a folder (another disk, a synced folder) or a
// remote reached through rclone. Every call blocks and is made off the window's thread; paths
// inside the place are relative, with '/' between their parts.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace saves {

// One file in a place, as its listing gives it.
struct PlaceFile {
    wxString path; // relative, '/' between parts
    long long size = -1;
};

class CopyPlace {
public:
    virtual ~CopyPlace() = default;

    // What the player chose, as the settings keep it (a folder path, or "rclone:remote:path").
    virtual wxString Describe() const = 0;

    // The place is there and answers (a folder that exists, a remote that lists).
    virtual platform::Result Reach() = 0;

    // Copies the local file to `path` in the place: under a temporary name beside it, flushed,
    // renamed into place (never over a file that is there already), then read back and compared
    // byte for byte; a failed step removes what it left and says why.
    virtual platform::Result Put(const wxString& localFile, const wxString& path) = 0;

    // Copies `path` of the place to the local file `localFile` (which must not exist yet).
    virtual platform::Result Fetch(const wxString& path, const wxString& localFile) = 0;

    // Every file under `folder` of the place ("" for all), at any depth.
    virtual platform::Result List(const wxString& folder, std::vector<PlaceFile>* files) = 0;

    // Removes one file of the place.
    virtual platform::Result Remove(const wxString& path) = 0;

    // Bytes free in the place, where it can tell.
    virtual std::optional<long long> FreeBytes() = 0;
};

} // namespace saves

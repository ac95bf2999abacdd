// The desktop's trash: where a file the player deletes goes, so that it can be put back.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

namespace platform {

// What became of a move to the trash.
struct TrashResult {
    Result result = Result::Success(); // success, or why it failed in the system's words
    bool noTrash = false; // the file system of the path has no trash: nothing was changed
};

// Move `path` (a file, or a folder with everything in it; a link is moved as the link, never
// followed) to the trash of this process's user, from where the desktop's file manager puts it
// back where it was. Never removes anything for good: where the file system has no trash it
// gives noTrash and leaves `path` as it was. Safe to call from any thread.
TrashResult MoveToTrash(const wxString& path);

} // namespace platform

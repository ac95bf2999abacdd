// No change notice is asked for here: every look says something may have changed, and the
// watcher looks at every slot each time, which costs little.
#include "core/platform/FolderChanges.h"

namespace platform {

struct FolderChanges::Watch {};

FolderChanges::FolderChanges() = default;
FolderChanges::~FolderChanges() = default;

bool FolderChanges::MaybeChanged(const wxString&) {
    return true;
}

} // namespace platform

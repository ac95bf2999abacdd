// The desktop's file manager: where the player looks at a folder of ours (a backup's).
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

namespace platform {

// Open `folder` in the program the desktop opens folders with. A failure, in the system's words,
// when the folder is not there or no program opens folders here; the program's own end is not
// waited for.
Result ShowFolder(const wxString& folder);

} // namespace platform

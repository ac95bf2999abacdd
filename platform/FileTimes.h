#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

namespace platform {

// Modification time of `path` with the milliseconds the file system keeps (the toolkit's own
// query rounds to whole seconds). Invalid when the time cannot be read.
wxDateTime ModificationTime(const wxString& path);

} // namespace platform

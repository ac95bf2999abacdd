#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

namespace platform {

// Modification time of `path` with the milliseconds the file system keeps (the toolkit's own
// query rounds to whole seconds). Invalid when the time cannot be read.
// `exists`, when given, says whether anything is there at all (one query for both).
wxDateTime ModificationTime(const wxString& path, bool* exists = nullptr);

} // namespace platform

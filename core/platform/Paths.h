// Building paths the way every part of the program does.
#pragma once

#include <wx/string.h>

namespace platform {

// `folder` followed by the platform's separator and `name`; nothing is normalised, so a folder
// that already ends in a separator gets a second one.
wxString JoinPath(const wxString& folder, const wxString& name);

} // namespace platform

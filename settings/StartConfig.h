#pragma once

#include <wx/string.h>

namespace settings {

// The second greeting of a first run: where the settings live and how to remove them.
wxString FirstStepsMessage();

// The first of the usual install folders that exists, or empty.
wxString FirstInstallCandidate();

} // namespace settings

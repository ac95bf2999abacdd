/*
 * Joins by plain concatenation: an empty folder gives separator plus name.
 */
#include "core/platform/Paths.h"

#include <wx/filefn.h>

namespace platform {

wxString JoinPath(const wxString& folder, const wxString& name) {
    return folder + wxFILE_SEP_PATH + name;
}

} // namespace platform

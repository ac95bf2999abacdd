/*
 * Pairs the system's last error code with its text.
 */
#include "core/platform/Result.h"

#include <wx/log.h>

namespace platform {

Result Result::LastSystemFailure() {
    const unsigned long code = wxSysErrorCode();
    // Code 0 still makes a failure, but with empty words.
    return Failure(code, code == 0 ? wxString() : wxSysErrorMsgStr(code));
}

} // namespace platform

// The program Windows opens folders with (Explorer, or the one the player set), through the
// shell, which says why it could not.
#include "core/platform/FileManager.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

Result ShowFolder(const wxString& folder) {
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof open;
    // The reason comes back to us: the shell shows no box of its own.
    open.fMask = SEE_MASK_FLAG_NO_UI;
    open.lpVerb = L"open";
    open.lpFile = folder.wc_str();
    open.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&open))
        return Result::Success();
    return Result::LastSystemFailure();
}

} // namespace platform

// The store is the registry: the user's key, with the machine's key read where it exists.
#include "core/platform/SettingsPlace.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msw/regconf.h>
#include <wx/msw/registry.h>

#include <windows.h>

namespace platform {

wxConfigBase* OpenSettingsStore() {
    // HKCU\Software\Quenlyn's Lab\Brimvale, created when missing; and
    // HKLM\Software\Quenlyn's Lab Software\Brimvale, read-only, when it exists.
    return new wxRegConfig("Brimvale", "Quenlyn's Lab Software", "Quenlyn's Lab\\Brimvale",
                           wxEmptyString, wxCONFIG_USE_GLOBAL_FILE);
}

wxString SettingsStorePlaceLine() {
    return _("The program settings are saved in the Windows registry,");
}

Result RemoveSettingsStore() {
    // The key with everything below it; one that is not there counts as removed.
    const LSTATUS removed =
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Quenlyn's Lab\\Brimvale");
    if (removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND)
        return Result::Success();
    const auto code = static_cast<unsigned long>(removed);
    return Result::Failure(code, "HKEY_CURRENT_USER\\Software\\Quenlyn's Lab\\Brimvale: " +
                                     wxSysErrorMsgStr(code));
}

} // namespace platform

// The store is the registry: the user's key, with the machine's key read where it exists.
#include "core/platform/SettingsPlace.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msw/regconf.h>
#include <wx/msw/registry.h>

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

bool RemoveSettingsStore() {
    wxRegKey key(wxRegKey::HKCU, "SOFTWARE\\Quenlyn's Lab\\Brimvale");
    wxLogNull quiet;
    if (!key.Exists())
        return true;
    return key.DeleteSelf();
}

} // namespace platform

/*
 * Builds paths from environment variables, falling back on the home folder, or from fixed text.
 * Nothing here touches the disk, so a returned path may not exist yet and its folder may have to
 * be made before writing.
 */
#include "core/platform/UserPaths.h"

#include <wx/filename.h>
#include <wx/utils.h>

namespace platform {

wxString ConfigHome() {
    wxString folder;
    if (wxGetEnv("XDG_CONFIG_HOME", &folder) && !folder.empty())
        return folder;
    return wxGetHomeDir() + "/.config";
}

wxString XdgDataHome() {
    wxString folder;
    if (wxGetEnv("XDG_DATA_HOME", &folder) && !folder.empty())
        return folder;
    return wxGetHomeDir() + "/.local/share";
}

wxString ProgramDataFolder() {
#ifdef __WINDOWS__
    wxString folder;
    if (wxGetEnv("LOCALAPPDATA", &folder) && !folder.empty())
        return folder + "\\Brimvale";
    return wxGetHomeDir() + "\\AppData\\Local\\Brimvale";
#else
    return XdgDataHome() + "/Brimvale";
#endif
}

wxString SettingsFilePath() {
    return ConfigHome() + "/Quenlyn's Lab/Brimvale.conf";
}

wxString GlobalSettingsFilePath() {
    return "/etc/xdg/Quenlyn's Lab Software/Brimvale.conf";
}

wxString ProfileFolder() {
    wxString folder;
    // No test for empty here, unlike the lookups above: a USERPROFILE set to nothing is returned
    // as the empty string.
    if (wxGetEnv("USERPROFILE", &folder))
        return folder;
    return wxGetHomeDir();
}

} // namespace platform

// Where the program keeps its per-user files on this system.
#pragma once

#include <wx/string.h>

namespace platform {

// $XDG_CONFIG_HOME, or ~/.config when it is unset or empty.
wxString ConfigHome();
// The per-user settings file: ConfigHome()/Quenlyn's Lab/Brimvale.conf
wxString SettingsFilePath();
// The machine-wide settings file, read when present.
wxString GlobalSettingsFilePath();
// $XDG_DATA_HOME, or ~/.local/share when it is unset or empty.
wxString XdgDataHome();
// Where the program keeps data of its own for the user (what it learned of the backups):
// %LOCALAPPDATA%\Brimvale on Windows, XdgDataHome()/Brimvale elsewhere.
wxString ProgramDataFolder();
// The user's profile folder: USERPROFILE when set (as under Wine), otherwise the home folder.
wxString ProfileFolder();

} // namespace platform

// Where Steam keeps the game: its roots, its libraries, the game's folder and its Proton prefix.
// Everything is read from Steam's own files; nothing is guessed where a file says.
#pragma once

#include "core/game/LauncherGames.h"

#include <wx/string.h>

#include <vector>

namespace steam {

// The game's id in Steam.
constexpr const char* GameAppId = "12120";

// The Steam roots there are for `home`: $STEAM_DIR, ~/.steam/steam, ~/.local/share/Steam, the
// Flatpak's and the Snap's; links resolved, each root once.
std::vector<wxString> Roots(const wxString& home);

// Libraries found, and the files of Steam's among those read that are there but could not be
// read (skipped).
struct LibraryFolders {
    std::vector<wxString> folders;
    launchers::UnreadFiles unread;
};

// The libraries of a root: the root itself and those its libraryfolders.vdf names (either of the
// file's two shapes); existing folders only, links resolved, each once.
LibraryFolders Libraries(const wxString& root);

// The libraries of a Steam for Windows installed in the Wine prefix `prefix`, wherever the
// prefix's registry says Steam is ("SteamPath" of HKCU\Software\Valve\Steam; "InstallPath" of
// HKLM\Software\Wow6432Node\Valve\Steam or, in a 32-bit prefix, of HKLM\Software\Valve\Steam),
// else in drive_c's "Program Files (x86)/Steam" or "Program Files/Steam": its own folder and
// those its libraryfolders.vdf names as Windows paths, all taken through the prefix's drives;
// existing folders only, links resolved, each once. None when there is no such Steam.
LibraryFolders WindowsLibraries(const wxString& prefix);

// The game's folder in `library`, as its app manifest names it, or empty; and the manifest
// among `unread` when it is there but could not be read.
struct GameFolder {
    wxString folder;
    launchers::UnreadFiles unread;
};
GameFolder InstallFolder(const wxString& library);

// `library`'s compatdata folder of the game when it holds a prefix ("pfx"), or empty.
wxString CompatData(const wxString& library);

// The library `folder` lies in (below its steamapps folder), or empty.
wxString LibraryOf(const wxString& folder);

// The Proton build for the game's `compatData`: the one its config_info names, else the newest
// Proton folder among the libraries' steamapps/common and the roots' compatibilitytools.d.
// Empty when there is none.
wxString ProtonFor(const wxString& compatData, const std::vector<wxString>& libraries,
                   const std::vector<wxString>& roots);

} // namespace steam

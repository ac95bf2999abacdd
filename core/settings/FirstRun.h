// What the first start looks for, and what it tells the player.
#pragma once

#include "core/game/LauncherGames.h"

#include <wx/string.h>

#include <functional>
#include <vector>

namespace settings {

// The second greeting of a first run: where the settings live and how to remove them.
wxString FirstStepsMessage();

// The usual install folders, below a drive's root (C:\ on Windows, a Wine prefix's drive_c),
// with / between the names, in the order they are tried.
const std::vector<wxString>& UsualInstallFolders();

// The game's user-files folder in the profile folder's Documents, or empty when it is not there.
wxString FirstUserFilesCandidate(const wxString& profileFolder);

// The two folders the first start takes: the game's folders as this system finds them
// (FindGameFolders), then the profile's Documents for a user-files folder still missing. Either
// may be empty. Where launchers' files were read on the way (Wine route), those that are there
// but could not be read, with why: one of them may have named the game.
struct FirstRunFolders {
    wxString installFolder;
    wxString userFolder;
    launchers::UnreadFiles unreadLauncherFiles;
};
FirstRunFolders FindFirstRunFolders(const wxString& profileFolder);

// The game's folders as the way the game starts here finds them. Where the system runs the game
// itself: the first of the usual install folders on C:\ (GameFolders_native.cpp). Where it runs
// through Wine: a game found in Steam, a launcher or a Wine prefix (GameDetection.cpp).
FirstRunFolders FindGameFolders();

// The user-files folder of the game a launcher runs through `brimvale --wrap`, from the
// environment the launcher gives (`variable` reads one; empty when unset). Through Wine
// (GameDetection.cpp): Steam's Proton prefix, STEAM_COMPAT_DATA_PATH's pfx (without it,
// SteamAppId's compatdata in Steam's libraries), then WINEPREFIX (Lutris, Heroic), in the documents
// of the prefix's user (Proton's steamuser, or the login name `userName`). Where the system runs
// the game itself (GameFolders_native.cpp): the profile's Documents. Empty when none holds it.
wxString LauncherUserFolder(const std::function<wxString(const wxString&)>& variable,
                            const wxString& userName);

// The install folder of the game a launcher's command runs: the folder of the first argument that
// names an existing gta_sa.exe or gta-sa.exe (any case, as Proton's `waitforexitandrun` and
// Wine are given it). Empty where none does.
wxString LauncherInstallFolder(const std::vector<wxString>& command);

} // namespace settings

// Where the game and its user-files folder are on a Linux system at the first start: in Steam's
// libraries with Proton's prefix, or in a Wine prefix of its own (~/.wine, $WINEPREFIX, Lutris,
// Bottles, Heroic). Read from the files that say where, never guessed beyond the usual folders.
#pragma once

#include "core/game/LauncherGames.h"
#include "core/settings/FirstRun.h"

#include <wx/string.h>

#include <vector>

namespace settings {

// A game found: its install folder (which holds gta_sa.exe or gta-sa.exe) and its user-files
// folder (links resolved), each empty when none was found.
struct FoundGame {
    wxString installFolder;
    wxString userFolder;
};

// What a search found: the games, and the launchers' and Steam's files that are there but could
// not be read (the search went on without them).
struct GameSearch {
    std::vector<FoundGame> games;
    launchers::UnreadFiles unread;
};

// Every game found for `home` (with `userName` the login name), in the order: Steam, then the
// prefixes and games the launchers know (launchers::KnownGames: $WINEPREFIX, ~/.wine, Lutris,
// Bottles, Heroic, each prefix's Steam for Windows). A game a launcher names in a prefix is
// taken with that prefix's user files; a prefix without one, with its usual install folder.
GameSearch FindGames(const wxString& home, const wxString& userName);

// The one to take: the one whose user-files folder holds the newest save; on a tie, the first.
FoundGame ChooseGame(const std::vector<FoundGame>& found);

} // namespace settings

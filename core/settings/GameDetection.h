// Where the game and its user-files folder are on a Linux system at the first start: in Steam's
// libraries with Proton's prefix, or in a Wine prefix of its own (~/.wine, $WINEPREFIX, Lutris,
// Bottles, Heroic). Read from the files that say where, never guessed beyond the usual folders.
#pragma once

#include <wx/string.h>

#include <vector>

namespace settings {

struct FoundGame {
    wxString installFolder; // holds gta_sa.exe or gta-sa.exe; empty when none was found
    wxString userFolder;    // the game's user-files folder, links resolved; empty when none
};

// Every game found for `home` (with `userName` the login name), in the order: Steam, then the
// prefixes and games the launchers know (launchers::KnownGames: $WINEPREFIX, ~/.wine, Lutris,
// Bottles, Heroic, each prefix's Steam for Windows). A game a launcher names in a prefix is
// taken with that prefix's user files; a prefix without one, with its usual install folder.
std::vector<FoundGame> FindGames(const wxString& home, const wxString& userName);

// The one to take: the one whose user-files folder holds the newest save; on a tie, the first.
FoundGame ChooseGame(const std::vector<FoundGame>& found);

} // namespace settings

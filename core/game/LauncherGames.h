// The Wine prefixes the launchers on this system know, and the games they name in them: what
// they would start, in which prefix, from which folder and with which Wine or Proton. Each
// launcher is one room in core/game/launchers that reads its own files and yields its games
// (Lutris.h, Bottles.h, Heroic.h; Steam.h for the Steam for Windows installed in any of those
// prefixes); nothing is guessed where a file says.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <vector>

namespace launchers {

// A launcher's file that is there but could not be read, and why: its reader's message (the
// parser's, with where in the file), or the system's reason. Such a file is skipped, as the
// launcher's own loader would refuse it.
struct UnreadFile {
    wxString path;
    platform::Result why;
};
using UnreadFiles = std::vector<UnreadFile>;

struct KnownGame {
    // The game's program as the launcher names it, an absolute path (it need not exist); empty
    // for a prefix the launcher names without a game.
    wxString exe;
    wxString prefix;     // the Wine prefix it runs in; empty when the launcher names none
    wxString workingDir; // the folder the launcher starts it in; empty: the program's folder
    wxString wine;       // the launcher's own wine program; empty: the system's
    wxString compatData; // Proton: the folder the launcher gives it (`prefix` is its "pfx")
    wxString protonDir;  // Proton: the build that runs it; empty: none is there
};

// What launchers' files told: the games they name, and the files that could not be read.
struct Known {
    std::vector<KnownGame> games;
    UnreadFiles unread;
};

// What the launchers for `home` know, in this order: $WINEPREFIX, ~/.wine, Lutris's games,
// Bottles' bottles each followed by the programs added to it, Heroic's games added by hand, then
// Heroic's other game settings. Each prefix is followed (once, the first time it comes) by the
// game in the Steam for Windows installed in it, if there is one. A Lutris game's relative
// program is taken in its working folder, else in its prefix (the folder Lutris installs a game
// in), else in ~/Games/<its name>, the first where it exists.
Known KnownGames(const wxString& home);

// Whether `a` and `b` name the same folder: compared with every link resolved (a home reached
// through a link, a launcher writing the path another way), as written when either leads nowhere.
bool SameFolder(const wxString& a, const wxString& b);

} // namespace launchers

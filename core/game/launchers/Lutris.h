// Lutris: its per-game YAML files (~/.local/share/lutris/games/*.yml, or ~/.config/lutris/games
// before Lutris 0.5.13) and the games they name.
#pragma once

#include "core/game/LauncherGames.h"

#include <wx/string.h>

#include <vector>

namespace launchers {

// A Lutris game: the values under the file's top-level `game:` section, and the Wine build of
// its `wine:` section (`version`), as written.
struct LutrisGame {
    wxString exe;
    wxString prefix;
    wxString workingDir;
    wxString wineVersion;
};

// Read a Lutris game file (~/.local/share/lutris/games/*.yml, or ~/.config/lutris/games/*.yml
// before Lutris 0.5.13). A key given twice counts with its later value, as for Lutris's loader.
// A failure, saying why, when the file cannot be read (see Yaml.h) or its top level is no
// mapping. A file without a non-empty text `game.exe` names no game: `game` is then all empty,
// as it is when a value is text that no path can be. A value of another kind (a list, a mapping)
// counts as missing.
struct LutrisFile {
    platform::Result read = platform::Result::Success();
    LutrisGame game;
};
LutrisFile ReadLutrisGame(const wxString& ymlPath);

// The games of every Lutris games folder for `home`, in the folders' order and each folder's
// files by name, and the files that could not be read. A relative program is taken in the game's
// working folder, else in its prefix (the folder Lutris installs a game in), else in
// ~/Games/<its name>, the first where it exists.
Known LutrisGames(const wxString& home);

} // namespace launchers

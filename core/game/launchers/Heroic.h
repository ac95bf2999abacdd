// Heroic: its per-game settings (GamesConfig/<app name>.json) and its list of games added by
// hand (sideload_apps/library.json), and the games they name.
#pragma once

#include "core/game/LauncherGames.h"

#include <wx/string.h>

#include <vector>

namespace launchers {

// A game's settings in Heroic.
struct HeroicGame {
    wxString appName;    // the key the settings are under
    wxString winePrefix; // "winePrefix", "~" expanded
    wxString prefix;     // the Wine prefix proper: winePrefix, or its "pfx" folder under Proton
    bool proton = false; // wineVersion.type is "proton"
    wxString wineBin;    // wineVersion.bin: the wine program, or Proton's `proton` script
};

// Every top-level entry with a non-empty text "winePrefix" in a Heroic game settings file
// (~/.config/heroic/GamesConfig/<app name>.json), in the file's order; `home` expands "~".
// A failure, saying why, with no games, when the file cannot be read or is not one JSON object
// (see Json.h).
struct HeroicGamesFile {
    platform::Result read = platform::Result::Success();
    std::vector<HeroicGame> games;
};
HeroicGamesFile ReadHeroicGames(const wxString& jsonPath, const wxString& home);

// A game added to Heroic by hand ("sideloaded").
struct HeroicSideloaded {
    wxString appName;    // "app_name": its settings are GamesConfig/<app name>.json
    wxString executable; // "install"."executable", "~" expanded
};

// The games in Heroic's list of games added by hand (~/.config/heroic/sideload_apps/
// library.json: {"games": [...]}) with a non-empty executable, in the file's order. A failure,
// saying why, with no games, when the file cannot be read or is not one JSON object.
struct HeroicSideloadedFile {
    platform::Result read = platform::Result::Success();
    std::vector<HeroicSideloaded> games;
};
HeroicSideloadedFile ReadHeroicSideloaded(const wxString& jsonPath, const wxString& home);

// The games Heroic knows for `home`, for each of its settings folders: those added by hand first
// (with their own settings where there are any), then every other game's settings; and the files
// that could not be read.
Known HeroicGames(const wxString& home);

} // namespace launchers

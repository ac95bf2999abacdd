// Where other game launchers on this system keep a game's Wine prefix: Lutris's per-game YAML
// files, Heroic's per-game JSON files and Bottles' folder of bottles. Each reader takes one file
// or folder and returns what it found; none of them shows anything.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <vector>

namespace launchers {

// Files larger than these are no launcher's game settings and are not read.
constexpr size_t LutrisFileLimit = 1024 * 1024;
constexpr size_t HeroicFileLimit = 4 * 1024 * 1024;
// Arrays and objects nested deeper than this make a JSON file unreadable.
constexpr int JsonDepthLimit = 64;

// A Lutris game: the three values under the file's top-level `game:` section.
struct LauncherGame {
    wxString exe;
    wxString prefix;
    wxString workingDir;
};

// Read the `exe`, `prefix` and `working_dir` directly under the top-level `game:` of a Lutris
// game file (~/.config/lutris/games/*.yml or ~/.local/share/lutris/games/*.yml). Values may be
// plain, 'single-quoted' or "double-quoted", also folded over several lines. False, with `out`
// unchanged, when the file is missing, not a regular file, over LutrisFileLimit, not YAML we
// understand, or has no non-empty `game.exe`. A value of another kind (a list, a mapping, a
// block scalar) counts as missing.
bool ReadLutrisGame(const wxString& ymlPath, LauncherGame& out);

// A Heroic game's Wine prefix, with whether Proton runs it.
struct HeroicPrefix {
    wxString prefix;
    bool proton = false;
};

// Every top-level entry's "winePrefix" in a Heroic game settings file
// (~/.config/heroic/GamesConfig/*.json), in the file's order. For an entry whose
// wineVersion.type is "proton" the Wine prefix proper is the "pfx" folder inside, and that is
// what `prefix` holds. Entries without a non-empty string winePrefix are left out. Empty when the
// file is missing, not a regular file, over HeroicFileLimit, or not one valid JSON object
// (nesting deeper than JsonDepthLimit included).
std::vector<HeroicPrefix> ReadHeroicPrefixes(const wxString& jsonPath);

// The bottles in a Bottles data folder ($XDG_DATA_HOME/bottles/bottles, or the Flatpak's
// ~/.var/app/com.usebottles.bottles/data/bottles/bottles): each sub-folder, links to folders
// included, is a Wine prefix. Full paths sorted by name; hidden folders are left out. Empty when
// the folder cannot be listed.
std::vector<wxString> BottlesPrefixes(const wxString& bottlesFolder);

} // namespace launchers

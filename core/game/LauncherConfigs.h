// Reading the files other game launchers on this system keep: Lutris's per-game YAML files,
// Heroic's per-game JSON files and its list of games added by hand, and Bottles' settings and
// bottles. Each reader takes one file or folder and returns what it found; none of them shows
// anything. A file is read only when it is a regular file within its size limit, and only when it
// is what the launcher's own loader would take: valid UTF-8 text, one document, nesting no deeper
// than DepthLimit.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <vector>

namespace launchers {

// Files larger than these are no launcher's settings and are not read.
constexpr size_t LutrisFileLimit = 1024 * 1024;
constexpr size_t BottlesFileLimit = 1024 * 1024;
constexpr size_t HeroicFileLimit = 4 * 1024 * 1024;
// Mappings, sequences, arrays and objects nested deeper than this make a file unreadable.
constexpr int DepthLimit = 64;

// `path` with a leading "~" (alone or before a '/') taken as `home`, as the launchers do.
wxString ExpandHome(const wxString& path, const wxString& home);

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
// False, with `out` unchanged, when the file cannot be read (see above), its top level is no
// mapping, or it has no non-empty text `game.exe`. A value of another kind (a list, a mapping)
// counts as missing.
bool ReadLutrisGame(const wxString& ymlPath, LutrisGame& out);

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
// Empty when the file cannot be read or is not one JSON object.
std::vector<HeroicGame> ReadHeroicGames(const wxString& jsonPath, const wxString& home);

// A game added to Heroic by hand ("sideloaded").
struct HeroicSideloaded {
    wxString appName;    // "app_name": its settings are GamesConfig/<app name>.json
    wxString executable; // "install"."executable", "~" expanded
};

// The games in Heroic's list of games added by hand (~/.config/heroic/sideload_apps/
// library.json: {"games": [...]}) with a non-empty executable, in the file's order.
std::vector<HeroicSideloaded> ReadHeroicSideloaded(const wxString& jsonPath, const wxString& home);

// The folder Bottles keeps its bottles in instead of its own when the player chose one:
// `custom_bottles_path` in Bottles' data.yml (next to its bottles folder), "~" expanded by
// `home`. Empty when there is none.
wxString ReadBottlesCustomPath(const wxString& dataYml, const wxString& home);

// A program added to a bottle from outside it: its executable and the folder it starts in.
struct BottleProgram {
    wxString path;
    wxString folder;
};

// What a bottle's bottle.yml says: the Wine build it runs with (`Runner`) and the programs added
// from outside (`External_Programs`, each with a non-empty text `path`; in the file's order).
struct Bottle {
    wxString runner;
    std::vector<BottleProgram> programs;
};
// False, with `out` unchanged, when the file cannot be read or its top level is no mapping.
bool ReadBottle(const wxString& bottleYml, Bottle& out);

// The bottles in a Bottles folder (its bottles folder or the custom one): each sub-folder, links
// to folders included, is a Wine prefix. Full paths sorted by name; hidden folders are left out.
// Empty when the folder cannot be listed.
std::vector<wxString> BottlesPrefixes(const wxString& bottlesFolder);

} // namespace launchers

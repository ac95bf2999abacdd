// Bottles: its settings (data.yml), its bottles (each a Wine prefix) and their bottle.yml, and
// the programs added to them.
#pragma once

#include "core/game/LauncherGames.h"

#include <wx/string.h>

#include <vector>

namespace launchers {

// The folder Bottles keeps its bottles in instead of its own when the player chose one:
// `custom_bottles_path` in Bottles' data.yml (next to its bottles folder), "~" expanded by
// `home`; empty when there is none. A failure, saying why, when the file cannot be read (see
// Yaml.h).
struct BottlesData {
    platform::Result read = platform::Result::Success();
    wxString customPath;
};
BottlesData ReadBottlesCustomPath(const wxString& dataYml, const wxString& home);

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
// A failure, saying why, when the file cannot be read (see Yaml.h); `bottle` is then empty, as
// it is when the runner is text that no path can be.
struct BottleFile {
    platform::Result read = platform::Result::Success();
    Bottle bottle;
};
BottleFile ReadBottle(const wxString& bottleYml);

// The bottles in a Bottles folder (its bottles folder or the custom one): each sub-folder, links
// to folders included, is a Wine prefix. Full paths sorted by name; hidden folders are left out.
// Empty when the folder cannot be listed.
std::vector<wxString> BottlesPrefixes(const wxString& bottlesFolder);

// Every bottle Bottles keeps for `home` (natively and as the Flatpak keeps it), each followed by
// the programs added to it, and the files that could not be read.
Known BottlesGames(const wxString& home);

} // namespace launchers

/*
 * Reads Lutris's game files and turns each usable one into a known game with its "~" expanded.
 * LutrisGames lists the folders, hands every .yml file to ReadLutrisGame and notes those that
 * fail; it then settles where a relative program lies and which Wine build runs it.
 */
#include "core/game/launchers/Lutris.h"

#include "core/game/launchers/LauncherFiles.h"
#include "core/game/launchers/Yaml.h"
#include "core/platform/Paths.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>

using platform::JoinPath;

namespace launchers {

LutrisFile ReadLutrisGame(const wxString& ymlPath) {
    LutrisFile file;
    const YamlFile yaml = LoadYamlMapping(ymlPath, LutrisFileLimit);
    if (!yaml.read) {
        file.read = yaml.read;
        return file;
    }
    const YAML::Node game = Child(yaml.root, "game");
    LutrisGame read;
    // The values go into a local copy first, so when one of them is refused the file comes back
    // with an empty game and not a half-filled one, while its reading still counts as a success.
    if (!YamlPath(Child(game, "exe"), read.exe) || read.exe.empty() ||
        !YamlPath(Child(game, "prefix"), read.prefix) ||
        !YamlPath(Child(game, "working_dir"), read.workingDir) ||
        !YamlPath(Child(Child(yaml.root, "wine"), "version"), read.wineVersion))
        return file;
    file.game = read;
    return file;
}

namespace {

// "gta-san-andreas-1700000000.yml" -> "gta-san-andreas": the game's name, which Lutris also
// gives the folder it installs the game in.
wxString LutrisSlug(const wxString& file) {
    wxString name = wxFileName(file).GetName();
    // Only the last dash counts, and only when a number follows: "my-game-1700000000" becomes
    // "my-game", while "my-game" stays whole.
    const size_t dash = name.rfind('-');
    if (dash != wxString::npos && dash > 0 && name.Mid(dash + 1).IsNumber())
        name = name.Left(dash);
    return name;
}

} // namespace

Known LutrisGames(const wxString& home) {
    Known known;
    const wxString dataHome = XdgFolder("XDG_DATA_HOME", home, ".local/share");
    std::vector<wxString> places;
    // The order here is the order of the games found. With neither XDG variable set, the four
    // additions name two folders, and AddOnce keeps their games from being listed twice.
    AddOnce(places, JoinPath(XdgFolder("XDG_CONFIG_HOME", home, ".config"), "lutris/games"));
    AddOnce(places, JoinPath(home, ".config/lutris/games"));
    AddOnce(places, JoinPath(dataHome, "lutris/games"));
    AddOnce(places, JoinPath(home, ".local/share/lutris/games"));
    for (const wxString& place : places) {
        for (const wxString& file : FilesIn(place, "*.yml")) {
            const LutrisFile lutris = ReadLutrisGame(file);
            NoteUnread(known.unread, file, lutris.read);
            const LutrisGame& read = lutris.game;
            if (read.exe.empty())
                continue;
            KnownGame game;
            game.prefix = ExpandHome(read.prefix, home);
            game.workingDir = ExpandHome(read.workingDir, home);
            game.exe = ExpandHome(read.exe, home);
            if (!game.exe.StartsWith("/")) {
                std::vector<wxString> bases;
                // Only absolute folders can be a base; an empty or relative value is passed over.
                for (const wxString& base : {game.workingDir, game.prefix,
                                             JoinPath(JoinPath(home, "Games"), LutrisSlug(file))}) {
                    if (base.StartsWith("/"))
                        bases.push_back(base);
                }
                if (bases.empty())
                    continue;
                // When the program exists in none of the bases, the first one is used, so the game
                // is still listed. With a prefix of "/p" and no working folder, "game.exe" then
                // becomes "/p/game.exe".
                const auto there = std::find_if(bases.begin(), bases.end(), [&](const wxString& b) {
                    return wxFileName::FileExists(JoinPath(b, game.exe));
                });
                game.exe = JoinPath(there != bases.end() ? *there : bases.front(), game.exe);
            }
            // Only a plain build name is looked up among Lutris's own runners; "system" or a value
            // with a slash leaves `wine` unset, and a build that is not there gives an empty one.
            if (!read.wineVersion.empty() && read.wineVersion != "system" &&
                !read.wineVersion.Contains("/"))
                game.wine = ProgramIfThere(JoinPath(JoinPath(dataHome, "lutris/runners/wine"),
                                                    read.wineVersion + "/bin/wine"));
            known.games.push_back(game);
        }
    }
    return known;
}

} // namespace launchers

/*
 * Collects the games Heroic knows from two kinds of JSON file: per-game settings, which give the
 * prefix and the Wine or Proton build, and the library of sideloaded games, which gives
 * executables. HeroicGames reads both for each config folder and joins them by app name.
 * FromHeroic turns the settings into a KnownGame, with or without an executable to add. A file
 * that fails to load is passed to NoteUnread and the rest are still read.
 */
#include "core/game/launchers/Heroic.h"

#include "core/game/launchers/Json.h"
#include "core/game/launchers/LauncherFiles.h"
#include "core/platform/Paths.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>

using platform::JoinPath;

namespace launchers {

HeroicGamesFile ReadHeroicGames(const wxString& jsonPath, const wxString& home) {
    const JsonFile json = LoadJsonObject(jsonPath, HeroicFileLimit);
    HeroicGamesFile file;
    file.read = json.read;
    if (!file.read)
        return file;
    std::vector<HeroicGame>& games = file.games;
    // Each member of the root is taken as one game, its key being the app name. Members that are
    // not objects or have no usable winePrefix are skipped without failing the file.
    for (const auto& [key, settings] : json.root.items()) {
        HeroicGame game;
        if (!settings.is_object() || !PathFromUtf8(key, game.appName) ||
            !JsonPath(settings, "winePrefix", game.winePrefix) || game.winePrefix.empty())
            continue;
        game.winePrefix = ExpandHome(game.winePrefix, home);
        const auto version = settings.find("wineVersion");
        if (version != settings.end() && version->is_object()) {
            game.proton = JsonText(*version, "type") == "proton";
            // A "bin" that is no usable path costs only the program: the game stays listed with
            // its prefix.
            if (!JsonPath(*version, "bin", game.wineBin))
                game.wineBin.clear();
            game.wineBin = ExpandHome(game.wineBin, home);
        }
        // For Proton the two paths part here: winePrefix stays as configured, because FromHeroic
        // passes it on as compatData, and only prefix gets "pfx".
        game.prefix = game.winePrefix;
        if (game.proton) {
            // Proton keeps the Wine prefix proper in "pfx" inside the folder it is given.
            while (game.prefix.length() > 1 && game.prefix.EndsWith("/"))
                game.prefix.RemoveLast();
            // "/p/game//" is first cut to "/p/game" and becomes "/p/game/pfx"; "/" is kept by the
            // length check and becomes "/pfx", not "//pfx".
            game.prefix += game.prefix == "/" ? "pfx" : "/pfx";
        }
        games.push_back(game);
    }
    return file;
}

HeroicSideloadedFile ReadHeroicSideloaded(const wxString& jsonPath, const wxString& home) {
    const JsonFile json = LoadJsonObject(jsonPath, HeroicFileLimit);
    HeroicSideloadedFile file;
    file.read = json.read;
    if (!file.read)
        return file;
    const auto list = json.root.find("games");
    // A library without a "games" array counts as read, with no games in it.
    if (list == json.root.end() || !list->is_array())
        return file;
    std::vector<HeroicSideloaded>& games = file.games;
    for (const Json& entry : *list) {
        if (!entry.is_object())
            continue;
        const auto install = entry.find("install");
        HeroicSideloaded game;
        if (install == entry.end() || !install->is_object() ||
            !JsonPath(*install, "executable", game.executable) || game.executable.empty() ||
            !PathFromUtf8(JsonText(entry, "app_name"), game.appName))
            continue;
        game.executable = ExpandHome(game.executable, home);
        games.push_back(game);
    }
    return file;
}

namespace {

// A game's settings as the prefix it runs in and the Wine or Proton it runs with.
KnownGame FromHeroic(const HeroicGame& settings) {
    KnownGame game;
    game.prefix = settings.prefix;
    // Without Proton, compatData and protonDir stay unset and wineBin is the program itself.
    if (!settings.proton) {
        game.wine = ProgramIfThere(settings.wineBin);
        return game;
    }
    game.compatData = settings.winePrefix;
    // Heroic names Proton's `proton` script; the build is the folder it is in.
    if (wxFileName(settings.wineBin).GetFullName() == "proton" &&
        !ProgramIfThere(settings.wineBin).empty())
        game.protonDir = wxFileName(settings.wineBin).GetPath();
    return game;
}

} // namespace

Known HeroicGames(const wxString& home) {
    Known known;
    std::vector<wxString> places;
    // When XDG_CONFIG_HOME leads to .config under `home`, the first two places are one folder;
    // when it leads elsewhere, both are searched.
    AddOnce(places, JoinPath(XdgFolder("XDG_CONFIG_HOME", home, ".config"), "heroic"));
    AddOnce(places, JoinPath(home, ".config/heroic"));
    AddOnce(places, JoinPath(home, ".var/app/com.heroicgameslauncher.hgl/config/heroic"));
    for (const wxString& place : places) {
        // Begun anew for each place, so a sideloaded game is matched only with settings from the
        // same config folder.
        std::vector<HeroicGame> settings;
        for (const wxString& file : FilesIn(JoinPath(place, "GamesConfig"), "*.json")) {
            const HeroicGamesFile read = ReadHeroicGames(file, home);
            NoteUnread(known.unread, file, read.read);
            settings.insert(settings.end(), read.games.begin(), read.games.end());
        }
        const wxString library = JoinPath(place, "sideload_apps/library.json");
        const HeroicSideloadedFile sideloaded = ReadHeroicSideloaded(library, home);
        NoteUnread(known.unread, library, sideloaded.read);
        for (const HeroicSideloaded& added : sideloaded.games) {
            if (!added.executable.StartsWith("/"))
                continue;
            // If several settings carry the same app name, the first one read is used.
            const auto own = std::find_if(settings.begin(), settings.end(), [&](const auto& s) {
                return s.appName == added.appName;
            });
            // A sideloaded game without settings is still listed, with its executable but no
            // prefix.
            KnownGame game = own != settings.end() ? FromHeroic(*own) : KnownGame();
            game.exe = added.executable;
            known.games.push_back(game);
        }
        // The settings are all listed again without an executable, so a sideloaded game that has
        // settings appears twice: first with its exe, then as the prefix alone.
        for (const HeroicGame& game : settings)
            known.games.push_back(FromHeroic(game));
    }
    return known;
}

} // namespace launchers

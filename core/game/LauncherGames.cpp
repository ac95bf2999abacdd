#include "core/game/LauncherGames.h"

#include "core/game/GameLaunch.h"
#include "core/game/LauncherConfigs.h"
#include "core/game/SteamLibraries.h"
#include "core/platform/Links.h"
#include "core/platform/Paths.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <set>

using platform::JoinPath;

namespace launchers {
namespace {

// The files in `folder` matching `pattern`, sorted by name.
std::vector<wxString> FilesIn(const wxString& folder, const wxString& pattern) {
    wxArrayString files;
    if (wxDirExists(folder))
        wxDir::GetAllFiles(folder, &files, pattern, wxDIR_FILES);
    std::vector<wxString> sorted(files.begin(), files.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void AddOnce(std::vector<wxString>& list, const wxString& item) {
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// A launcher's own program when it is there to run; empty otherwise (the system's is used).
wxString ProgramIfThere(const wxString& path) {
    return !path.empty() && wxFileName::IsFileExecutable(path) && !wxDirExists(path) ? path
                                                                                     : wxString();
}

wxString XdgFolder(const char* variable, const wxString& home, const char* fallback) {
    wxString folder;
    if (!wxGetEnv(variable, &folder) || folder.empty())
        folder = JoinPath(home, fallback);
    return folder;
}

// ---- Lutris

// "gta-san-andreas-1700000000.yml" -> "gta-san-andreas": the game's name, which Lutris also
// gives the folder it installs the game in.
wxString LutrisSlug(const wxString& file) {
    wxString name = wxFileName(file).GetName();
    const size_t dash = name.rfind('-');
    if (dash != wxString::npos && dash > 0 && name.Mid(dash + 1).IsNumber())
        name = name.Left(dash);
    return name;
}

void AddLutris(std::vector<KnownGame>& known, const wxString& home) {
    const wxString dataHome = XdgFolder("XDG_DATA_HOME", home, ".local/share");
    std::vector<wxString> places;
    AddOnce(places, JoinPath(XdgFolder("XDG_CONFIG_HOME", home, ".config"), "lutris/games"));
    AddOnce(places, JoinPath(home, ".config/lutris/games"));
    AddOnce(places, JoinPath(dataHome, "lutris/games"));
    AddOnce(places, JoinPath(home, ".local/share/lutris/games"));
    for (const wxString& place : places) {
        for (const wxString& file : FilesIn(place, "*.yml")) {
            LutrisGame read;
            if (!ReadLutrisGame(file, read))
                continue;
            KnownGame game;
            game.prefix = ExpandHome(read.prefix, home);
            game.workingDir = ExpandHome(read.workingDir, home);
            game.exe = ExpandHome(read.exe, home);
            if (!game.exe.StartsWith("/")) {
                std::vector<wxString> bases;
                for (const wxString& base : {game.workingDir, game.prefix,
                                             JoinPath(JoinPath(home, "Games"), LutrisSlug(file))}) {
                    if (base.StartsWith("/"))
                        bases.push_back(base);
                }
                if (bases.empty())
                    continue;
                const auto there = std::find_if(bases.begin(), bases.end(), [&](const wxString& b) {
                    return wxFileName::FileExists(JoinPath(b, game.exe));
                });
                game.exe = JoinPath(there != bases.end() ? *there : bases.front(), game.exe);
            }
            if (!read.wineVersion.empty() && read.wineVersion != "system" &&
                !read.wineVersion.Contains("/"))
                game.wine = ProgramIfThere(JoinPath(JoinPath(dataHome, "lutris/runners/wine"),
                                                    read.wineVersion + "/bin/wine"));
            known.push_back(game);
        }
    }
}

// ---- Bottles

void AddBottles(std::vector<KnownGame>& known, const wxString& home) {
    // Bottles' own folder: natively, and as the Flatpak keeps it.
    std::vector<wxString> bases;
    AddOnce(bases, JoinPath(XdgFolder("XDG_DATA_HOME", home, ".local/share"), "bottles"));
    AddOnce(bases, JoinPath(home, ".var/app/com.usebottles.bottles/data/bottles"));
    for (const wxString& base : bases) {
        std::vector<wxString> folders;
        const wxString custom = ReadBottlesCustomPath(JoinPath(base, "data.yml"), home);
        if (!custom.empty() && wxDirExists(custom))
            folders.push_back(custom);
        AddOnce(folders, JoinPath(base, "bottles"));
        for (const wxString& folder : folders) {
            for (const wxString& prefix : BottlesPrefixes(folder)) {
                Bottle bottle;
                KnownGame game;
                game.prefix = prefix;
                if (ReadBottle(JoinPath(prefix, "bottle.yml"), bottle) && !bottle.runner.empty() &&
                    !bottle.runner.StartsWith("sys-") && !bottle.runner.Contains("/"))
                    game.wine = ProgramIfThere(
                        JoinPath(JoinPath(base, "runners"), bottle.runner + "/bin/wine"));
                known.push_back(game);
                for (const BottleProgram& program : bottle.programs) {
                    KnownGame added = game;
                    added.exe = ExpandHome(program.path, home);
                    added.workingDir = ExpandHome(program.folder, home);
                    if (added.exe.StartsWith("/"))
                        known.push_back(added);
                }
            }
        }
    }
}

// ---- Heroic

// A game's settings as the prefix it runs in and the Wine or Proton it runs with.
KnownGame FromHeroic(const HeroicGame& settings) {
    KnownGame game;
    game.prefix = settings.prefix;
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

void AddHeroic(std::vector<KnownGame>& known, const wxString& home) {
    std::vector<wxString> places;
    AddOnce(places, JoinPath(XdgFolder("XDG_CONFIG_HOME", home, ".config"), "heroic"));
    AddOnce(places, JoinPath(home, ".config/heroic"));
    AddOnce(places, JoinPath(home, ".var/app/com.heroicgameslauncher.hgl/config/heroic"));
    for (const wxString& place : places) {
        std::vector<HeroicGame> settings;
        for (const wxString& file : FilesIn(JoinPath(place, "GamesConfig"), "*.json")) {
            for (const HeroicGame& game : ReadHeroicGames(file, home))
                settings.push_back(game);
        }
        for (const HeroicSideloaded& added :
             ReadHeroicSideloaded(JoinPath(place, "sideload_apps/library.json"), home)) {
            if (!added.executable.StartsWith("/"))
                continue;
            const auto own = std::find_if(settings.begin(), settings.end(), [&](const auto& s) {
                return s.appName == added.appName;
            });
            KnownGame game = own != settings.end() ? FromHeroic(*own) : KnownGame();
            game.exe = added.executable;
            known.push_back(game);
        }
        for (const HeroicGame& game : settings)
            known.push_back(FromHeroic(game));
    }
}

} // namespace

bool SameFolder(const wxString& a, const wxString& b) {
    if (a.empty() || b.empty())
        return false;
    const wxString realA = platform::ResolvedPath(a);
    const wxString realB = platform::ResolvedPath(b);
    if (!realA.empty() && !realB.empty())
        return realA == realB;
    return wxFileName::DirName(a).GetPath() == wxFileName::DirName(b).GetPath();
}

std::vector<KnownGame> KnownGames(const wxString& home) {
    std::vector<KnownGame> launchers;
    wxString fromEnvironment;
    if (wxGetEnv("WINEPREFIX", &fromEnvironment) && !fromEnvironment.empty())
        launchers.push_back(KnownGame{wxString(), fromEnvironment, {}, {}, {}, {}});
    launchers.push_back(KnownGame{wxString(), JoinPath(home, ".wine"), {}, {}, {}, {}});
    AddLutris(launchers, home);
    AddBottles(launchers, home);
    AddHeroic(launchers, home);

    // Each prefix's Steam for Windows, after the first entry that names the prefix.
    std::vector<KnownGame> known;
    std::set<wxString> looked;
    for (const KnownGame& game : launchers) {
        known.push_back(game);
        if (game.prefix.empty())
            continue;
        const wxString real = platform::ResolvedPath(game.prefix);
        if (real.empty() || !looked.insert(real).second)
            continue;
        for (const wxString& library : steam::WindowsLibraries(game.prefix)) {
            const wxString install = steam::InstallFolder(library);
            if (install.empty())
                continue;
            KnownGame inSteam = game;
            inSteam.exe = game::GameExe(install);
            inSteam.workingDir.clear();
            known.push_back(inSteam);
        }
    }
    return known;
}

} // namespace launchers

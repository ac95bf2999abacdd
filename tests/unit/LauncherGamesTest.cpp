// Games that Lutris, Bottles, Heroic and a Steam for Windows in a Wine prefix know, each in a home
// of its own whose files are written the way each launcher writes them: found at the first start
// with their user files, and started as their launcher starts them (prefix, working folder, Wine
// build or Proton). HOME, the XDG folders, WINEPREFIX, STEAM_DIR and PATH all lead into the home,
// so nothing of the machine's own launchers is read.
#include "core/game/LauncherGames.h"
#include "core/game/LaunchRoute.h"
#include "core/settings/GameDetection.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

using testing_files::EnvGuard;
using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::TempDir;
using testing_files::WriteScript;

namespace {

using Strings = std::vector<wxString>;
using Environment = std::map<wxString, wxString>;

// The length 8 is given because the header holds NUL bytes: built from the bare literal, the
// string would end after "MZ\x90", at three bytes. With the padding the file is 208 bytes long and
// starts with the MZ mark of a Windows program.
const std::string WindowsExe = std::string("MZ\x90\0\x03\0\0\0", 8) + std::string(200, '\0');
const char* const UserFiles = "GTA San Andreas User Files";

// Resolves every link in the path, and gives an empty string when realpath fails, as it does for a
// path that does not exist. So it may be called only once the folders are made, and RunCases uses
// the empty result to notice a case that made no game.
wxString Real(const wxString& path) {
    char resolved[PATH_MAX];
    if (!::realpath(Native(path).c_str(), resolved))
        return wxString();
    return wxString(resolved, *wxConvFileName);
}

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// A launcher's file, with the folders it goes in.
void Write(const wxString& path, const std::string& text) {
    // The parent folders are made first, so a case can name a file deep in a launcher's tree
    // without building the tree itself.
    MakeDirs(wxFileName(path).GetPath());
    testing_files::WriteFile(path, text);
}

// ASSERT_EQ needs a function that returns void, and a failure leaves only this function, not its
// caller. The target is stored as given: it may be relative to the link's own folder, and it need
// not exist yet, as with the drive D: links whose disk is made later.
void Link(const wxString& target, const wxString& at) {
    ASSERT_EQ(0, ::symlink(Native(target).c_str(), Native(at).c_str())) << at;
}

// A home for one case: `home` is where HOME points (through a link when the case asks, as
// /home -> /var/home on Fedora Silverblue), `top` the folder around it for disks and games
// elsewhere, `bin` the PATH with stand-ins for wine and wineserver.
class Home {
public:
    // Builds the folders first and points the environment at them last. With `throughLink` the
    // real home stays at var/home/player while `home` and HOME name it as home/player, so one
    // folder has two spellings, and a path compared as plain text shows which one the code used.
    explicit Home(bool throughLink) {
        const wxString real = top / "var/home/player";
        MakeDirs(real);
        home = real;
        if (throughLink) {
            MakeDirs(top / "home");
            Link(real, top / "home/player");
            home = top / "home/player";
        }
        bin = top / "bin";
        MakeDirs(bin);
        // PATH will hold `bin` alone, so these two scripts are the wine and wineserver a search
        // through PATH can find. They start through the absolute /bin/sh and so need nothing else
        // from PATH.
        WriteScript(bin + "/wine", "#!/bin/sh\nexit 0\n");
        WriteScript(bin + "/wineserver", "#!/bin/sh\nexit 0\n");
        homeEnv.Set(home);
        pathEnv.Set(bin);
        // With these unset, the prefix and Steam's folder have to come from the files a case
        // writes, and the XDG folders fall back to ~/.local/share and ~/.config, which is where
        // the cases put those files.
        winePrefixEnv.Unset();
        steamDirEnv.Unset();
        dataHomeEnv.Unset();
        configHomeEnv.Unset();
    }

    // A prefix as Wine makes it, with the game's user files in the player's Documents (Proton's
    // user for a Proton prefix).
    static void MakePrefix(const wxString& prefix, const char* user = "player") {
        // `user` has to be the name under which the search looks for the documents: "player" is
        // also what the tests pass to FindGames, and "steamuser" is used for the pfx folder of a
        // Proton prefix.
        MakeDirs(prefix + "/drive_c/users/" + user + "/Documents/" + UserFiles);
        MakeDirs(prefix + "/dosdevices");
        // The target is relative to dosdevices, so c: leads to the drive_c beside it wherever the
        // prefix lies. Other drives are added by the cases that need them.
        Link("../drive_c", prefix + "/dosdevices/c:");
        // Both registry files hold no more than their header line here. A case that needs a key
        // writes the whole file again, and must do so after this call, or the header alone would
        // replace its text.
        Write(prefix + "/system.reg", "WINE REGISTRY Version 2\n");
        Write(prefix + "/user.reg", "WINE REGISTRY Version 2\n");
    }
    // A launcher's own Wine build: a program at `wine` that does nothing.
    static void MakeRunner(const wxString& wine) {
        // A case whose launcher names a build that is gone leaves this call out, and then expects
        // the wine from `bin` instead.
        MakeDirs(wxFileName(wine).GetPath());
        WriteScript(wine, "#!/bin/sh\n");
    }
    static void MakeGame(const wxString& folder) {
        MakeDirs(folder);
        // The folder counts as the game's through this file, whose name the launchers' records
        // also carry. Its content is the short Windows header, since nothing in these tests runs
        // it.
        Write(folder + "/gta_sa.exe", WindowsExe);
    }
    static wxString UserFilesOf(const wxString& prefix, const char* user = "player") {
        // The path is resolved, because the folder found is compared as text with its links
        // resolved. Call it after MakePrefix: before that the folder does not exist and the result
        // is empty.
        return Real(prefix + "/drive_c/users/" + user + "/Documents/" + UserFiles);
    }

    // Declared before the guards below. Members are destroyed in reverse order, so the guards go
    // first, while the folder their variables point into is still held.
    TempDir top;
    wxString home, bin;

private:
    EnvGuard homeEnv{"HOME"};
    EnvGuard pathEnv{"PATH"};
    EnvGuard winePrefixEnv{"WINEPREFIX"};
    EnvGuard steamDirEnv{"STEAM_DIR"};
    EnvGuard dataHomeEnv{"XDG_DATA_HOME"};
    EnvGuard configHomeEnv{"XDG_CONFIG_HOME"};
};

// What a case expects: the game found (install folder as the launcher names it, its user files),
// and how it is started.
struct Expected {
    // May be spelled through a link, since RunCases resolves it before comparing. `userFolder`
    // must come resolved already, because it is compared as it stands.
    wxString install;
    wxString userFolder;
    Strings argv; // the program and its arguments before the game's executable
    // Resolved on both sides before it is compared, so its spelling does not matter, unlike the
    // paths in `environment`.
    wxString workingFolder;
    // Compared as a whole map: a variable too many fails the case just as a missing one does, and
    // the paths in it must be spelled as the launcher's file spells them, with ~ written out.
    Environment environment;
};

// A game in the Wine prefix `prefix`, started by `wine` in its own folder.
Expected InPrefix(const wxString& game, const wxString& prefix, const wxString& wine) {
    // Call it once the prefix and its user files are made, as UserFilesOf resolves a real folder.
    // WINEPREFIX takes `prefix` unresolved, so in the case with the linked home it is expected to
    // keep the link's spelling.
    return Expected{game, Home::UserFilesOf(prefix), {wine}, game, {{"WINEPREFIX", prefix}}};
}

// A case is only data and a function. RunCases makes the home, runs `make` in it and then does all
// the checking, so `make` runs with HOME and PATH already set.
struct Case {
    const char* what;
    bool homeThroughLink;
    // Writes the launcher's files and the game into the home; returns what is expected.
    std::function<Expected(const Home&)> make;
};

// Every case: the game is among those found, and started from the folder found as its launcher
// would start it.
void RunCases(const std::vector<Case>& cases) {
    // An ASSERT leaves the whole function, so a case whose game is not found also ends the cases
    // after it. The EXPECT checks let the loop go on, and SCOPED_TRACE puts the case's name into
    // each failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for every pass: its folders and variables live until the end of the loop
        // body, so one case's launcher files are not there for the next.
        Home home(c.homeThroughLink);
        const Expected expected = c.make(home);
        const wxString install = Real(expected.install);
        // Without this check, a case that made no game would have an empty `install`, equal to the
        // folder of the untouched `found` below, and the comparison meant to prove the game was
        // found would pass.
        ASSERT_FALSE(install.empty()) << "no game at " << expected.install;
        settings::FoundGame found;
        const std::vector<settings::FoundGame> games =
            settings::FindGames(home.home, "player").games;
        for (const settings::FoundGame& game : games) {
            // The folder is matched exactly and resolved, so a game reported under a link's
            // spelling does not count. With no match `found` stays blank, and the ASSERT after the
            // loop reports the missing game.
            if (game.installFolder == install)
                found = game;
        }
        ASSERT_EQ(install, found.installFolder);
        EXPECT_EQ(expected.userFolder, found.userFolder);
        // The home holds this one game: the first start takes it, whatever other records of its
        // prefix say.
        const settings::FoundGame chosen = settings::ChooseGame(games);
        EXPECT_EQ(install, chosen.installFolder);
        EXPECT_EQ(expected.userFolder, chosen.userFolder);

        // The folder as the first start puts it in the window, and the home as the program sees
        // it.
        const wxString exe = game::GameExe(found.installFolder);
        // The route is looked up again from the folder and the home alone; nothing from `found`
        // but its folder goes in. So this also checks that the launcher's record can be found back
        // from a resolved folder.
        const game::LaunchSpec launch = game::SpecFor(
            game::RouteFor(found.installFolder, home.home), exe, found.installFolder, 50);
        // The case gives only what comes before the executable. A Wine game ends up as {wine,
        // exe}, a Proton game as {proton, "run", exe}, and an argument too many after the
        // executable would fail as well.
        Strings argv = expected.argv;
        argv.push_back(exe);
        EXPECT_EQ(argv, launch.argv);
        // Links are resolved here and not in the line below: either spelling of the working folder
        // is the same place, while the environment has to hold the very text expected.
        EXPECT_EQ(Real(expected.workingFolder), Real(launch.workingFolder));
        EXPECT_EQ(expected.environment, launch.environment);
    }
}

} // namespace

// Lutris 0.5.x game files (~/.local/share/lutris/games since 0.5.13, ~/.config/lutris/games
// before), as its Wine runner reads them.
TEST(LauncherGames, LutrisGamesStartInTheirPrefixFromTheirWorkingFolder) {
    const std::vector<Case> cases = {
        {"the game outside its prefix, with a working folder", false,
         [](const Home& h) {
             const wxString prefix = h.home + "/Games/gta-sa";
             const wxString game = h.home + "/Games/GTA San Andreas";
             // A working folder below the game's, so that a start which simply took the
             // executable's folder would fail this case.
             const wxString data = game + "/data";
             Home::MakePrefix(prefix);
             Home::MakeGame(game);
             MakeDirs(data);
             // The paths hold spaces and go in without quotes, which YAML allows in a plain value.
             // The version "system" names no build of the launcher's, so the wine on PATH is
             // expected.
             Write(h.home + "/.local/share/lutris/games/gta-san-andreas-1700000000.yml",
                   "game:\n  exe: " + Utf8(game) + "/gta_sa.exe\n  prefix: " + Utf8(prefix) +
                       "\n  working_dir: " + Utf8(data) +
                       "\ngame_slug: gta-san-andreas\nname: GTA San Andreas\nrunner: wine\n"
                       "wine:\n  version: system\n");
             // Written out because InPrefix would take the game's folder as the working folder.
             return Expected{game,
                             Home::UserFilesOf(prefix),
                             {h.bin + "/wine"},
                             data,
                             {{"WINEPREFIX", prefix}}};
         }},
        {"a home reached through a link", true,
         [](const Home& h) {
             // Lutris writes the home as $HOME names it; the first start finds the folders with
             // their links resolved.
             const wxString prefix = h.home + "/Games/gta-sa";
             const wxString game = h.home + "/Games/GTA San Andreas";
             Home::MakePrefix(prefix);
             Home::MakeGame(game);
             // An empty `wine` mapping names no version, and the wine on PATH is expected, as with
             // "system". The prefix is written through the link, and WINEPREFIX must come out the
             // same way.
             Write(h.home + "/.local/share/lutris/games/gta-san-andreas-1700000000.yml",
                   "game:\n  exe: " + Utf8(game) + "/gta_sa.exe\n  prefix: " + Utf8(prefix) +
                       "\nwine: {}\n");
             return InPrefix(game, prefix, h.bin + "/wine");
         }},
        {"exe relative to the working folder", false,
         [](const Home& h) {
             // Both folders lie beside the home, not in it, so the launcher's file is what leads
             // to them. The bare gta_sa.exe has to be joined to working_dir, giving
             // <working_dir>/gta_sa.exe.
             const wxString prefix = h.top / "prefixes/gta";
             const wxString game = h.top / "games/GTA San Andreas";
             Home::MakePrefix(prefix);
             Home::MakeGame(game);
             Write(h.home + "/.local/share/lutris/games/gta-1.yml",
                   "game:\n  exe: gta_sa.exe\n  prefix: " + Utf8(prefix) +
                       "\n  working_dir: " + Utf8(game) + "\n");
             return InPrefix(game, prefix, h.bin + "/wine");
         }},
        {"exe relative to the prefix, where Lutris installs the game; its own wine build", false,
         [](const Home& h) {
             const wxString prefix = h.home + "/Games/gta-san-andreas";
             const wxString game = prefix + "/drive_c/Games/GTA San Andreas";
             // The version in the file, lutris-7.2, is the name of the folder under runners/wine,
             // and the program is bin/wine inside it.
             const wxString wine = h.home + "/.local/share/lutris/runners/wine/lutris-7.2/bin/wine";
             Home::MakePrefix(prefix);
             Home::MakeGame(game);
             Home::MakeRunner(wine);
             // Both paths need work here: ~ in the prefix becomes the home, and the executable,
             // with no working_dir to join it to, is taken from the prefix, giving
             // ~/Games/gta-san-andreas/drive_c/Games/GTA San Andreas/gta_sa.exe.
             Write(h.home + "/.local/share/lutris/games/gta-san-andreas-1700000000.yml",
                   "game:\n  exe: drive_c/Games/GTA San Andreas/gta_sa.exe\n"
                   "  prefix: ~/Games/gta-san-andreas\nwine:\n  version: lutris-7.2\n");
             return InPrefix(game, prefix, wine);
         }},
        {"exe relative to ~/Games/<game>, an older Lutris's folder", false,
         [](const Home& h) {
             const wxString prefix = h.top / "prefixes/gta";
             // The text of the game's file does not mention this folder. The name gta-san-andreas
             // is only in the file's own name, gta-san-andreas-1600000000.yml, before the number.
             const wxString game = h.home + "/Games/gta-san-andreas";
             Home::MakePrefix(prefix);
             Home::MakeGame(game);
             // The named wine build is not installed: the system's runs it.
             Write(h.home + "/.config/lutris/games/gta-san-andreas-1600000000.yml",
                   "game:\n  exe: gta_sa.exe\n  prefix: " + Utf8(prefix) +
                       "\nwine:\n  version: lutris-5.7\n");
             return InPrefix(game, prefix, h.bin + "/wine");
         }},
    };
    RunCases(cases);
}

// Bottles 51.x: bottles in its data folder (or the Flatpak's), or in the folder data.yml's
// custom_bottles_path names; each bottle's bottle.yml.
TEST(LauncherGames, BottlesGamesStartInTheirBottleWithItsRunner) {
    // The bottle's programs added from outside, in this order.
    const auto bottleYml = [](const std::string& runner, const Strings& programs) {
        std::string yml = "Arch: win64\nCustom_Path: false\nEnvironment: Gaming\n"
                          "Name: GTA\nPath: GTA\nRunner: " +
                          runner + "\nWindows: win10\n";
        // Without programs the key is left out, as a key with nothing below it would be a null
        // value and not an empty mapping.
        if (!programs.empty())
            yml += "External_Programs:\n";
        int id = 0;
        for (const wxString& program : programs) {
            const wxFileName name(program);
            const std::string key = "4b1e7f9c-0a3" + std::to_string(id++);
            yml += "  " + key +
                   ":\n    arguments: ''\n    executable: " + Utf8(name.GetFullName()) +
                   "\n    folder: " + Utf8(name.GetPath()) + "\n    id: " + key +
                   "\n    name: " + Utf8(name.GetName()) + "\n    path: " + Utf8(program) + "\n";
        }
        return yml;
    };
    const std::vector<Case> cases = {
        {"the game inside a bottle, with Bottles' own runner", false,
         [&](const Home& h) {
             const wxString base = h.home + "/.local/share/bottles";
             const wxString bottle = base + "/bottles/GTA";
             // The bottle's file lists no program, so the game can only be found by looking
             // through the bottle's own drive C:.
             const wxString game = bottle + "/drive_c/Program Files/Rockstar Games/GTA San Andreas";
             const wxString wine = base + "/runners/soda-7.0-9/bin/wine";
             Home::MakePrefix(bottle);
             Home::MakeGame(game);
             Home::MakeRunner(wine);
             // The runner's name leads to runners/soda-7.0-9/bin/wine in the data folder beside
             // `bottles`, not to anything inside the bottle.
             Write(bottle + "/bottle.yml", bottleYml("soda-7.0-9", {}));
             return InPrefix(game, bottle, wine);
         }},
        {"a bottle in the custom folder, the game added from the host", false,
         [&](const Home& h) {
             const wxString base = h.home + "/.local/share/bottles";
             const wxString bottle = h.top / "disk/Bottles/GTA";
             const wxString game = h.top / "disk/Games/GTA San Andreas";
             Home::MakePrefix(bottle);
             Home::MakeGame(game);
             // The usual folder is there but empty. The bottle lies on the other disk, where
             // custom_bottles_path in data.yml leads.
             MakeDirs(base + "/bottles");
             Write(base + "/data.yml", "custom_bottles_path: " + Utf8(h.top / "disk/Bottles") +
                                           "\nfunding_dialog_dismissed_next: true\n");
             // No runner called sys-wine-9.0 is made in the data folder: this name stands for the
             // system's Wine, so the program expected is the one on PATH.
             Write(bottle + "/bottle.yml", bottleYml("sys-wine-9.0", {game + "/gta_sa.exe"}));
             return InPrefix(game, bottle, h.bin + "/wine");
         }},
        {"the Flatpak's bottle, the game added from the home", false,
         [&](const Home& h) {
             const wxString base = h.home + "/.var/app/com.usebottles.bottles/data/bottles";
             const wxString bottle = base + "/bottles/GTA";
             const wxString game = h.home + "/Games/GTA San Andreas";
             // The runner has to be looked for in the same data folder as the bottle. The plain
             // ~/.local/share/bottles does not exist in this home.
             const wxString wine = base + "/runners/caffe-7.20/bin/wine";
             Home::MakePrefix(bottle);
             Home::MakeGame(game);
             Home::MakeRunner(wine);
             Write(bottle + "/bottle.yml", bottleYml("caffe-7.20", {game + "/gta_sa.exe"}));
             return InPrefix(game, bottle, wine);
         }},
        {"a bottle with another program added from outside before the game", false,
         [&](const Home& h) {
             const wxString base = h.home + "/.local/share/bottles";
             const wxString bottle = base + "/bottles/GTA";
             const wxString tools = h.home + "/Tools/Mod Loader";
             const wxString game = h.home + "/Games/GTA San Andreas";
             Home::MakePrefix(bottle);
             Home::MakeGame(game);
             MakeDirs(tools);
             // A real Windows program by its header, in a folder without gta_sa.exe. Taking the
             // first program added from outside as the game would give the wrong folder here.
             Write(tools + "/modloader.exe", WindowsExe);
             Write(bottle + "/bottle.yml",
                   bottleYml("sys-wine-9.0", {tools + "/modloader.exe", game + "/gta_sa.exe"}));
             return InPrefix(game, bottle, h.bin + "/wine");
         }},
    };
    RunCases(cases);
}

// Heroic 2.x: GamesConfig/<app name>.json with each game's prefix and Wine or Proton, and
// sideload_apps/library.json with the games added by hand.
TEST(LauncherGames, HeroicGamesStartWithTheirWineOrProton) {
    // The path goes into the JSON as it is, without escaping, so it must hold no quote and no
    // backslash. The app_name aB3dE is what ties this entry to its settings: the same name is the
    // key in GamesConfig and the name of the file there.
    const auto sideloaded = [](const wxString& exe) {
        return R"({"games": [{"runner": "sideload", "app_name": "aB3dE", "title": "GTA San Andreas", "install": {"executable": ")" +
               Utf8(exe) + R"(", "platform": "Windows", "is_dlc": false}, "folder_name": ")" +
               Utf8(wxFileName(exe).GetPath()) +
               R"(", "is_installed": true, "canRunOffline": true}]})";
    };
    // `prefix` is the text for the file and not a path, so a case can pass one that starts with ~.
    // `bin` is the wine program or the proton script, and `type` tells which.
    const auto settings = [](const std::string& prefix, const wxString& bin,
                             const std::string& type) {
        return R"({"aB3dE": {"autoInstallDxvk": true, "winePrefix": ")" + prefix +
               R"(", "wineVersion": {"bin": ")" + Utf8(bin) +
               R"(", "name": "Some build", "type": ")" + type +
               R"("}}, "version": "v0", "explicit": true})";
    };
    const std::vector<Case> cases = {
        {"added by hand, Wine, the prefix written with ~", false,
         [&](const Home& h) {
             const wxString config = h.home + "/.config/heroic";
             const wxString prefix = h.home + "/Games/Heroic/Prefixes/default/GTA San Andreas";
             const wxString game = h.home + "/Games/GTA San Andreas";
             const wxString wine = config + "/tools/wine/Wine-GE-Proton8-26/bin/wine";
             Home::MakePrefix(prefix);
             Home::MakeGame(game);
             Home::MakeRunner(wine);
             Write(config + "/sideload_apps/library.json", sideloaded(game + "/gta_sa.exe"));
             // The file has ~ where the expected WINEPREFIX has the full home, so the prefix must
             // be written out before it reaches the environment.
             Write(config + "/GamesConfig/aB3dE.json",
                   settings("~/Games/Heroic/Prefixes/default/GTA San Andreas", wine, "wine"));
             return InPrefix(game, prefix, wine);
         }},
        {"added by hand, Proton", false,
         [&](const Home& h) {
             const wxString config = h.home + "/.config/heroic";
             const wxString prefix = h.home + "/Games/Heroic/Prefixes/default/GTA";
             const wxString game = h.top / "games/GTA San Andreas";
             const wxString proton = h.home + "/.steam/root/compatibilitytools.d/GE-Proton9-2";
             // For Proton the winePrefix in the settings is the folder around the Wine prefix,
             // which is pfx inside it. The user files are looked for in pfx, while
             // STEAM_COMPAT_DATA_PATH gets the folder without it.
             Home::MakePrefix(prefix + "/pfx", "steamuser");
             Home::MakeGame(game);
             MakeDirs(proton);
             WriteScript(proton + "/proton", "#!/usr/bin/env python3\n");
             Write(config + "/sideload_apps/library.json", sideloaded(game + "/gta_sa.exe"));
             Write(config + "/GamesConfig/aB3dE.json",
                   settings(Utf8(prefix), proton + "/proton", "proton"));
             // The client's path is expected to be there with an empty value. Leaving the variable
             // out would not do, since the environments are compared as whole maps.
             return Expected{
                 game,
                 Home::UserFilesOf(prefix + "/pfx", "steamuser"),
                 {proton + "/proton", "run"},
                 game,
                 {{"STEAM_COMPAT_DATA_PATH", prefix}, {"STEAM_COMPAT_CLIENT_INSTALL_PATH", ""}}};
         }},
        {"the Flatpak's, added by hand, its wine build gone", false,
         [&](const Home& h) {
             const wxString config = h.home + "/.var/app/com.heroicgameslauncher.hgl/config/heroic";
             const wxString prefix = h.top / "prefixes/GTA";
             const wxString game = h.top / "games/GTA San Andreas";
             Home::MakePrefix(prefix);
             Home::MakeGame(game);
             // The settings written next name a wine program that was not made. The prefix still
             // counts, and only the program is replaced by the wine on PATH.
             Write(config + "/sideload_apps/library.json", sideloaded(game + "/gta_sa.exe"));
             Write(config + "/GamesConfig/aB3dE.json",
                   settings(Utf8(prefix), config + "/tools/wine/gone/bin/wine", "wine"));
             return InPrefix(game, prefix, h.bin + "/wine");
         }},
        {"installed in its own Proton prefix", false,
         [&](const Home& h) {
             const wxString config = h.home + "/.config/heroic";
             const wxString prefix = h.home + "/Games/Heroic/Prefixes/default/GTA";
             // No library.json is written in this case. The settings give only the prefix, so the
             // game has to be found by looking through the drive C: under pfx.
             const wxString game = prefix + "/pfx/drive_c/Program Files/Rockstar Games/GTA San "
                                            "Andreas";
             const wxString proton = h.top / "Proton 8.0";
             Home::MakePrefix(prefix + "/pfx", "steamuser");
             Home::MakeGame(game);
             MakeDirs(proton);
             WriteScript(proton + "/proton", "#!/usr/bin/env python3\n");
             Write(config + "/GamesConfig/aB3dE.json",
                   settings("~/Games/Heroic/Prefixes/default/GTA", proton + "/proton", "proton"));
             return Expected{
                 game,
                 Home::UserFilesOf(prefix + "/pfx", "steamuser"),
                 {proton + "/proton", "run"},
                 game,
                 {{"STEAM_COMPAT_DATA_PATH", prefix}, {"STEAM_COMPAT_CLIENT_INSTALL_PATH", ""}}};
         }},
    };
    RunCases(cases);
}

// Steam for Windows installed in a prefix: libraryfolders.vdf and the app manifest as Steam
// writes them on Windows, library paths with drive letters that the prefix's dosdevices map.
TEST(LauncherGames, SteamForWindowsInAPrefixStartsTheGameInThatPrefix) {
    // Writes the list in either shape. The older one numbers its entries from 1 and puts the path
    // right after the number; the newer one numbers from 0 and gives each library a block with a
    // "path". The paths must come with doubled backslashes, the escape such files use.
    const auto libraryFolders = [](const std::vector<std::string>& paths, bool oldShape) {
        std::string text = oldShape ? "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n"
                                    : "\"libraryfolders\"\n{\n";
        for (size_t i = 0; i < paths.size(); ++i) {
            if (oldShape)
                text += "\t\"" + std::to_string(i + 1) + "\"\t\t\"" + paths[i] + "\"\n";
            else
                text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + paths[i] +
                        "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n";
        }
        return text + "}\n";
    };
    // Writes the manifest and returns the folder its installdir names under steamapps/common. It
    // does not make that folder, so MakeGame must follow. Writing the manifest also makes the
    // library and the disk around it.
    const auto manifest = [](const wxString& library) {
        Write(library + "/steamapps/appmanifest_12120.acf",
              "\"AppState\"\n{\n\t\"appid\"\t\t\"12120\"\n\t\"name\"\t\t\"Grand Theft Auto: "
              "San Andreas\"\n\t\"installdir\"\t\t\"Grand Theft Auto San Andreas\"\n}\n");
        return library + "/steamapps/common/Grand Theft Auto San Andreas";
    };
    const std::vector<Case> cases = {
        {"in ~/.wine, the game in a library on drive D:", false,
         [&](const Home& h) {
             const wxString prefix = h.home + "/.wine";
             const wxString steam = prefix + "/drive_c/Program Files (x86)/Steam";
             const wxString disk = h.top / "disk-d";
             Home::MakePrefix(prefix);
             // The link dangles until the manifest is written to the disk. Then D:\SteamLibrary in
             // the list means disk-d/SteamLibrary, outside the prefix's drive C:, and only this
             // link leads there.
             Link(disk, prefix + "/dosdevices/d:");
             MakeDirs(steam + "/steamapps");
             Write(steam + "/steamapps/libraryfolders.vdf",
                   libraryFolders({R"(C:\\Program Files (x86)\\Steam)", R"(D:\\SteamLibrary)"},
                                  false));
             const wxString game = manifest(disk + "/SteamLibrary");
             Home::MakeGame(game);
             return InPrefix(game, prefix, h.bin + "/wine");
         }},
        {"in a Lutris prefix, the older list, the game in Steam's own folder", false,
         [&](const Home& h) {
             const wxString prefix = h.home + "/Games/steam";
             const wxString steam = prefix + "/drive_c/Program Files (x86)/Steam";
             const wxString wine = h.home + "/.local/share/lutris/runners/wine/wine-ge-8/bin/wine";
             Home::MakePrefix(prefix);
             Home::MakeRunner(wine);
             MakeDirs(steam + "/steamapps");
             // The listed path is in lower case while the folder is Program Files (x86)/Steam.
             // Windows takes the two as one, a Linux file system does not.
             Write(steam + "/steamapps/libraryfolders.vdf",
                   libraryFolders({R"(c:\\program files (x86)\\steam)"}, true));
             // The launcher's record names steam.exe and not the game. It serves to tell which
             // Wine build belongs to the prefix, and the game found through the manifest must be
             // started with that build.
             Write(h.home + "/.local/share/lutris/games/steam-1700000000.yml",
                   "game:\n  exe: " + Utf8(steam) + "/steam.exe\n  prefix: " + Utf8(prefix) +
                       "\nwine:\n  version: wine-ge-8\n");
             const wxString game = manifest(steam);
             Home::MakeGame(game);
             return InPrefix(game, prefix, wine);
         }},
        {"in a bottle on drive D:, where the machine's key (32-bit view) names it", false,
         [&](const Home& h) {
             const wxString bottle = h.home + "/.local/share/bottles/bottles/Steam";
             const wxString disk = h.top / "disk-d";
             const wxString steam = disk + "/Apps/Steam";
             Home::MakePrefix(bottle);
             Link(disk, bottle + "/dosdevices/d:");
             MakeDirs(steam + "/steamapps");
             // Replaces the bare header from MakePrefix. Nothing lies at Steam's usual place on C:
             // and there is no library list, so InstallPath is the only pointer. The C++ literal's
             // four backslashes are two in the file and one in the value: D:\Apps\Steam, which is
             // disk-d/Apps/Steam.
             Write(bottle + "/system.reg",
                   "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                   "#arch=win64\n\n[Software\\\\Wow6432Node\\\\Valve\\\\Steam] 1700000000\n"
                   "#time=1da0\n\"InstallPath\"=\"D:\\\\Apps\\\\Steam\"\n\n");
             Write(bottle + "/bottle.yml", "Name: Steam\nPath: Steam\nRunner: sys-wine-9.0\n");
             const wxString game = manifest(steam);
             Home::MakeGame(game);
             return InPrefix(game, bottle, h.bin + "/wine");
         }},
        {"in ~/.wine at a folder of its own that the user's key names, a library on D:", false,
         [&](const Home& h) {
             // Steam writes its own folder into HKCU with '/' and in lower case.
             const wxString prefix = h.home + "/.wine";
             const wxString steam = prefix + "/drive_c/Games/Steam";
             const wxString disk = h.top / "disk-d";
             Home::MakePrefix(prefix);
             Link(disk, prefix + "/dosdevices/d:");
             MakeDirs(steam + "/steamapps");
             // The key says c:/games/steam while the folder is Games/Steam, so each part of the
             // path has to be matched without regard to case. Only then is the library list
             // reached, and through it the game on D:.
             Write(prefix + "/user.reg",
                   "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n"
                   "#arch=win64\n\n[Software\\\\Valve\\\\Steam] 1700000000\n#time=1da0\n"
                   "\"Language\"=\"english\"\n\"SteamExe\"=\"c:/games/steam/steam.exe\"\n"
                   "\"SteamPath\"=\"c:/games/steam\"\n\n");
             Write(steam + "/steamapps/libraryfolders.vdf",
                   libraryFolders({R"(C:\\Games\\Steam)", R"(D:\\SteamLibrary)"}, false));
             const wxString game = manifest(disk + "/SteamLibrary");
             Home::MakeGame(game);
             return InPrefix(game, prefix, h.bin + "/wine");
         }},
    };
    RunCases(cases);
}

// A launcher's file that is there but broken is skipped, as the launcher's own loader would
// refuse it, and the search goes on; each is told with its reader's words. A file that is not
// there, or one that names no game, is no such failure.
TEST(LauncherGames, BrokenFilesAreSkippedAndNamedWithTheirReadersWords) {
    // Built by hand and not through RunCases, because this test needs several launchers' files in
    // one home. It has to live to the end, as KnownGames is asked with the same environment.
    Home h(false);
    const wxString prefix = h.home + "/Games/gta-sa";
    const wxString game = h.home + "/Games/GTA San Andreas";
    Home::MakePrefix(prefix);
    Home::MakeGame(game);
    const wxString lutris = h.home + "/.local/share/lutris/games";
    // The names begin with a, b and c so that the broken file sorts first and the good one last:
    // reading has to go on past both others. The second colon is the tenth character of "  exe:
    // /a: b", the column in the error expected below.
    Write(lutris + "/a-broken-1.yml", "game:\n  exe: /a: b\n");
    Write(lutris + "/b-native-2.yml", "game:\n  path: /usr/bin/true\nrunner: linux\n");
    Write(lutris + "/c-gta-3.yml",
          "game:\n  exe: " + Utf8(game) + "/gta_sa.exe\n  prefix: " + Utf8(prefix) + "\n");
    const wxString bottle = h.home + "/.local/share/bottles/bottles/GTA";
    Home::MakePrefix(bottle);
    // A list item where the mapping should go on, at the start of the second line. The bottle's
    // folder stays a prefix even though its runner cannot be read.
    Write(bottle + "/bottle.yml", "Runner: soda\n- x\n");
    const wxString heroic = h.home + "/.config/heroic/GamesConfig/aB3dE.json";
    // The comma after "/p" promises another key, but the 31st character is a closing brace. That
    // is the column the JSON parser names.
    Write(heroic, R"({"aB3dE": {"winePrefix": "/p",})");
    const wxString steam = h.home + "/.local/share/Steam";
    Write(steam + "/steamapps/libraryfolders.vdf", "\"libraryfolders\"\n{\n");

    const settings::GameSearch search = settings::FindGames(h.home, "player");
    // The game the good file names is found all the same (and the bottle, a prefix without it).
    ASSERT_EQ(2u, search.games.size());
    EXPECT_EQ(Real(game), search.games[0].installFolder);
    EXPECT_EQ("", search.games[1].installFolder);
    struct Unread {
        wxString path;
        wxString why;
        bool operator==(const Unread& other) const {
            return path == other.path && why == other.why;
        }
    };
    std::vector<Unread> unread;
    for (const launchers::UnreadFile& file : search.unread)
        unread.push_back({file.path, file.why.Words()});
    // The order is part of the check: Steam's list, then Lutris, Bottles and Heroic. The Linux
    // game, b-native-2.yml, is missing on purpose, as it is valid YAML that just has no exe.
    const std::vector<Unread> expected = {
        {steam + "/steamapps/libraryfolders.vdf", "Line 3: A block is not closed."},
        {lutris + "/a-broken-1.yml", "yaml-cpp: error at line 2, column 10: illegal map value"},
        {bottle + "/bottle.yml", "yaml-cpp: error at line 2, column 1: end of map not found"},
        {heroic, "[json.exception.parse_error.101] parse error at line 1, column 31: syntax "
                 "error while parsing object key - unexpected '}'; expected string literal"},
    };
    EXPECT_EQ(expected.size(), unread.size());
    // Runs only as far as the shorter list, so a wrong count is reported above and the entries
    // both lists have are still compared without reading past an end.
    for (size_t i = 0; i < std::min(expected.size(), unread.size()); ++i) {
        EXPECT_EQ(expected[i].path, unread[i].path);
        EXPECT_EQ(expected[i].why, unread[i].why);
    }
    // What the launchers know holds them too, in their order.
    const launchers::Known known = launchers::KnownGames(h.home);
    // Three here against the search's four, and the first is Lutris's file, not the Steam list
    // that headed the search's.
    ASSERT_EQ(3u, known.unread.size());
    EXPECT_EQ(lutris + "/a-broken-1.yml", known.unread[0].path);
}

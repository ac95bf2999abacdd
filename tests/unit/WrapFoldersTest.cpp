// The user-files folder of a game that a launcher runs through `brimvale --wrap`, from the
// environment the launcher gives: Steam's Proton prefix, Lutris's and Heroic's WINEPREFIX. Each
// case builds a home of its own with the prefixes it names.
#include "core/settings/FirstRun.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using testing_files::EnvGuard;
using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::TempDir;

namespace {

// Both the folders a case makes and the path it expects end in this one name, so the two can't
// drift apart.
const wxString UserFiles = "GTA San Andreas User Files";

// The path with its links resolved, or empty when nothing is there, since realpath fails on a
// missing path. For a new case this means that `expected` must be one of its `userFolders` ending
// in Documents; otherwise it resolves to empty and reads as "none".
wxString Real(const wxString& path) {
    char resolved[PATH_MAX];
    return ::realpath(Native(path).c_str(), resolved) ? wxString(resolved, *wxConvFileName)
                                                      : wxString();
}

struct Case {
    const char* what;
    // Folders made below the test's home (each with the game's user-files folder in it).
    std::vector<const char*> userFolders;
    // The launcher's variables; "~" stands for the test's home.
    std::map<wxString, wxString> variables;
    // The folder expected (below the home), or empty for none.
    const char* expected;
};

} // namespace

TEST(WrapFolders, TheLaunchersEnvironmentNamesTheUserFilesFolder) {
    // The third case sets both variables: its Steam prefix exists but holds only Desktop, so the
    // search has to go on to WINEPREFIX. The last case makes a good prefix and names no variable,
    // so the folder's being there is not enough.
    const std::vector<Case> cases = {
        {"Steam: the Proton prefix of STEAM_COMPAT_DATA_PATH, Proton's user",
         {"compat/pfx/drive_c/users/steamuser/Documents"},
         {{"STEAM_COMPAT_DATA_PATH", "~/compat"}, {"SteamAppId", "12120"}},
         "compat/pfx/drive_c/users/steamuser/Documents"},
        {"Steam without the compatdata path: SteamAppId's prefix in Steam's library",
         {".local/share/Steam/steamapps/compatdata/12120/pfx/drive_c/users/steamuser/Documents"},
         {{"SteamAppId", "12120"}},
         ".local/share/Steam/steamapps/compatdata/12120/pfx/drive_c/users/steamuser/Documents"},
        {"Steam's prefix without the game's folder, then WINEPREFIX",
         {"compat/pfx/drive_c/users/steamuser/Desktop", "wine/drive_c/users/steamuser/Documents"},
         {{"STEAM_COMPAT_DATA_PATH", "~/compat"}, {"WINEPREFIX", "~/wine"}},
         "wine/drive_c/users/steamuser/Documents"},
        {"Lutris or Heroic: WINEPREFIX with the login name's documents",
         {"games/gta/drive_c/users/player/Documents"},
         {{"WINEPREFIX", "~/games/gta"}},
         "games/gta/drive_c/users/player/Documents"},
        {"a prefix that holds no user-files folder",
         {"games/gta/drive_c/users/player/Music"},
         {{"WINEPREFIX", "~/games/gta"}},
         ""},
        {"no launcher's variables", {"compat/pfx/drive_c/users/steamuser/Documents"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        EnvGuard homeVariable("HOME");
        homeVariable.Set(home.path());
        // HOME and STEAM_DIR are set in the process's own environment, not through `variable`
        // below. The second case gives only SteamAppId and expects a path under
        // .local/share/Steam, so the home has to be the test's, and a STEAM_DIR from outside must
        // not lead elsewhere.
        EnvGuard steamDir("STEAM_DIR");
        steamDir.Unset();
        // Only a folder ending in Documents gets the game's folder; Desktop and Music get "Other",
        // which makes the prefix real but without a match.
        for (const char* folder : c.userFolders)
            MakeDirs(home / folder + "/" +
                     (wxString(folder).EndsWith("Documents") ? UserFiles : "Other"));
        // Stands in for the launcher's environment: a name the case doesn't list comes back empty.
        const auto variable = [&](const wxString& name) {
            const auto found = c.variables.find(name);
            if (found == c.variables.end())
                return wxString();
            // A copy, as Replace changes the text in place and the case is const. With a home of
            // /tmp/h, "~/compat" becomes "/tmp/h/compat".
            wxString value = found->second;
            value.Replace("~", home.path());
            return value;
        };
        const wxString expected =
            *c.expected ? Real(home / c.expected + "/" + UserFiles) : wxString();
        // The login name is passed in, so the result doesn't hang on who runs the tests. The Steam
        // cases pass "player" too and still expect steamuser's folder.
        EXPECT_EQ(settings::LauncherUserFolder(variable, "player"), expected);
    }
}

TEST(WrapFolders, TheLaunchersCommandNamesTheInstallFolder) {
    TempDir root;
    MakeDirs(root / "Steam/common/GTA San Andreas");
    MakeDirs(root / "Other");
    MakeDirs(root / "Caps");
    testing_files::WriteFile(root / "Caps/GTA_SA.EXE", "MZ");
    testing_files::WriteFile(root / "Steam/common/GTA San Andreas/gta-sa.exe", "MZ");
    testing_files::WriteFile(root / "Other/game.exe", "MZ");
    const wxString game = root / "Steam/common/GTA San Andreas/gta-sa.exe";
    struct Command {
        const char* what;
        std::vector<wxString> command;
        wxString expected;
    };
    // The second and fourth cases both give a game's name, but only the second has the file on
    // disk, so the name alone is not enough. The expected folders are compared as written, without
    // Real.
    const Command cases[] = {
        {"Proton's wrappers before the game",
         {"/x/reaper", "SteamLaunch", "--", "/x/proton", "waitforexitandrun", game},
         root / "Steam/common/GTA San Andreas"},
        {"the name in capitals", {"wine", root / "Caps/GTA_SA.EXE"}, root / "Caps"},
        {"another program", {"wine", root / "Other/game.exe"}, ""},
        {"a game's name that is not there", {"wine", root / "Missing/gta_sa.exe"}, ""},
        {"a name without a folder", {"wine", "gta_sa.exe"}, ""},
    };
    for (const Command& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, settings::LauncherInstallFolder(c.command));
    }
}

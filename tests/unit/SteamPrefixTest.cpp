// Where the game is found in Steam's libraries and Wine prefixes, how it is started there, and
// where the backups of a Proton prefix's user files go. Every test builds a home of its own and
// points STEAM_DIR, WINEPREFIX, XDG_DATA_HOME, HOME and PATH at it, so nothing of the machine's
// own Steam or Wine is read.
#include "core/game/LaunchRoute.h"
#include "core/game/launchers/Steam.h"
#include "core/saves/SaveSlots.h"
#include "core/settings/GameDetection.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>
#include <utime.h>

using testing_files::CompleteSave;
using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::TempDir;
using testing_files::WriteFile;
using testing_files::WriteScript;

namespace game {
// Route kinds by name in failure messages.
static void PrintTo(RouteKind kind, std::ostream* out) {
    *out << (kind == RouteKind::Proton ? "Proton" : kind == RouteKind::Wine ? "Wine" : "Direct");
}
} // namespace game

using testing_files::EnvGuard;

namespace {

using Strings = std::vector<wxString>;
using Environment = std::map<wxString, wxString>;

// The path with every link resolved; empty when it leads nowhere.
wxString Real(const wxString& path) {
    // realpath fills a buffer the caller owns, which has to hold PATH_MAX bytes; with it nothing
    // is allocated and nothing needs freeing.
    char resolved[PATH_MAX];
    // Resolving fails as soon as one part of the path is missing, so a folder has to be made
    // before its resolved form is asked for.
    if (!::realpath(Native(path).c_str(), resolved))
        return wxString();
    return wxString(resolved, *wxConvFileName);
}

// The target goes into the link as written, so a relative one is followed from the folder holding
// the link, not from the working folder. The folder of `at` must exist and `at` must not. An
// ASSERT here leaves only this helper: the test is marked failed but carries on.
void Link(const wxString& target, const wxString& at) {
    ASSERT_EQ(0, ::symlink(Native(target).c_str(), Native(at).c_str())) << at;
}

// Sets the access and the modification time, in whole seconds. Creating or writing a file stamps
// it with the present time, so this has to come after the last write.
void SetTime(const wxString& path, time_t when) {
    utimbuf times{when, when};
    ASSERT_EQ(0, ::utime(Native(path).c_str(), &times)) << path;
}

// Used to take whole Proton builds away. As in the other helpers, a failed ASSERT returns from
// here and not from the calling test.
void RemoveTree(const wxString& folder) {
    ASSERT_TRUE(wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE)) << folder;
}

// The base for the times that matter here. Tests add seconds to it (Then + 100 is newer than
// Then), so which of two files is newer depends neither on the clock nor on how fast the files
// were made.
const time_t Then = 1700000000;

// A Windows executable as far as anything here looks: "MZ" first.
const std::string WindowsExe = std::string("MZ\x90\0\x03\0\0\0", 8) + std::string(200, '\0');

// user.reg with the documents folder named in the Explorer shell folders, the value written the
// way Wine writes it (backslashes doubled); without one when `personal` is empty.
std::string UserReg(const std::string& personal) {
    // The compiler halves the backslashes of this literal: four in the source give two in the
    // file.
    std::string text = "WINE REGISTRY Version 2\n"
                       ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
                       "\n"
                       "#arch=win64\n"
                       "\n";
    // `personal` is pasted in unchanged, so callers pass it with its backslashes already doubled,
    // most easily as a raw string. With an empty one the file is still a valid registry header,
    // just without the shell folders section.
    if (!personal.empty())
        text +=
            R"([Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders] 1700000000)"
            "\n#time=1da0c1e2b3f4a5c\n"
            "\"Personal\"=\"" +
            personal + "\"\n";
    return text;
}

// A prefix as Wine makes it: drive_c, both registry files and c: a relative link to drive_c.
void MakePrefix(const wxString& prefix, const std::string& personal) {
    // The folders come first because the link and the registry files below are created inside
    // them.
    MakeDirs(prefix + "/drive_c/users");
    MakeDirs(prefix + "/dosdevices");
    // Followed from dosdevices, ../drive_c is the drive_c beside it, so the link still holds when
    // the prefix is renamed or reached through another path.
    Link("../drive_c", prefix + "/dosdevices/c:");
    WriteFile(prefix + "/system.reg", "WINE REGISTRY Version 2\n");
    WriteFile(prefix + "/user.reg", UserReg(personal));
}

// A Proton build in `folder`: its proton script (written at `when`) and its own wine server.
void MakeProton(const wxString& folder, time_t when) {
    // The layout is that of a newer build, with its parts below files;
    // SpecForStopsProtonWithTheWineServerOfItsBuild makes the older dist layout by itself.
    MakeDirs(folder + "/files/bin");
    MakeDirs(folder + "/files/share/fonts");
    WriteScript(folder + "/files/bin/wineserver", "#!/bin/sh\nexit 0\n");
    WriteScript(folder + "/proton", "#!/usr/bin/env python3\n");
    // Last, since writing the script stamps it with the present time. The tests make one build
    // newer than another through this file's time alone; the time of the folder is left as it
    // falls.
    SetTime(folder + "/proton", when);
}

// The text of an app manifest as Steam writes it. `installDir` goes between the quotes unescaped,
// so it must hold no quote or backslash; it may be empty or a path such as "../outside", which the
// refusal cases need.
std::string Manifest(const std::string& installDir) {
    return "\"AppState\"\n"
           "{\n"
           "\t\"appid\"\t\t\"12120\"\n"
           "\t\"universe\"\t\t\"1\"\n"
           "\t\"name\"\t\t\"Grand Theft Auto: San Andreas\"\n"
           "\t\"StateFlags\"\t\t\"4\"\n"
           "\t\"installdir\"\t\t\"" +
           installDir +
           "\"\n"
           "}\n";
}

// Steam's list of libraries as Steam writes it today.
std::string NestedLibraryFolders(const Strings& paths) {
    // contentstatsid stands beside the library blocks and is no library, so a reader has to pass
    // over it. The outermost brace is closed only on return.
    std::string text = "\"libraryfolders\"\n{\n\t\"contentstatsid\"\t\t\"-4871209\"\n";
    for (size_t i = 0; i < paths.size(); ++i) {
        // Numbered from 0: for {root, library2} the blocks are "0" and "1", each with its folder
        // under "path".
        text += "\t\"" + std::to_string(i) + "\"\n\t{\n";
        text += "\t\t\"path\"\t\t\"" + std::string(paths[i].utf8_str()) + "\"\n";
        text += "\t\t\"label\"\t\t\"\"\n\t\t\"totalsize\"\t\t\"0\"\n";
        text += "\t\t\"apps\"\n\t\t{\n\t\t\t\"12120\"\t\t\"4700000000\"\n\t\t}\n\t}\n";
    }
    return text + "}\n";
}

// The same in the shape older Steam clients wrote: numbered keys with the path as the value.
std::string FlatLibraryFolders(const Strings& paths) {
    // Two keys with plain values come before the libraries. They have the same key and value shape
    // as a library entry, so only a numbered key tells a path from them.
    std::string text = "\"LibraryFolders\"\n{\n"
                       "\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
                       "\t\"ContentStatsID\"\t\t\"-4871209\"\n";
    // Numbered from 1, unlike the nested shape: {root, library2} becomes "1" and "2".
    for (size_t i = 0; i < paths.size(); ++i)
        text +=
            "\t\"" + std::to_string(i + 1) + "\"\t\t\"" + std::string(paths[i].utf8_str()) + "\"\n";
    return text + "}\n";
}

} // namespace

// A home with both copies of the game:
// - Steam at ~/.local/share/Steam, also reached as ~/.steam/steam and through $STEAM_DIR. Its
//   own library holds the game's Proton prefix (compatdata/12120) and Proton 8.0, which the
//   prefix's config_info names; a second library elsewhere holds the game (gta-sa.exe, as the
//   Steam copy names it) and a newer Proton 9.0.
// - ~/.wine with the game in Program Files, and the documents folder on D:, a folder outside.
class SteamPrefix : public testing::Test {
protected:
    // The order matters: the paths are put together first, then the tree is built, then the
    // environment is pointed at it, and the resolved forms are taken last. googletest makes a new
    // fixture object for each test, so a test may remove builds or rewrite manifests without harm
    // to the next.
    SteamPrefix() {
        home = top / "home";
        root = home + "/.local/share/Steam";
        library2 = top / "games/SteamLibrary";
        compat = root + "/steamapps/compatdata/12120";
        proton8 = root + "/steamapps/common/Proton 8.0";
        proton9 = library2 + "/steamapps/common/Proton 9.0";
        steamInstall = library2 + "/steamapps/common/Grand Theft Auto San Andreas";
        wineInstall = home + "/.wine/drive_c/Program Files/Rockstar Games/GTA San Andreas";
        driveD = top / "drive-d";
        bin = top / "bin";

        // Made before the link below, which needs its folder to exist.
        MakeDirs(home + "/.steam");
        MakeDirs(root + "/steamapps");
        // Gives the same root a second name. Code that lists roots by path text alone would list
        // it twice.
        Link(root, home + "/.steam/steam");
        // The root lists itself along with the second library, as Steam does, so reading it also
        // has to cope with the root coming up again.
        WriteFile(root + "/steamapps/libraryfolders.vdf", NestedLibraryFolders({root, library2}));

        // The raw string keeps both backslashes of each pair, which is how the value has to stand
        // in user.reg.
        MakePrefix(compat + "/pfx", R"(C:\\users\\steamuser\\Documents)");
        MakeDirs(compat + "/pfx/drive_c/users/steamuser/Documents/GTA San Andreas User Files");
        // Names the older of the two builds on purpose: a route that ends at Proton 8.0 shows that
        // config_info was followed and not the age of the build.
        WriteFile(compat + "/config_info", ConfigInfo(proton8));
        MakeProton(proton8, Then);
        // Steam's runtime has a proton file too, and is the newest of all, but is no Proton.
        MakeDirs(root + "/steamapps/common/SteamLinuxRuntime_sniper");
        WriteScript(root + "/steamapps/common/SteamLinuxRuntime_sniper/proton", "#!/bin/sh\n");
        // Then + 900 beats Proton 9.0's Then + 100, so a choice made by time over everything with
        // a proton file would wrongly land here.
        SetTime(root + "/steamapps/common/SteamLinuxRuntime_sniper/proton", Then + 900);
        // A Proton folder Steam left half removed.
        MakeDirs(root + "/steamapps/common/Proton Experimental/files");

        MakeDirs(steamInstall);
        // The manifest and the game are in the second library while the prefix is in the root's.
        // Finding the two together takes a look through all libraries, not just the one with the
        // game.
        WriteFile(library2 + "/steamapps/appmanifest_12120.acf",
                  Manifest("Grand Theft Auto San Andreas"));
        WriteFile(steamInstall + "/gta-sa.exe", WindowsExe);
        // A hundred seconds newer than Proton 8.0, so this one is expected when config_info does
        // not settle the build.
        MakeProton(proton9, Then + 100);

        // The documents folder is on D:, so finding it means going through the d: link:
        // D:\Games\Docs becomes Games/Docs inside driveD.
        MakePrefix(home + "/.wine", R"(D:\\Games\\Docs)");
        Link(driveD, home + "/.wine/dosdevices/d:");
        MakeDirs(driveD + "/Games/Docs/GTA San Andreas User Files");
        MakeDirs(wineInstall);
        WriteFile(wineInstall + "/gta_sa.exe", WindowsExe);

        MakeDirs(bin);
        WriteScript(bin + "/wine", "#!/bin/sh\nexit 0\n");
        WriteScript(bin + "/wineserver", "#!/bin/sh\nexit 0\n");

        // STEAM_DIR starts out as the root itself, while WINEPREFIX and XDG_DATA_HOME start unset,
        // so the defaults below the home apply until a test says otherwise.
        homeEnv.Set(home);
        steamDirEnv.Set(root);
        winePrefixEnv.Unset();
        dataHomeEnv.Unset();

        // Only now, with the folders in place: Real() gives an empty string for a missing path,
        // and expectations built on that would be wrong.
        realRoot = Real(root);
        realLibrary2 = Real(library2);
        realCompat = Real(compat);
    }

    // config_info as Proton writes it: its version, then files and folders inside the build.
    static std::string ConfigInfo(const wxString& proton) {
        const std::string inside(proton.utf8_str());
        // The build's folder has no line to itself, only paths inside it, so a reader has to cut
        // it out of one such as ".../Proton 8.0/files/share/fonts/".
        return "8.0-105\n" + inside + "/files/share/fonts/\n" + inside + "/files/share/fonts/\n" +
               inside + "/files/lib/wine/fakedlls\n";
    }

    // Declared first and so destroyed last, after the guards and paths below.
    TempDir top;
    EnvGuard homeEnv{"HOME"};
    EnvGuard steamDirEnv{"STEAM_DIR"};
    EnvGuard winePrefixEnv{"WINEPREFIX"};
    EnvGuard dataHomeEnv{"XDG_DATA_HOME"};
    EnvGuard pathEnv{"PATH"};

    // Paths as the fixture spells them. Where a function hands back what it was given, or what a
    // file names, the tests compare with these.
    wxString home, root, library2, compat, proton8, proton9, steamInstall, wineInstall, driveD, bin;
    // The same folders with links resolved, for results that come by way of steam::Roots or
    // steam::Libraries. The two spellings differ when the temporary folder itself lies behind a
    // link.
    wxString realRoot, realLibrary2, realCompat;
};

// Whole lists are compared, so the order of the roots is checked as well as their number.
TEST_F(SteamPrefix, RootsListEachExistingRootOnceWithItsLinksResolved) {
    const wxString otherRoot = top / "steam-elsewhere";
    MakeDirs(otherRoot);
    // A second home with the native, the Flatpak and the Snap client.
    const wxString home2 = top / "home2";
    // The expected order for the second home is native, Flatpak, Snap, the order they are made in
    // here.
    const wxString native2 = home2 + "/.local/share/Steam";
    const wxString flatpak2 = home2 + "/.var/app/com.valvesoftware.Steam/.local/share/Steam";
    const wxString snap2 = home2 + "/snap/steam/common/.local/share/Steam";
    for (const wxString& folder : {native2, flatpak2, snap2})
        MakeDirs(folder);
    MakeDirs(home2 + "/.steam");
    // Makes the native root reachable twice in this home too; it still has to come out once.
    Link(native2, home2 + "/.steam/steam");
    const wxString emptyHome = top / "home3";
    MakeDirs(emptyHome);

    // `setSteamDir` keeps an unset variable apart from one set to an empty string, which
    // `steamDir` alone could not express.
    struct Case {
        const char* what;
        wxString home;
        bool setSteamDir;
        wxString steamDir;
        Strings roots;
    };
    // In the first case $STEAM_DIR, ~/.steam/steam and ~/.local/share/Steam all resolve to
    // realRoot, so one entry is left. A missing or empty $STEAM_DIR adds nothing and does not stop
    // the search; one naming another root goes ahead of those in the home.
    const Case cases[] = {
        {"one root reached three ways", home, true, root, {realRoot}},
        {"$STEAM_DIR through the link", home, true, home + "/.steam/steam/", {realRoot}},
        {"no $STEAM_DIR", home, false, "", {realRoot}},
        {"$STEAM_DIR missing", home, true, top / "no-such-steam", {realRoot}},
        {"$STEAM_DIR empty", home, true, "", {realRoot}},
        {"$STEAM_DIR another root, first", home, true, otherRoot, {Real(otherRoot), realRoot}},
        {"native, Flatpak and Snap",
         home2,
         false,
         "",
         {Real(native2), Real(flatpak2), Real(snap2)}},
        {"no Steam at all", emptyHome, false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The variable outlives a round of the loop, so each case has to set or clear it.
        if (c.setSteamDir)
            steamDirEnv.Set(c.steamDir);
        else
            steamDirEnv.Unset();
        EXPECT_EQ(c.roots, steam::Roots(c.home));
    }
}

TEST_F(SteamPrefix, LibrariesReadBothShapesOfLibraryFoldersEachOnce) {
    // Not created, like a library on a drive that has been unplugged.
    const wxString missing = top / "removed-drive/SteamLibrary";
    const wxString linkToLibrary2 = top / "library-link";
    // A second name for the second library, listed below with a slash at its end as well.
    Link(library2, linkToLibrary2);
    // The root itself again (as Steam lists it), the second library twice, one that is gone.
    const Strings listed = {root, library2, missing, linkToLibrary2 + "/"};

    struct Case {
        const char* what;
        std::string vdf; // none written when empty
        Strings libraries;
        const char* why; // the file is there but cannot be read: why
    };
    const Case cases[] = {
        {"today's shape", NestedLibraryFolders(listed), {realRoot, realLibrary2}, nullptr},
        {"the old shape", FlatLibraryFolders(listed), {realRoot, realLibrary2}, nullptr},
        {"no other library", NestedLibraryFolders({root}), {realRoot}, nullptr},
        {"no file", "", {realRoot}, nullptr},
        {"unreadable file",
         "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n",
         {realRoot},
         "Line 5: A block is not closed."},
    };
    const wxString vdf = root + "/steamapps/libraryfolders.vdf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the file of the fixture or of the case before, without which "no file" would
        // still find one.
        if (wxFileExists(vdf))
            wxRemoveFile(vdf);
        if (!c.vdf.empty())
            WriteFile(vdf, c.vdf);
        // Both names of the root must give the same resolved libraries.
        for (const wxString& through : {root, home + "/.steam/steam"}) {
            // Reached through ~/.steam/steam the same.
            const steam::LibraryFolders libraries = steam::Libraries(through);
            EXPECT_EQ(c.libraries, libraries.folders);
            // An ASSERT because unread[0] is read next, and would not exist if the list were
            // empty. A file that is simply absent does not count as unread.
            ASSERT_EQ(c.why ? 1u : 0u, libraries.unread.size());
            if (c.why) {
                // The path of the unread file keeps the name the root was reached by, while the
                // library folders are resolved.
                EXPECT_EQ(through + "/steamapps/libraryfolders.vdf", libraries.unread[0].path);
                EXPECT_EQ(c.why, libraries.unread[0].why.Words());
            }
        }
    }
    // A root counts as its own library only when it exists.
    EXPECT_EQ(Strings{}, steam::Libraries(top / "no-such-root").folders);
}

// The folder comes back spelled the way the library was passed in, so the plain `library2` is
// expected and not the resolved one.
TEST_F(SteamPrefix, InstallFolderIsThePlainFolderTheManifestNames) {
    EXPECT_EQ(library2 + "/steamapps/common/Grand Theft Auto San Andreas",
              steam::InstallFolder(library2).folder);
    // The root's library has no manifest of the game: none, and nothing unread.
    EXPECT_EQ("", steam::InstallFolder(root).folder);
    EXPECT_TRUE(steam::InstallFolder(root).unread.empty());

    // Names that would lead out of steamapps/common, each to a folder that exists.
    MakeDirs(library2 + "/steamapps/outside");
    // With these folders in place the names are refused for what they are and not because nothing
    // is there. "Not Installed" is the opposite case: a proper name without a folder.
    MakeDirs(library2 + "/steamapps/common/sub/dir");
    // An empty name would lead to steamapps/common itself, and "sub/dir" to a folder deeper than
    // one level, so both are refused along with the ones that climb out.
    const char* const refused[] = {"..", ".", "../outside", "sub/dir", "", "Not Installed"};
    const wxString manifest = library2 + "/steamapps/appmanifest_12120.acf";
    for (const char* installDir : refused) {
        SCOPED_TRACE(installDir);
        WriteFile(manifest, Manifest(installDir));
        EXPECT_EQ("", steam::InstallFolder(library2).folder);
        // A refused name is no reading error: the manifest was read well enough, it just gives no
        // game.
        EXPECT_TRUE(steam::InstallFolder(library2).unread.empty());
    }
    // A manifest that cannot be read is skipped, with why.
    WriteFile(manifest, "\"AppState\"\n{\n\t\"installdir\"\n}\n");
    const steam::GameFolder broken = steam::InstallFolder(library2);
    EXPECT_EQ("", broken.folder);
    // Stops here on failure, as the entry is indexed below.
    ASSERT_EQ(1u, broken.unread.size());
    EXPECT_EQ(manifest, broken.unread[0].path);
    EXPECT_EQ("Line 4: A key has no value.", broken.unread[0].why.Words());
}

// The second library first has no compatdata folder for the game, then an empty one. Both give
// nothing, because only a folder with pfx inside counts.
TEST_F(SteamPrefix, CompatDataNeedsThePrefixInside) {
    EXPECT_EQ(compat, steam::CompatData(root));
    EXPECT_EQ("", steam::CompatData(library2));
    MakeDirs(library2 + "/steamapps/compatdata/12120");
    EXPECT_EQ("", steam::CompatData(library2));
}

// Works for the game's folder, anything below it and steamapps itself. data/maps is not created,
// so the folder asked about need not exist.
TEST_F(SteamPrefix, LibraryOfIsTheFolderAboveSteamapps) {
    // The library folder itself is not below a steamapps and gives nothing. mysteamapps shows that
    // the whole folder name has to match, not just its end.
    const std::pair<wxString, wxString> cases[] = {
        {steamInstall, library2},
        {steamInstall + "/", library2},
        {steamInstall + "/data/maps", library2},
        {library2 + "/steamapps", library2},
        {compat + "/pfx/drive_c", root},
        {library2, ""},
        {wineInstall, ""},
        {top / "games/mysteamapps/common/GTA San Andreas", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, steam::LibraryOf(c.first)) << c.first;
}

// Build times are Then for Proton 8.0, Then + 100 for 9.0 and Then + 200 for the one in
// compatibilitytools.d. The runtime's Then + 900 must not win in any case.
TEST_F(SteamPrefix, ProtonForTakesTheBuildConfigInfoNamesElseTheNewest) {
    const wxString geProton = root + "/compatibilitytools.d/GE-Proton9-20";
    const wxString configInfo = compat + "/config_info";
    enum class Info { NamesProton8, NamesARemovedBuild, None };
    struct Case {
        const char* what;
        Info info;
        bool withGeProton;
        wxString proton;
    };
    const Case cases[] = {
        {"named, though a newer one is elsewhere", Info::NamesProton8, false, proton8},
        {"named, though a newer one is in compatibilitytools.d", Info::NamesProton8, true, proton8},
        {"named build removed: the newest", Info::NamesARemovedBuild, false, proton9},
        {"no config_info: the newest in a library", Info::None, false, proton9},
        {"no config_info: the newest in compatibilitytools.d", Info::None, true, geProton},
    };
    // Read once before the loop: the builds come and go between cases, but the libraries and roots
    // stay as they are.
    const Strings libraries = steam::Libraries(root).folders;
    const Strings roots = steam::Roots(home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before each case so that Info::None really means no file and not the one left by
        // the case before.
        if (wxFileExists(configInfo))
            wxRemoveFile(configInfo);
        if (c.info == Info::NamesProton8)
            WriteFile(configInfo, ConfigInfo(proton8));
        else if (c.info == Info::NamesARemovedBuild)
            WriteFile(configInfo, ConfigInfo(root + "/steamapps/common/Proton 7.0"));
        // Made or taken away to suit each case, whatever the previous one left behind.
        if (c.withGeProton)
            MakeProton(geProton, Then + 200);
        else if (wxDirExists(geProton))
            RemoveTree(geProton);
        // Real(): the libraries and roots come resolved.
        EXPECT_EQ(Real(c.proton), Real(steam::ProtonFor(compat, libraries, roots)));
    }

    RemoveTree(proton8);
    RemoveTree(proton9);
    // Exists at this point only because the last case has `withGeProton` set; a case added after
    // it without the flag would make this removal fail.
    RemoveTree(geProton);
    // What is left is the runtime and the half removed Proton Experimental, and neither may be
    // taken for a build.
    EXPECT_EQ("", steam::ProtonFor(compat, libraries, roots));
}

TEST_F(SteamPrefix, RouteForTheSteamCopyIsProtonWithThePrefixFromAnyLibrary) {
    // The game is in the second library and its prefix in the root's, so the route has to join the
    // two.
    const game::LaunchRoute route = game::RouteFor(steamInstall, home);
    EXPECT_EQ(game::RouteKind::Proton, route.kind);
    EXPECT_EQ(realCompat, route.compatData);
    EXPECT_EQ(realCompat + "/pfx", route.prefix);
    EXPECT_EQ(realRoot, route.steamRoot);
    // Compared in the fixture's own spelling, since the build comes from the text of config_info;
    // the other paths of the route are resolved.
    EXPECT_EQ(proton8, route.protonDir);
}

TEST_F(SteamPrefix, RouteForTakesThePrefixUsedLastWhenTwoLibrariesHoldOne) {
    const wxString compat2 = library2 + "/steamapps/compatdata/12120";
    // An empty documents folder will do, as only the place and the age of the prefix count here.
    MakePrefix(compat2 + "/pfx", "");
    struct Case {
        const char* what;
        time_t rootUsed, library2Used;
        wxString compat;
    };
    const Case cases[] = {
        {"the root's used last", Then + 50, Then, realCompat},
        {"the second library's used last", Then, Then + 50, Real(compat2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Which prefix was used last is read off the time of its pfx folder. Creating anything
        // directly in pfx would change that time, so both are set after the prefixes are complete,
        // and again for each case.
        SetTime(compat + "/pfx", c.rootUsed);
        SetTime(compat2 + "/pfx", c.library2Used);
        const game::LaunchRoute route = game::RouteFor(steamInstall, home);
        EXPECT_EQ(game::RouteKind::Proton, route.kind);
        EXPECT_EQ(c.compat, route.compatData);
        EXPECT_EQ(c.compat + "/pfx", route.prefix);
        // The same root in both cases: the second library is listed by it, so it belongs to it
        // even when its prefix is chosen.
        EXPECT_EQ(realRoot, route.steamRoot);
    }
}

TEST_F(SteamPrefix, RouteForTheSteamCopyWithoutAnyProtonIsWineInItsPrefix) {
    // Both builds have to go, or the other would step in as the newest one left.
    RemoveTree(proton8);
    RemoveTree(proton9);
    const game::LaunchRoute route = game::RouteFor(steamInstall, home);
    EXPECT_EQ(game::RouteKind::Wine, route.kind);
    EXPECT_EQ(realCompat + "/pfx", route.prefix);
    EXPECT_EQ("", route.protonDir);
}

TEST_F(SteamPrefix, RouteForOtherFoldersIsWineInTheirPrefixOrDirect) {
    const wxString elsewhere = top / "games/GTA San Andreas";
    MakeDirs(elsewhere);
    struct Case {
        wxString folder;
        game::RouteKind kind;
        wxString prefix;
    };
    // drive_c itself already counts as inside the prefix. Folders with neither a prefix nor a
    // Steam library around them get a Direct route with an empty prefix.
    const Case cases[] = {
        {wineInstall, game::RouteKind::Wine, home + "/.wine"},
        {home + "/.wine/drive_c", game::RouteKind::Wine, home + "/.wine"},
        {elsewhere, game::RouteKind::Direct, ""},
        {top / "games", game::RouteKind::Direct, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const game::LaunchRoute route = game::RouteFor(c.folder, home);
        EXPECT_EQ(c.kind, route.kind);
        EXPECT_EQ(c.prefix, route.prefix);
        // A compatData belongs to Proton routes, so it must stay empty here; the same goes for the
        // build.
        EXPECT_EQ("", route.compatData);
        EXPECT_EQ("", route.protonDir);
    }
}

// The Windows Steam client installed in ~/.wine keeps its games below a steamapps folder too;
// those run in ~/.wine, whether or not the native client has a Proton prefix for the game.
TEST_F(SteamPrefix, RouteForASteamLibraryInsideAWinePrefixIsWineInThatPrefix) {
    // The path holds both a drive_c and a steamapps/common, so it would pass for a library of the
    // native client if the surrounding prefix were not heeded.
    const wxString windowsSteamGame =
        home + "/.wine/drive_c/Program Files (x86)/Steam/steamapps/common/Grand Theft Auto San "
               "Andreas";
    MakeDirs(windowsSteamGame);
    WriteFile(windowsSteamGame + "/gta_sa.exe", WindowsExe);
    struct Case {
        const char* what;
        bool nativeProtonPrefix;
    };
    const Case cases[] = {{"native Steam never ran the game", false},
                          {"native Steam has a Proton prefix for it", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.nativeProtonPrefix) {
            // Moves the Proton prefix out of sight rather than deleting it, so that the second
            // case can run with it in place.
            ASSERT_EQ(0, ::rename(Native(compat).c_str(), Native(compat + ".moved").c_str()));
        }
        const game::LaunchRoute route = game::RouteFor(windowsSteamGame, home);
        EXPECT_EQ(game::RouteKind::Wine, route.kind);
        EXPECT_EQ(home + "/.wine", route.prefix);
        EXPECT_EQ("", route.compatData);
        if (!c.nativeProtonPrefix) {
            // Put back before the next case, which expects the native client to have the prefix
            // again.
            ASSERT_EQ(0, ::rename(Native(compat + ".moved").c_str(), Native(compat).c_str()));
        }
    }
}

// With the native client and the Flatpak's, the game and its prefix in the Flatpak's library:
// Proton is told the Flatpak's root, the one that library belongs to.
TEST_F(SteamPrefix, RouteForTellsProtonTheRootOfTheLibraryWithThePrefix) {
    const wxString home2 = top / "home2";
    const wxString native = home2 + "/.local/share/Steam";
    const wxString flatpak = home2 + "/.var/app/com.valvesoftware.Steam/.local/share/Steam";
    // Gives the native client a proper but empty library, so that both roots are candidates and
    // only one has the game.
    MakeDirs(native + "/steamapps");
    const wxString install = flatpak + "/steamapps/common/Grand Theft Auto San Andreas";
    MakeDirs(install);
    WriteFile(install + "/gta-sa.exe", WindowsExe);
    WriteFile(flatpak + "/steamapps/appmanifest_12120.acf",
              Manifest("Grand Theft Auto San Andreas"));
    const wxString flatpakCompat = flatpak + "/steamapps/compatdata/12120";
    MakePrefix(flatpakCompat + "/pfx", "");
    MakeProton(flatpak + "/steamapps/common/Proton 8.0", Then);
    // The fixture's root would otherwise be listed ahead of the two in this home.
    steamDirEnv.Unset();

    // Checked first because the rest relies on it: with the native root in front, code that just
    // took the first root would name the wrong one.
    ASSERT_EQ((Strings{Real(native), Real(flatpak)}), steam::Roots(home2));
    const game::LaunchRoute route = game::RouteFor(install, home2);
    EXPECT_EQ(game::RouteKind::Proton, route.kind);
    EXPECT_EQ(Real(flatpakCompat), route.compatData);
    EXPECT_EQ(Real(flatpak), route.steamRoot);
}

TEST_F(SteamPrefix, SpecForEachRouteStartsAndStopsTheGameInItsPrefix) {
    // With PATH reduced to `bin`, the wine and wineserver found are the fixture's and not the
    // machine's.
    pathEnv.Set(bin);
    const wxString elsewhere = top / "games/GTA San Andreas";
    MakeDirs(elsewhere);
    WriteFile(elsewhere + "/gta_sa.exe", WindowsExe);

    {
        SCOPED_TRACE("Proton");
        const wxString exe = game::GameExe(steamInstall);
        const game::LaunchSpec launch =
            game::SpecFor(game::RouteFor(steamInstall, home), exe, steamInstall, 70);
        // `proton run` is given the executable by its full path, here gta-sa.exe as the Steam copy
        // names it.
        EXPECT_EQ((Strings{proton8 + "/proton", "run", exe}), launch.argv);
        EXPECT_EQ(steamInstall, launch.workingFolder);
        EXPECT_EQ(70, launch.priority);
        // The whole map is compared, so a variable too many fails as well. Proton gets the
        // compatdata folder and finds pfx in it by itself; WINEPREFIX is not among its variables.
        EXPECT_EQ((Environment{{"STEAM_COMPAT_DATA_PATH", realCompat},
                               {"STEAM_COMPAT_CLIENT_INSTALL_PATH", realRoot}}),
                  launch.environment);
        // wineserver -k ends the server and with it the programs of that prefix. It has to be the
        // build's own server, told by WINEPREFIX which prefix is meant.
        EXPECT_EQ((Strings{proton8 + "/files/bin/wineserver", "-k"}), launch.stopArgv);
        EXPECT_EQ((Environment{{"WINEPREFIX", realCompat + "/pfx"}}), launch.stopEnvironment);
    }
    {
        SCOPED_TRACE("Wine in ~/.wine");
        const wxString exe = game::GameExe(wineInstall);
        const game::LaunchSpec launch =
            game::SpecFor(game::RouteFor(wineInstall, home), exe, wineInstall, 30);
        EXPECT_EQ((Strings{bin + "/wine", exe}), launch.argv);
        EXPECT_EQ(wineInstall, launch.workingFolder);
        EXPECT_EQ(30, launch.priority);
        EXPECT_EQ((Environment{{"WINEPREFIX", home + "/.wine"}}), launch.environment);
        // A prefix that may run other programs: its wine server is left alone at a stop.
        EXPECT_TRUE(launch.stopArgv.empty());
        EXPECT_TRUE(launch.stopEnvironment.empty());
    }
    {
        SCOPED_TRACE("Wine in the Steam copy's prefix, no Proton");
        // This block has to follow the Proton one, which needs the builds it removes.
        RemoveTree(proton8);
        RemoveTree(proton9);
        const wxString exe = game::GameExe(steamInstall);
        const game::LaunchSpec launch =
            game::SpecFor(game::RouteFor(steamInstall, home), exe, steamInstall, 50);
        EXPECT_EQ((Strings{bin + "/wine", exe}), launch.argv);
        EXPECT_EQ(steamInstall, launch.workingFolder);
        EXPECT_EQ((Environment{{"WINEPREFIX", realCompat + "/pfx"}}), launch.environment);
        // The prefix in compatdata belongs to this one game, so stopping its server is right here
        // although plain Wine started it, unlike in ~/.wine.
        EXPECT_EQ((Strings{bin + "/wineserver", "-k"}), launch.stopArgv);
        EXPECT_EQ((Environment{{"WINEPREFIX", realCompat + "/pfx"}}), launch.stopEnvironment);
    }
    {
        SCOPED_TRACE("Direct");
        const wxString exe = elsewhere + "/gta_sa.exe";
        const game::LaunchSpec launch =
            game::SpecFor(game::RouteFor(elsewhere, home), exe, elsewhere, 50);
        // A Windows executable needs wine even on a Direct route. No WINEPREFIX is set, which
        // leaves Wine to its own default.
        EXPECT_EQ((Strings{bin + "/wine", exe}), launch.argv);
        EXPECT_EQ(elsewhere, launch.workingFolder);
        EXPECT_TRUE(launch.environment.empty());
        EXPECT_TRUE(launch.stopArgv.empty());
        EXPECT_TRUE(launch.stopEnvironment.empty());
    }
}

TEST_F(SteamPrefix, SpecForStopsProtonWithTheWineServerOfItsBuild) {
    struct Case {
        const char* what;
        bool files, dist;
        const char* server; // relative to the build; none when empty
    };
    // When a build has both layouts, the one below files wins. Without any server the game can
    // still be started, but there is no stop command.
    const Case cases[] = {
        {"newer build", true, false, "files/bin/wineserver"},
        {"older build", false, true, "dist/bin/wineserver"},
        {"both", true, true, "files/bin/wineserver"},
        {"none", false, false, ""},
    };
    const wxString exe = game::GameExe(steamInstall);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a build folder of its own, named after it, so no server is left over from
        // another case.
        const wxString build = top / "protons/" + c.what;
        MakeDirs(build);
        WriteScript(build + "/proton", "#!/usr/bin/env python3\n");
        for (const auto& [wanted, sub] : {std::pair<bool, const char*>{c.files, "files"},
                                          std::pair<bool, const char*>{c.dist, "dist"}}) {
            if (!wanted)
                continue;
            MakeDirs(build + "/" + sub + "/bin");
            WriteScript(build + "/" + sub + "/bin/wineserver", "#!/bin/sh\n");
        }
        // Filled in by hand and not by RouteFor, so that only the choice of the server is tested
        // and the paths keep the fixture's spelling.
        game::LaunchRoute route;
        route.kind = game::RouteKind::Proton;
        route.compatData = compat;
        route.prefix = compat + "/pfx";
        route.steamRoot = root;
        route.protonDir = build;
        const game::LaunchSpec launch = game::SpecFor(route, exe, steamInstall, 50);
        EXPECT_EQ((Strings{build + "/proton", "run", exe}), launch.argv);
        // Looks at the first character: an empty string stands for a build without a server.
        if (*c.server) {
            EXPECT_EQ((Strings{build + "/" + c.server, "-k"}), launch.stopArgv);
            EXPECT_EQ((Environment{{"WINEPREFIX", compat + "/pfx"}}), launch.stopEnvironment);
        } else {
            EXPECT_TRUE(launch.stopArgv.empty());
        }
    }
}

TEST_F(SteamPrefix, SpecForCannotStartWithoutTheGameOrWine) {
    const wxString noWine = top / "empty-bin";
    MakeDirs(noWine);
    // Both routes are worked out while the game, the builds and the prefixes are all in place, so
    // a later failure can only come from the executable or PATH.
    const game::LaunchRoute proton = game::RouteFor(steamInstall, home);
    const game::LaunchRoute wine = game::RouteFor(wineInstall, home);
    ASSERT_EQ(game::RouteKind::Proton, proton.kind);
    ASSERT_EQ(game::RouteKind::Wine, wine.kind);
    struct Case {
        const char* what;
        game::LaunchRoute route;
        wxString exe;
        wxString path;
    };
    // A default LaunchRoute serves as the Direct one. The Proton case fails for the missing game
    // alone, as its build is still there; the last two have a game but a PATH without wine.
    const Case cases[] = {
        {"Proton, no game", proton, steamInstall + "/gone.exe", bin},
        {"Wine, no game", wine, wineInstall + "/gone.exe", bin},
        {"Wine, no wine", wine, game::GameExe(wineInstall), noWine},
        {"Direct Windows game, no wine", game::LaunchRoute{}, game::GameExe(wineInstall), noWine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pathEnv.Set(c.path);
        // An empty argv is how SpecFor says that nothing can be started, so callers have to look
        // at it before they launch.
        EXPECT_TRUE(game::SpecFor(c.route, c.exe, wineInstall, 50).argv.empty());
    }
}

TEST_F(SteamPrefix, GameExePrefersGtaSaExeOverGtaHyphenSaExe) {
    struct Case {
        const char* what;
        bool underscore, hyphen;
        const char* expected;
    };
    // With neither file there the answer is still a path, to gta_sa.exe, so a caller cannot take
    // the result as proof that the game exists.
    const Case cases[] = {
        {"both", true, true, "gta_sa.exe"},
        {"gta_sa.exe only", true, false, "gta_sa.exe"},
        {"gta-sa.exe only", false, true, "gta-sa.exe"},
        {"neither", false, false, "gta_sa.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString folder = top / "exe/" + c.what;
        MakeDirs(folder);
        if (c.underscore)
            WriteFile(folder + "/gta_sa.exe", WindowsExe);
        if (c.hyphen)
            WriteFile(folder + "/gta-sa.exe", WindowsExe);
        EXPECT_EQ(folder + "/" + c.expected, game::GameExe(folder));
    }
}

TEST_F(SteamPrefix, FindGamesFindsTheSteamCopyAndTheWineCopyWithTheirUserFiles) {
    // The user is steamuser inside a Proton prefix, although FindGames is called with "player"
    // below.
    const wxString steamUser =
        realCompat + "/pfx/drive_c/users/steamuser/Documents/GTA San Andreas User Files";
    const wxString wineUser = Real(driveD) + "/Games/Docs/GTA San Andreas User Files";
    // The order counts too: the Steam copy comes first, and ChooseGame falls back on the first
    // game in a tie.
    const std::vector<std::pair<wxString, wxString>> expected = {
        {realLibrary2 + "/steamapps/common/Grand Theft Auto San Andreas", steamUser},
        {Real(wineInstall), wineUser},
    };
    const wxString homeLink = top / "home-link";
    Link(home, homeLink);
    // Another name for ~/.wine. With $WINEPREFIX pointing at it, the same prefix is offered twice
    // and its game must still be found once.
    Link(home + "/.wine", top / "wine-link");

    struct Case {
        const char* what;
        wxString home;
        bool setWinePrefix;
        wxString winePrefix;
    };
    const Case cases[] = {
        {"home as it is", home, false, ""},
        {"home through a link", homeLink, false, ""},
        {"$WINEPREFIX the same ~/.wine through a link", home, true, top / "wine-link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setWinePrefix)
            winePrefixEnv.Set(c.winePrefix);
        else
            winePrefixEnv.Unset();
        // Reduced to pairs so that one comparison covers the number of games, their order and both
        // folders.
        std::vector<std::pair<wxString, wxString>> found;
        for (const settings::FoundGame& game : settings::FindGames(c.home, "player").games)
            found.emplace_back(game.installFolder, game.userFolder);
        EXPECT_EQ(expected, found);
    }
}

TEST_F(SteamPrefix, ChooseGameTakesTheOneWithTheNewestSave) {
    // Each game's saves: slot number and time written; no user-files folder at all when null.
    using Saves = std::vector<std::pair<int, time_t>>;
    const Saves none;
    const Saves old1{{1, Then}};
    const Saves old3{{3, Then}};
    const Saves new2{{2, Then + 60}};
    const Saves oldAndNewest8{{1, Then}, {8, Then + 120}};
    // Pointers, so that null can stand for a game without a user-files folder, as opposed to one
    // whose folder holds no saves.
    struct Case {
        const char* what;
        std::vector<const Saves*> games;
        size_t chosen;
    };
    // A game counts by its newest save in whatever slot: slot 8 at Then + 120 beats slot 2 at Then
    // + 60, though the same game also has an older one. With equal times, or no saves at all, the
    // first game is taken.
    const Case cases[] = {
        {"the second is newer", {&old1, &new2}, 1},
        {"the first is newer", {&new2, &old1}, 0},
        {"the newest in slot 8", {&new2, &oldAndNewest8}, 1},
        {"the third is newest", {&old1, &old3, &oldAndNewest8}, 2},
        {"a tie", {&old1, &old3}, 0},
        {"no saves anywhere", {&none, &none}, 0},
        {"only the second has saves", {&none, &old1}, 1},
        {"the first has no user files", {nullptr, &old1}, 1},
        {"the second has no user files", {&old1, nullptr}, 0},
        {"one game", {&none}, 0},
    };
    // Counts games over all cases, so no two share a folder: the first case uses choose/1/0 and
    // choose/2/1, the second starts at choose/3/0. Saves of one case thus cannot turn up in
    // another.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<settings::FoundGame> found;
        for (const Saves* written : c.games) {
            const wxString folder =
                top / wxString::Format("choose/%d/%d", ++number, static_cast<int>(found.size()));
            settings::FoundGame game;
            game.installFolder = folder + "/game";
            MakeDirs(game.installFolder);
            // For null, `userFolder` stays empty and no folder is made.
            if (written) {
                game.userFolder = folder + "/GTA San Andreas User Files";
                MakeDirs(game.userFolder);
                for (const auto& [slot, when] : *written) {
                    const wxString file =
                        saves::SlotFilePath(game.userFolder, saves::SlotText(slot));
                    WriteFile(file, CompleteSave("SAVE", static_cast<unsigned>(slot)));
                    // After the write, which would otherwise leave the present time on the save.
                    SetTime(file, when);
                }
            }
            found.push_back(game);
        }
        const settings::FoundGame chosen = settings::ChooseGame(found);
        EXPECT_EQ(found[c.chosen].installFolder, chosen.installFolder);
        EXPECT_EQ(found[c.chosen].userFolder, chosen.userFolder);
    }
    // With nothing to choose from, the result is a game with an empty install folder.
    EXPECT_EQ("", settings::ChooseGame({}).installFolder);
}

TEST_F(SteamPrefix, ChooseGameAmongTheFoundTakesTheCopyPlayedLast) {
    const std::vector<settings::FoundGame> found = settings::FindGames(home, "player").games;
    // The cases index both games, Steam's at 0 and Wine's at 1, so the test stops if the number is
    // off.
    ASSERT_EQ(2u, found.size());
    struct Case {
        const char* what;
        time_t steamSaved, wineSaved;
        size_t chosen;
    };
    // The Wine save stays at Then + 10 throughout; the Steam save moves from Then, before it, to
    // Then + 20, after it, and the choice turns with it.
    const Case cases[] = {
        {"Wine copy played last", Then, Then + 10, 1},
        {"Steam copy played last", Then + 20, Then + 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString steamSave = saves::SlotFilePath(found[0].userFolder, "1");
        const wxString wineSave = saves::SlotFilePath(found[1].userFolder, "1");
        // Both saves are rewritten and dated anew for each case, so the times of the previous one
        // do not linger.
        WriteFile(steamSave, CompleteSave("STEAM", 1));
        WriteFile(wineSave, CompleteSave("WINE", 2));
        SetTime(steamSave, c.steamSaved);
        SetTime(wineSave, c.wineSaved);
        EXPECT_EQ(found[c.chosen].installFolder, settings::ChooseGame(found).installFolder);
    }
}

TEST_F(SteamPrefix, BackupsOfAProtonPrefixGoOutsideIt) {
    const wxString steamUser =
        realCompat + "/pfx/drive_c/users/steamuser/Documents/GTA San Andreas User Files";
    const wxString wineUser = Real(driveD) + "/Games/Docs/GTA San Andreas User Files";
    // Not created: the tests below only ask for paths.
    const wxString dataHome = top / "data";
    const wxString outside = "/Brimvale/Backups/steam-12120";
    // `earlier` is the Backups folder inside the user files of a Proton prefix, where backups may
    // already lie. It is empty when `backups` is that inner folder anyway.
    struct Case {
        const char* what;
        wxString userFolder;
        bool setDataHome;
        wxString dataHome;
        wxString backups;
        wxString earlier;
    };
    // An empty $XDG_DATA_HOME counts as unset, and both lead to ~/.local/share. The last two cases
    // look much like a Proton prefix but have "x" in place of an app number, or mysteamapps in
    // place of steamapps, so their backups stay beside the saves.
    const Case cases[] = {
        {"Proton's, $XDG_DATA_HOME set", steamUser, true, dataHome, dataHome + outside,
         steamUser + "/Backups"},
        {"Proton's, $XDG_DATA_HOME unset", steamUser, false, "", home + "/.local/share" + outside,
         steamUser + "/Backups"},
        {"Proton's, $XDG_DATA_HOME empty", steamUser, true, "", home + "/.local/share" + outside,
         steamUser + "/Backups"},
        {"Wine's", wineUser, true, dataHome, wineUser + "/Backups", ""},
        {"Wine's, $XDG_DATA_HOME unset", wineUser, false, "", wineUser + "/Backups", ""},
        {"compatdata of no app", top / "steamapps/compatdata/x/GTA San Andreas User Files", true,
         dataHome, top / "steamapps/compatdata/x/GTA San Andreas User Files/Backups", ""},
        {"not Steam's steamapps", top / "mysteamapps/compatdata/12120/GTA San Andreas User Files",
         true, dataHome, top / "mysteamapps/compatdata/12120/GTA San Andreas User Files/Backups",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set or cleared in each case, since the value of the one before is still in force.
        if (c.setDataHome)
            dataHomeEnv.Set(c.dataHome);
        else
            dataHomeEnv.Unset();
        EXPECT_EQ(c.backups, saves::BackupsFolderPath(c.userFolder));
        EXPECT_EQ(c.earlier, saves::EarlierBackupsFolderPath(c.userFolder));
    }
}

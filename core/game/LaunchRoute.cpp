#include "core/game/LaunchRoute.h"

#include "core/game/GameLaunch.h"
#include "core/game/LauncherGames.h"
#include "core/game/WinePrefix.h"
#include "core/game/launchers/Steam.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Links.h"
#include "core/platform/Paths.h"
#include "core/platform/ProgramLookout.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>

using platform::JoinPath;

namespace game {
namespace {

// The nearest folder above `folder` (or itself) that is a Wine prefix, or empty.
wxString EnclosingPrefix(const wxString& folder) {
    wxFileName name = wxFileName::DirName(folder);
    for (;;) {
        if (wineprefix::IsPrefix(name.GetPath()))
            return name.GetPath();
        if (name.GetDirCount() == 0)
            return wxString();
        name.RemoveLastDir();
    }
}

// A launcher's game as its launcher starts it.
LaunchRoute RouteOfKnown(const launchers::KnownGame& game, const wxString& home) {
    LaunchRoute route;
    route.kind = RouteKind::Wine;
    route.prefix = game.prefix;
    route.workingFolder = game.workingDir;
    route.wine = game.wine;
    if (!game.compatData.empty() && !game.protonDir.empty()) {
        route.kind = RouteKind::Proton;
        route.compatData = game.compatData;
        route.protonDir = game.protonDir;
        const std::vector<wxString> roots = steam::Roots(home);
        route.steamRoot = roots.empty() ? wxString() : roots.front();
    }
    return route;
}

// The route of the first game a launcher names in `installFolder` with a prefix; else, for a
// folder inside a prefix a launcher knows, the way that launcher runs its programs there. False
// when no launcher has it.
bool LauncherRouteFor(const wxString& installFolder, const wxString& home, LaunchRoute& route) {
    // (A launcher's file that cannot be read is skipped here, as at every look: the first start
    // tells it, where it may be why the game was not found.)
    const std::vector<launchers::KnownGame> known = launchers::KnownGames(home).games;
    for (const launchers::KnownGame& game : known) {
        if (!game.exe.empty() && !game.prefix.empty() &&
            launchers::SameFolder(wxFileName(game.exe).GetPath(), installFolder)) {
            route = RouteOfKnown(game, home);
            return true;
        }
    }
    const wxString enclosing = EnclosingPrefix(installFolder);
    for (const launchers::KnownGame& game : known) {
        if (!enclosing.empty() && launchers::SameFolder(game.prefix, enclosing)) {
            route = RouteOfKnown(game, home);
            route.workingFolder.clear();
            return true;
        }
    }
    return false;
}

} // namespace

LaunchRoute RouteFor(const wxString& installFolder, const wxString& home) {
    LaunchRoute route;
    // The game of a launcher that names it: as that launcher starts it.
    if (LauncherRouteFor(installFolder, home, route))
        return route;
    // A folder inside a prefix runs in that prefix, even a Steam library there (the Windows
    // Steam client installed in Wine).
    route.prefix = EnclosingPrefix(installFolder);
    if (!route.prefix.empty()) {
        route.kind = RouteKind::Wine;
        return route;
    }
    // The Steam copy: Proton, with the game's prefix from whichever library holds it (the one
    // used last when there are several), and the Steam client that library belongs to.
    const wxString library = steam::LibraryOf(installFolder);
    if (!library.empty()) {
        const std::vector<wxString> roots = steam::Roots(home);
        std::vector<std::pair<wxString, wxString>> libraries = {{library, wxString()}};
        for (const wxString& root : roots) {
            for (const wxString& other : steam::Libraries(root).folders) {
                auto known =
                    std::find_if(libraries.begin(), libraries.end(),
                                 [&other](const auto& entry) { return entry.first == other; });
                if (known == libraries.end())
                    libraries.emplace_back(other, root);
                else if (known->second.empty())
                    known->second = root;
            }
        }
        std::vector<wxString> libraryFolders;
        long long newest = -1;
        for (const auto& [candidate, root] : libraries) {
            libraryFolders.push_back(candidate);
            const wxString compat = steam::CompatData(candidate);
            const long long used = platform::ModifiedMs(JoinPath(compat, "pfx"));
            if (!compat.empty() && used > newest) {
                newest = used;
                route.compatData = compat;
                route.steamRoot = !root.empty() ? root : roots.empty() ? candidate : roots.front();
            }
        }
        if (!route.compatData.empty()) {
            route.prefix = JoinPath(route.compatData, "pfx");
            route.protonDir = steam::ProtonFor(route.compatData, libraryFolders, roots);
            route.kind = route.protonDir.empty() ? RouteKind::Wine : RouteKind::Proton;
            return route;
        }
    }
    return route;
}

namespace {
// The folder of Wine's own programs for the wine program `wine`: where its server is (beside it,
// else the one found through PATH), links resolved.
wxString WineFolderOf(const wxString& wine) {
    wxString server = platform::JoinPath(wxFileName(wine).GetPath(), "wineserver");
    if (!wxFileName::IsFileExecutable(server))
        server = platform::FindInPath("wineserver");
    const wxString resolved = server.empty() ? wxString() : platform::ResolvedPath(server);
    return resolved.empty() ? wxString() : wxFileName(resolved).GetPath();
}

void AddFolder(platform::WineOfTheGame& wine, const wxString& folder) {
    const wxString resolved = folder.empty() ? wxString() : platform::ResolvedPath(folder);
    if (!resolved.empty())
        wine.folders.push_back(resolved);
}
} // namespace

LaunchSpec SpecFor(const LaunchRoute& route, const wxString& exePath, const wxString& installFolder,
                   int priority) {
    LaunchSpec launch;
    launch.workingFolder = route.workingFolder.empty() ? installFolder : route.workingFolder;
    launch.priority = priority;
    const wxString systemWine = platform::FindInPath("wine");
    const wxString wine =
        route.wine.empty() || !wxFileName::IsFileExecutable(route.wine) ? systemWine : route.wine;
    switch (route.kind) {
    case RouteKind::Direct:
        launch.argv = LaunchCommand(exePath, systemWine);
        // A Windows program through the system's Wine, in the prefix it would take.
        if (launch.argv.size() == 2 && launch.argv[0] == systemWine) {
            if (!wxGetEnv("WINEPREFIX", &launch.wine.prefix) || launch.wine.prefix.empty())
                launch.wine.prefix = platform::JoinPath(wxGetHomeDir(), ".wine");
            AddFolder(launch.wine, WineFolderOf(systemWine));
        }
        break;
    case RouteKind::Wine:
        if (!wxFileName::FileExists(exePath) || wine.empty())
            break;
        launch.argv = {wine, exePath};
        launch.environment["WINEPREFIX"] = route.prefix;
        launch.wine.prefix = route.prefix;
        AddFolder(launch.wine, WineFolderOf(wine));
        // The Steam copy's prefix is the game's alone: its wine server is ended with it. Any
        // other prefix may run the player's other programs, which that would end too; there the
        // game's processes are ended one by one.
        if (!route.compatData.empty()) {
            if (const wxString server = platform::FindInPath("wineserver"); !server.empty()) {
                launch.stopArgv = {server, "-k"};
                launch.stopEnvironment["WINEPREFIX"] = route.prefix;
            }
        }
        break;
    case RouteKind::Proton:
        if (!wxFileName::FileExists(exePath))
            break;
        launch.argv = {JoinPath(route.protonDir, "proton"), "run", exePath};
        launch.environment["STEAM_COMPAT_DATA_PATH"] = route.compatData;
        launch.environment["STEAM_COMPAT_CLIENT_INSTALL_PATH"] = route.steamRoot;
        launch.wine.prefix = route.prefix;
        for (const char* folder : {"files/bin", "dist/bin"})
            AddFolder(launch.wine, JoinPath(route.protonDir, folder));
        // Proton keeps its own Wine; older builds in dist/, newer in files/.
        for (const char* server : {"files/bin/wineserver", "dist/bin/wineserver"}) {
            const wxString path = JoinPath(route.protonDir, server);
            if (wxFileName::FileExists(path)) {
                launch.stopArgv = {path, "-k"};
                launch.stopEnvironment["WINEPREFIX"] = route.prefix;
                break;
            }
        }
        break;
    }
    return launch;
}

namespace {
// "C:\x" or "c:/x": a path on one of Wine's drives.
bool IsDrivePath(const wxString& path) {
    return path.length() > 2 && wxIsalpha(path[0]) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}
} // namespace

const std::vector<wxString>& GameProcessNames() {
    static const std::vector<wxString> names = {"gta_sa.exe", "gta-sa.exe"};
    return names;
}

long FindGameStartedElsewhere(platform::ProgramLookout& lookout, const wxString& installFolder,
                              const LaunchRoute& route, const wxString& home,
                              std::shared_ptr<platform::ProcessInHand>* found) {
    const std::vector<wxString>& names = GameProcessNames();
    std::vector<wxString> wanted;
    for (const wxString& name : names) {
        const wxString exe = platform::ResolvedPath(platform::JoinPath(installFolder, name));
        if (!exe.empty())
            wanted.push_back(exe);
    }
    if (wanted.empty())
        return 0;
    const std::vector<platform::RunningProgram> running = lookout.Look();
    for (const platform::RunningProgram& program : running) {
        // The program file itself, or for a script or a program under Wine the name it was
        // started by and the one its interpreter was given.
        std::vector<wxString> candidates = {program.executable};
        for (size_t i = 0; i < program.arguments.size() && i < 2; ++i)
            candidates.push_back(program.arguments[i]);
        for (const wxString& candidate : candidates) {
            wxString path = candidate;
            if (IsDrivePath(candidate)) {
                wxString prefix = program.winePrefix;
                if (prefix.empty())
                    prefix =
                        route.prefix.empty() ? platform::JoinPath(home, ".wine") : route.prefix;
                path = wineprefix::ToLinuxPath(prefix, candidate);
            } else if (!candidate.StartsWith("/")) {
                if (program.folder.empty())
                    continue;
                path = platform::JoinPath(program.folder, candidate);
            }
            const wxString resolved = path.empty() ? wxString() : platform::ResolvedPath(path);
            if (!resolved.empty() &&
                std::find(wanted.begin(), wanted.end(), resolved) != wanted.end()) {
                if (found)
                    *found = program.inHand;
                return program.pid;
            }
        }
    }
    return 0;
}

} // namespace game

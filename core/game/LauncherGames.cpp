/*
 * Builds one ordered list of prefixes and games in two passes. The first gathers entries from the
 * environment, the default prefix and the launcher rooms; the second copies them to the result and
 * inserts the Steam games found in their prefixes. Files that could not be read are collected
 * along the way and do not stop the search.
 */
#include "core/game/LauncherGames.h"

#include "core/game/GameLaunch.h"
#include "core/game/launchers/Bottles.h"
#include "core/game/launchers/Heroic.h"
#include "core/game/launchers/LauncherFiles.h"
#include "core/game/launchers/Lutris.h"
#include "core/game/launchers/Steam.h"
#include "core/platform/Links.h"
#include "core/platform/Paths.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <set>

using platform::JoinPath;

namespace launchers {

bool SameFolder(const wxString& a, const wxString& b) {
    // An empty path names no folder, so two empty paths do not match either.
    if (a.empty() || b.empty())
        return false;
    const wxString realA = platform::ResolvedPath(a);
    const wxString realB = platform::ResolvedPath(b);
    if (!realA.empty() && !realB.empty())
        return realA == realB;
    // Going through DirName makes a trailing slash irrelevant: "/a/b/" equals "/a/b".
    return wxFileName::DirName(a).GetPath() == wxFileName::DirName(b).GetPath();
}

Known KnownGames(const wxString& home) {
    std::vector<KnownGame> launchers;
    Known known;
    wxString fromEnvironment;
    if (wxGetEnv("WINEPREFIX", &fromEnvironment) && !fromEnvironment.empty())
        launchers.push_back(KnownGame{wxString(), fromEnvironment, {}, {}, {}, {}});
    launchers.push_back(KnownGame{wxString(), JoinPath(home, ".wine"), {}, {}, {}, {}});
    for (auto* room : {LutrisGames, BottlesGames, HeroicGames}) {
        Known found = room(home);
        for (KnownGame& game : found.games)
            launchers.push_back(std::move(game));
        AddUnread(known.unread, found.unread);
    }

    // Each prefix's Steam for Windows, after the first entry that names the prefix.
    std::set<wxString> looked;
    for (const KnownGame& game : launchers) {
        known.games.push_back(game);
        if (game.prefix.empty())
            continue;
        const wxString real = platform::ResolvedPath(game.prefix);
        // Keyed by the resolved path, so if $WINEPREFIX is a link to ~/.wine, both entries stay
        // listed but Steam is searched once, under the first.
        if (real.empty() || !looked.insert(real).second)
            continue;
        const steam::LibraryFolders libraries = steam::WindowsLibraries(game.prefix);
        AddUnread(known.unread, libraries.unread);
        for (const wxString& library : libraries.folders) {
            const steam::GameFolder install = steam::InstallFolder(library);
            AddUnread(known.unread, install.unread);
            if (install.folder.empty())
                continue;
            // The copy keeps the entry's prefix, wine and Proton fields, so the order of the first
            // pass decides which Wine runs the Steam game.
            KnownGame inSteam = game;
            inSteam.exe = game::GameExe(install.folder);
            inSteam.workingDir.clear();
            known.games.push_back(inSteam);
        }
    }
    return known;
}

} // namespace launchers

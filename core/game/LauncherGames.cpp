#include "core/game/LauncherGames.h"

#include "core/game/GameLaunch.h"
#include "core/game/launchers/Bottles.h"
#include "core/game/launchers/Heroic.h"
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
    for (auto* room : {LutrisGames, BottlesGames, HeroicGames}) {
        for (KnownGame& game : room(home))
            launchers.push_back(std::move(game));
    }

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

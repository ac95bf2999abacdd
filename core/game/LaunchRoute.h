// How the game in an install folder is started and stopped on this system, decided from the
// folder alone (so a folder the player picked by hand works as well as one that was found):
// through Proton for the Steam copy, through Wine in the prefix the folder lies in, or as it is.
#pragma once

#include "core/game/GameLaunch.h"
#include "core/game/GameProcess.h"
#include "core/platform/ProcessProbe.h"
#include "core/platform/ProgramLookout.h"

#include <wx/string.h>

#include <vector>

namespace game {

enum class RouteKind { Direct, Wine, Proton };

struct LaunchRoute {
    RouteKind kind = RouteKind::Direct;
    wxString prefix;     // the Wine prefix the game runs in (Wine and Proton)
    wxString compatData; // Proton: Steam's compatdata folder of the game
    wxString steamRoot;  // Proton: the Steam root that library belongs to
    wxString protonDir;  // Proton: the build that runs it
    // Where the launcher that names the game starts it: its working folder (empty: the install
    // folder) and its own wine program (empty: the system's).
    wxString workingFolder;
    wxString wine;
};

// The route for `installFolder`, with `home` the user's home folder: as the launcher that names
// the game there starts it (Lutris, Bottles, Heroic, a Steam for Windows in a prefix; folders
// compared with their links resolved), else in the prefix the folder lies in, else through
// Proton for the Steam copy, else as it is.
LaunchRoute RouteFor(const wxString& installFolder, const wxString& home);

// What starts `exePath` that way: argv (empty when it cannot be started), working folder the
// route's or else the install folder, the environment the route needs, and what ends the
// prefix's Wine processes at a stop.
LaunchSpec SpecFor(const LaunchRoute& route, const wxString& exePath, const wxString& installFolder,
                   int priority);

// How often the window looks for a game started elsewhere while none runs: often for the first
// LookElsewhereQuickLooks looks (after the window opens, a game ends or the folder changes),
// then less often.
constexpr int LookElsewhereIntervalMs = 1500;
constexpr int LookElsewhereQuickLooks = 40;
constexpr int LookElsewhereSlowIntervalMs = 4000;

// The names a running game goes by.
const std::vector<wxString>& GameProcessNames();

// The game running now that was started elsewhere from `installFolder`, among what `lookout`
// (looking for GameProcessNames) sees: a process whose program
// is that folder's gta_sa.exe or gta-sa.exe (links resolved; a Windows path, as a program under
// Wine shows it, taken through the drives of its own prefix, else the route's, else the one in
// `home`). Another copy of the game, in another folder (even in the same prefix), is not it.
// 0 when there is none. `found`, if given, gets that process as it was taken in hand when it
// was found (for GameProcess::Adopt, so that a later process given its id is not taken for it).
long FindGameStartedElsewhere(platform::ProgramLookout& lookout, const wxString& installFolder,
                              const LaunchRoute& route, const wxString& home,
                              std::shared_ptr<platform::ProcessInHand>* found = nullptr);

} // namespace game

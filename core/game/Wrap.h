// The game run for a launcher that waits for this program (`brimvale --wrap COMMAND...`, put in
// Steam's launch options, Lutris's command prefix or Heroic's wrapper): started as a game this
// program owns, as Run starts one; its saves backed up while it runs as the window's Auto-Backup
// backs them up (the same watcher, the same catalogue and checks), with one last pass at its end;
// and, when the system asks this program to end, the game ended first and the last pass taken.
// No window and no event loop.
#pragma once

#include "core/platform/Clock.h"
#include "core/platform/ProcessProbe.h"
#include "core/platform/WaitedGame.h"
#include "core/saves/BackupIndex.h"

#include <wx/string.h>

#include <functional>
#include <vector>

namespace game {

struct WrapPlan {
    std::vector<wxString> command; // the game's command, as the launcher gave it
    wxString userFolder;           // whose saves are backed up; empty: none are
    // The game's install folder, whose CLEO files are kept with their saves; empty: none are.
    wxString installFolder;
    int lookMs = 4000; // how often the saves are looked at while the game runs
    wxString indexPath = saves::DefaultBackupIndexPath();
    // Brimvale's window is open and takes the game as its own (as a game an earlier Brimvale
    // started): it backs up the saves and tells the end, so what tells it is left to the window.
    bool windowOwns = false;
};

// What the player is told, with no window: each failure as the window would log it (its message
// and the system's words), and one desktop notification for each look whose backups failed.
// `started` is called once the game has started (what was found wrong before is told then, so
// that nothing stands before the game's start).
struct WrapReports {
    std::function<void(const wxString& what, const wxString& why)> failed;
    std::function<void(const wxString& title, const wxString& message)> notify;
    std::function<void()> started;
};

// The one-instance lock's side, while the wrap backs up: whether Brimvale's window, opening
// meanwhile, asks for the game (never waits), and how the lock is let go to it. The window then
// takes the game as its own; the wrap has taken its last pass first and backs up no more.
struct WrapHandOver {
    std::function<bool()> asked;
    std::function<void()> letGo;
};

// How often a wrap that backs up looks whether the window asks for the game.
constexpr int HandOverLookMs = 250;

// Runs the game of `plan` to its end and says how it ended; a game that could not be started
// ends as a shell's does (127), its failure told. `wakeups` are made before, so that an end
// asked for at any moment is seen.
platform::ProgramEnd RunWrapped(const WrapPlan& plan, platform::Wakeups& wakeups,
                                platform::ProcessProbe& probe, platform::Clock& clock,
                                const WrapReports& reports,
                                const WrapHandOver& handOver = WrapHandOver());

} // namespace game

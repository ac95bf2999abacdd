// What the program asks the system about a game's processes, and what it ends: whether a process
// lives, how a game is held and killed, who holds a file open. The game process and the save
// watcher ask through ProcessProbe; tests give their own.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// True while `pid` names a live process. A process that has ended counts as gone even before its
// parent has collected its end, and so does one that never was.
bool ProcessIsAlive(long pid);

// True while any process of the group `pgid` leads is alive (ended ones count as gone).
bool GroupIsAlive(long pgid);

// True if any live process of the group `pgid` leads holds `path` open for writing.
bool GroupHoldsFileForWriting(long pgid, const wxString& path);

// The command name of process `pid` (as the system keeps it), or empty.
std::string ProcessName(long pid);

// True if process `pid` holds `path` open for writing.
bool ProcessHoldsFileForWriting(long pid, const wxString& path);

// A process taken in hand as it was found: while this lives, the id it was found by names that
// process or none, never a later process given the same id. What it holds is each system's own.
class ProcessInHand;

// The Wine a game runs under, for its holder to tell Wine's own processes from the game's: the
// game's prefix and the folders Wine's own programs (its server) are in. Empty: no Wine.
struct WineOfTheGame {
    wxString prefix;
    std::vector<wxString> folders;
};

// What the program asks the system about the game's processes. Tests give their own.
class ProcessProbe {
public:
    ProcessProbe();
    virtual ~ProcessProbe();
    ProcessProbe(const ProcessProbe&) = delete;
    ProcessProbe& operator=(const ProcessProbe&) = delete;

    // How a game is held.
    enum class Holding {
        Contained, // started through ContainedCommand: its end is the end of all it started
        OwnGroup,  // started here as the leader of a process group of its own
        Followed,  // started elsewhere: only its process and what it has started now
    };
    // Take the game's process `pid` in hand, right after starting it (while it is still ours to
    // wait for) or right after finding it: from then on it is known by something that a later
    // process given the same id cannot be taken for. Games let go of before are forgotten.
    // `found`, for a game found (RunningProgram::inHand), is the process as it was found: a
    // game that has ended since, its id free for another process, is not held (false).
    // `wine`, for a contained game, is the Wine it runs under, whose own processes (see
    // ContainedCommand) are none of the game's here either.
    virtual bool Hold(long pid, Holding holding,
                      const std::shared_ptr<ProcessInHand>& found = nullptr,
                      const WineOfTheGame& wine = WineOfTheGame());
    // Let go of the game held as `pid` once its end has been told: what the system kept for it
    // is given back, and nothing of it is asked for or signalled any more.
    virtual void Release(long pid);
    // What the system itself starts (see StartOwned).
    struct OwnedStart {
        std::vector<wxString> argv; // the program first, each argument passed whole
        wxString workingFolder;
        std::map<wxString, wxString> environment; // added to (or replacing in) this program's
        int toolkitPriority = 50;                 // the toolkit's 0..100 scale
    };
    // Start a game this program owns by the system's own means where the toolkit's start
    // cannot contain it (a Windows job object needs the game created suspended). `pid` 0: there
    // is no such start here, the toolkit starts the game; otherwise the game's process id, held
    // already. A failure says why the game could not be started. Its end shows as IsRunning
    // turning false; then OwnedExitCode tells its own process's exit code.
    Result StartOwned(const OwnedStart& start, long& pid);
    int OwnedExitCode(long pid) const;
    // A game that a Brimvale of this user started and that runs still, that Brimvale having
    // ended (killed, crashed) before it: its holder's process id, held as a contained game, its
    // end told through IsRunning and OwnedExitCode as for StartOwned; 0 when there is none.
    // Believed only once the holder it names is in hand and is that process (id, start time,
    // program). `wine` is the Wine it runs under (see Hold).
    long TakeBack(const WineOfTheGame& wine);

    // Note what the game held as `pid` is made of now. For a contained game: every process in
    // its holder's care, each taken in hand, so that should the holder be ended from outside
    // (its processes then lose it), the game is still followed and ended whole. Called while the
    // game runs, as often as it is looked at.
    virtual void Refresh(long pid);
    // True while anything of the game held as `pid` lives.
    virtual bool IsRunning(long pid) const;
    // End all of it: a contained game with everything it started, any other with the processes
    // it has now. Success when the request reached a process; otherwise the system's reason.
    virtual Result Kill(long pid);
    // True if any process of that game holds `path` open for writing.
    virtual bool HoldsForWriting(long pid, const wxString& path) const;

private:
    struct State; // what each system keeps of the games held
    std::unique_ptr<State> state_;
};

} // namespace platform

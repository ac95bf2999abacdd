// What the program asks the system about the game's processes.
#pragma once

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

// The nice value of process `pid`, or 0 when it cannot be read.
int NiceOfProcess(long pid);

// Full path of `program` found in the folders of the PATH variable, or empty.
wxString FindInPath(const wxString& program);

// End at once, with no chance to refuse, the group of processes `pid` leads and `pid` itself:
// right after a start the child may not have made its group yet. True when the end reached a
// process.
bool KillGroupAndLeader(long pid);

// The command name of process `pid` (as the system keeps it), or empty.
std::string ProcessName(long pid);

// True if process `pid` holds `path` open for writing.
bool ProcessHoldsFileForWriting(long pid, const wxString& path);

// One process as the system lists it.
struct ProcessEntry {
    long pid = 0;
    long ppid = 0;
    long pgrp = 0;
    unsigned long long start = 0; // tells it from a later process with the same id
    char state = 0;
};

// Every process there is now.
std::vector<ProcessEntry> ListProcesses();

// Of `processes`, the game started as `leader`: the leader, its process group, the processes
// in `known` (seen before, matched by id and start time) and every descendant of those.
std::vector<ProcessEntry> FollowTree(long leader, const std::vector<ProcessEntry>& known,
                                     const std::vector<ProcessEntry>& processes);

// A process taken in hand as it was found: while this lives, the id it was found by names that
// process or none, never a later process given the same id. What it holds is each system's own.
class ProcessInHand;

// A running program as the system shows it.
struct RunningProgram {
    long pid = 0;
    wxString executable;             // its program file (for a script: the interpreter)
    wxString folder;                 // its working folder (empty where it cannot be read)
    std::vector<wxString> arguments; // its command line, the name it was started by first
    wxString winePrefix;             // WINEPREFIX in its environment, if it has one
    // The process itself, taken in hand before any of the above was read (so all of it is of
    // this one process); empty where the system could not give it.
    std::shared_ptr<ProcessInHand> inHand;
};

// Looks, again and again, for the live processes whose name (as the system keeps it) is one of
// the names given, at a small cost: for most processes only the name is read, and a process seen
// before under another
// name is looked at again only while it is young (for YoungLooks looks after it first shows,
// since a program under Wine takes its name a moment after it starts; what runs before the
// first look counts as old) and at every FullLookEvery-th look (a program may start another in
// its place later), so that most looks read the names of new processes only.
class ProgramLookout {
public:
    static constexpr int YoungLooks = 4;
    static constexpr int FullLookEvery = 40;

    explicit ProgramLookout(std::vector<wxString> names);
    ~ProgramLookout();
    ProgramLookout(const ProgramLookout&) = delete;
    ProgramLookout& operator=(const ProgramLookout&) = delete;

    std::vector<RunningProgram> Look();

private:
    struct Seen; // what each system keeps between looks
    std::vector<wxString> names_;
    std::unique_ptr<Seen> seen_;
};

// The path `path` names with every link resolved; empty when it does not exist.
wxString ResolvedPath(const wxString& path);

// Make sure process `pid`, just started with the toolkit's priority value `toolkitPriority`,
// runs at it. The toolkit asks for the priority class when it creates the process on Windows,
// which Wine ignores: there the class is set again, by the toolkit's own scale. Elsewhere the
// toolkit sets the priority in the child itself and nothing is left to do.
void ConfirmPriority(long pid, int toolkitPriority);

// Have the toolkit look again for children of ours that have ended (as when the system tells
// it one has).
void RemindOfEndedChildren();

// The Wine a game runs under, for its holder to tell Wine's own processes from the game's: the
// game's prefix and the folders Wine's own programs (its server) are in. Empty: no Wine.
struct WineOfTheGame {
    wxString prefix;
    std::vector<wxString> folders;
};

// The command that starts `argv` as a game this program owns: where the system allows, inside a
// holder of its own that keeps every process the game starts (even one that leaves its group or
// its parent) and ends them all when asked; `contained` tells whether it does. The command's
// process then stands for the whole game: it ends when the last of the game's processes has,
// with the exit status of the game's own process. The processes of `wine` that serve its whole
// prefix (its server, Wine's services) are no part of the game: neither waited for nor ended.
std::vector<wxString> ContainedCommand(const std::vector<wxString>& argv, const WineOfTheGame& wine,
                                       bool& contained);

// Let the programs this one starts begin with every signal as the system gives it, where this
// program ignores one that an exec would leave ignored (SIGPIPE, for writes to closed pipes):
// it is taken by a handler that does nothing instead, which acts the same here and is undone by
// the exec.
void StartChildrenWithDefaultSignals();

// While one lives, a program started from this thread takes no polite end request until it asks
// for one: the holder of a contained game, asked to end the game at once, is never ended before
// it holds the game.
class HoldEndRequests {
public:
    HoldEndRequests();
    ~HoldEndRequests();
    HoldEndRequests(const HoldEndRequests&) = delete;
    HoldEndRequests& operator=(const HoldEndRequests&) = delete;

private:
    struct Before; // how this thread took end requests before, where the system needs that
    std::unique_ptr<Before> before_;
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
    // cannot contain it (a Windows job object needs the game created suspended). 0: there is
    // no such start here, the toolkit starts the game; -1: it could not be started; otherwise
    // the game's process id, held already. Its end shows as IsRunning turning false; then
    // OwnedExitCode tells its own process's exit code.
    long StartOwned(const OwnedStart& start);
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
    // it has now. True when the request reached a process.
    virtual bool Kill(long pid);
    // True if any process of that game holds `path` open for writing.
    virtual bool HoldsForWriting(long pid, const wxString& path) const;

private:
    struct State; // what each system keeps of the games held
    std::unique_ptr<State> state_;
};

} // namespace platform

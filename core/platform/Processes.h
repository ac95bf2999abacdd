// What the program asks the system about the game's processes.
#pragma once

#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

namespace platform {

// True while `pid` names a live process. A process that has ended but is not reaped yet
// (a zombie) counts as gone, and so does one that never was.
bool ProcessIsAlive(long pid);

// True while any process of process group `pgid` is alive (zombies count as gone).
bool GroupIsAlive(long pgid);

// True if any live process of process group `pgid` holds `path` open for writing.
bool GroupHoldsFileForWriting(long pgid, const wxString& path);

// The nice value of process `pid`, or 0 when it cannot be read.
int NiceOfProcess(long pid);

// Full path of `program` found in the folders of the PATH variable, or empty.
wxString FindInPath(const wxString& program);

// Send SIGKILL to the process group `pid` leads and to `pid` itself: right after a launch the
// child may not have made its group yet. True when a signal reached a process.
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

// A running game that this program did not start: a live process named gta_sa.exe or
// gta-sa.exe (as Wine names the processes of Windows programs) whose working folder is
// `installFolder` or whose WINEPREFIX is `prefix` (when given). 0 when there is none.
long FindGameProcess(const wxString& installFolder, const wxString& prefix);

// Make sure process `pid`, just started with the toolkit's priority value `toolkitPriority`,
// runs at it. The toolkit asks for the priority class when it creates the process on Windows,
// which Wine ignores: there the class is set again, by the toolkit's own scale. Elsewhere the
// toolkit sets the priority in the child itself and nothing is left to do.
void ConfirmPriority(long pid, int toolkitPriority);

// Have the toolkit look again for children of ours that have ended (as when the system tells
// it one has).
void RemindOfEndedChildren();

// Make this program the parent of every orphan among its descendants, so that a process the
// game leaves behind (its own parent gone, or in a session of its own) stays findable.
void AdoptOrphans();

// Whether `entry`, a process of the game started as `leader`, has ended (a zombie, or a process
// that is gone); an ended orphan that came to this program is reaped.
bool HasEnded(const ProcessEntry& entry, long leader);

// What the program asks the system about a game it started. Tests give their own.
class ProcessProbe {
public:
    virtual ~ProcessProbe() = default;
    // True while anything of the game started as `pid` lives: itself, its group, or any
    // descendant, even one that left the group or whose parent ended.
    virtual bool IsRunning(long pid) const;
    // Kill all of that; true when a signal reached a process.
    virtual bool Kill(long pid);
    // True if any process of that game holds `path` open for writing.
    virtual bool HoldsForWriting(long pid, const wxString& path) const;

private:
    // The live processes of each game, as last seen.
    std::vector<ProcessEntry> Follow(long pid) const;
    mutable std::map<long, std::vector<ProcessEntry>> known_;
};

} // namespace platform

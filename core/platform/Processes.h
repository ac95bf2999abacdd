// What the program asks the system about the game's processes.
#pragma once

#include <wx/string.h>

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

// What the program asks the system about a game it started. Tests give their own.
class ProcessProbe {
public:
    virtual ~ProcessProbe() = default;
    // True while `pid` or any process of the group it leads is alive.
    virtual bool IsRunning(long pid) const { return ProcessIsAlive(pid) || GroupIsAlive(pid); }
    // Kill `pid` and its group; see KillGroupAndLeader.
    virtual bool Kill(long pid) { return KillGroupAndLeader(pid); }
    // True if a process of the group `pid` leads holds `path` open for writing.
    virtual bool HoldsForWriting(long pid, const wxString& path) const {
        return GroupHoldsFileForWriting(pid, path);
    }
};

} // namespace platform

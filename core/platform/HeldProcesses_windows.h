// What the Windows process files share (ProcessProbe, ProgramLookout, OwnedGame): a process
// taken in hand by a handle, the system's list of processes and the game's tree followed
// through it, and the priority classes.
#pragma once

#include "core/platform/WindowsHandle.h"

#include <windows.h>

#include <tlhelp32.h>

#include <vector>

namespace platform {

// A handle of the process: while it is open the system gives its id to no other process.
class ProcessInHand {
public:
    explicit ProcessInHand(HANDLE process) : process_(process) {}
    HANDLE get() const { return process_.get(); }
    bool ok() const { return process_.ok(); }

private:
    WindowsHandle process_;
};

namespace held {

// The exit code a killed game reports.
const UINT KilledExitCode = static_cast<UINT>(-1);

// When the process behind `process` was created; 0 when that cannot be read.
unsigned long long CreationTimeOf(HANDLE process);

// Calls `visit` for every process in the system's list until it returns false.
template <typename Visit> void ForEachProcess(Visit visit) {
    WindowsHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.ok())
        return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        if (!visit(entry))
            return;
    }
}

// The priority class the toolkit gives its 0..100 scale.
DWORD PriorityClassFor(int toolkitPriority);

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

} // namespace held
} // namespace platform

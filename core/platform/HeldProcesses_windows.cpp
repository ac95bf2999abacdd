#include "core/platform/HeldProcesses_windows.h"

#include <map>
#include <set>

namespace platform {
namespace held {

unsigned long long CreationTimeOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

DWORD PriorityClassFor(int toolkitPriority) {
    // The toolkit's own mapping of its 0..100 scale to the classes.
    if (toolkitPriority <= 20)
        return IDLE_PRIORITY_CLASS;
    if (toolkitPriority <= 40)
        return BELOW_NORMAL_PRIORITY_CLASS;
    if (toolkitPriority <= 60)
        return NORMAL_PRIORITY_CLASS;
    if (toolkitPriority <= 80)
        return ABOVE_NORMAL_PRIORITY_CLASS;
    if (toolkitPriority <= 99)
        return HIGH_PRIORITY_CLASS;
    return REALTIME_PRIORITY_CLASS;
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> entries;
    ForEachProcess([&](const PROCESSENTRY32W& item) {
        ProcessEntry entry;
        entry.pid = static_cast<long>(item.th32ProcessID);
        entry.ppid = static_cast<long>(item.th32ParentProcessID);
        WindowsHandle process(
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, item.th32ProcessID));
        entry.start = process.ok() ? CreationTimeOf(process.get()) : 0;
        entry.state = 'R';
        if (entry.pid > 0)
            entries.push_back(entry);
        return true;
    });
    return entries;
}

std::vector<ProcessEntry> FollowTree(long leader, const std::vector<ProcessEntry>& known,
                                     const std::vector<ProcessEntry>& processes) {
    std::map<long, const ProcessEntry*> byPid;
    for (const ProcessEntry& entry : processes)
        byPid[entry.pid] = &entry;
    auto isKnown = [&known](const ProcessEntry& entry) {
        for (const ProcessEntry& k : known) {
            if (k.pid == entry.pid && k.start == entry.start)
                return true;
        }
        return false;
    };
    // The game's own process: its id, unless the process seen before under that id started at
    // another time (the id has gone to a later process).
    unsigned long long leaderStart = 0;
    for (const ProcessEntry& k : known) {
        if (k.pid == leader)
            leaderStart = k.start;
    }
    auto isLeader = [&](const ProcessEntry& entry) {
        return entry.pid == leader && (leaderStart == 0 || entry.start == leaderStart);
    };
    std::set<long> inTree;
    for (const ProcessEntry& entry : processes) {
        if (isLeader(entry) || entry.pgrp == leader || isKnown(entry))
            inTree.insert(entry.pid);
    }
    // A process whose parent has ended still names it where the system leaves orphans their
    // parent's id (Windows does), and that id may since have gone to a later process: a parent
    // is one only when it started no later than its child, and an ended process of the game
    // counts as the parent of one started after it.
    auto startedByEnded = [&known](long parent, unsigned long long childStart) {
        for (const ProcessEntry& k : known) {
            if (k.pid == parent && k.start != 0 && k.start <= childStart)
                return true;
        }
        return false;
    };
    auto startedBefore = [](unsigned long long parent, unsigned long long child) {
        return parent == 0 || child == 0 || parent <= child;
    };
    // Then every descendant of those, through the parent links.
    for (const ProcessEntry& entry : processes) {
        long up = entry.ppid;
        unsigned long long childStart = entry.start;
        for (size_t steps = 0; up > 1 && steps < processes.size(); ++steps) {
            const auto parent = byPid.find(up);
            if (parent == byPid.end()) {
                if (startedByEnded(up, childStart))
                    inTree.insert(entry.pid);
                break;
            }
            if (!startedBefore(parent->second->start, childStart))
                break;
            if (inTree.count(up)) {
                inTree.insert(entry.pid);
                break;
            }
            childStart = parent->second->start;
            up = parent->second->ppid;
        }
    }
    std::vector<ProcessEntry> tree;
    for (const ProcessEntry& entry : processes) {
        if (inTree.count(entry.pid))
            tree.push_back(entry);
    }
    return tree;
}

} // namespace held
} // namespace platform

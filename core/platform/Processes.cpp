// What every system shares about following the game's processes.
#include "core/platform/Processes.h"

#include <map>
#include <set>

namespace platform {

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
    std::set<long> inTree;
    for (const ProcessEntry& entry : processes) {
        if (entry.pid == leader || entry.pgrp == leader || isKnown(entry))
            inTree.insert(entry.pid);
    }
    // A process of the game that has ended still names its children where the system leaves
    // orphans their parent's id (Windows does): one started after it is the game's.
    auto startedByEnded = [&known](long parent, unsigned long long childStart) {
        for (const ProcessEntry& k : known) {
            if (k.pid == parent && k.start != 0 && k.start <= childStart)
                return true;
        }
        return false;
    };
    // Then every descendant of those, through the parent links.
    for (const ProcessEntry& entry : processes) {
        long up = entry.ppid;
        unsigned long long childStart = entry.start;
        for (size_t steps = 0; up > 1 && steps < processes.size(); ++steps) {
            if (inTree.count(up)) {
                inTree.insert(entry.pid);
                break;
            }
            const auto parent = byPid.find(up);
            if (parent == byPid.end()) {
                if (startedByEnded(up, childStart))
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

} // namespace platform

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

} // namespace platform

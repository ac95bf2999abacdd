// The one reader of the system's table of processes (/proc), for everything on Linux that asks
// about processes: the process probe, the lookout, the game's holder (built without the toolkit,
// hence only the system's C++ library here) and the test programs' guard.
#pragma once

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace proc_table {

// The whole content of a file (a /proc file has no size to ask for first); empty when it cannot
// be read.
inline std::string ReadWhole(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return text;
}

// `path` with every link resolved; empty when it leads nowhere.
inline std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The folder of process `pid` in the table.
inline std::string FolderOf(long pid) {
    return "/proc/" + std::to_string(pid);
}

// The system's id of this boot, new at every start of the system (a process's start time counts
// from the boot); "unknown" where the system does not tell it.
inline std::string BootId() {
    std::string id = ReadWhole("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id.empty() || id.find_first_of(" \n") != std::string::npos ? "unknown" : id;
}

// What /proc/PID/stat tells of one process (man 5 proc).
struct Stat {
    long pid = 0;
    char state = 0; // 'Z' for a zombie, 'X' (or 'x') for one being taken away
    long ppid = 0;
    long pgrp = 0;
    unsigned long long start = 0; // field 22: tells it from a later process with the same id
    std::string command;          // the name the system keeps, as in /proc/PID/comm

    // Neither ended nor ending: a zombie has ended, though its parent has not collected it yet.
    bool Live() const { return state != 'Z' && state != 'X' && state != 'x'; }
};

// The stat of process `pid`; false when there is no such process (or it went while read).
inline bool ReadStat(long pid, Stat& stat) {
    const std::string line = ReadWhole(FolderOf(pid) + "/stat");
    // The command name is in parentheses and may itself hold spaces, parentheses or line ends.
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    Stat read;
    read.pid = pid;
    read.command = line.substr(open + 1, close - open - 1);
    const char* cursor = line.c_str() + close + 1;
    while (*cursor == ' ')
        ++cursor;
    if (!*cursor)
        return false;
    read.state = *cursor++;
    char* end = nullptr;
    read.ppid = std::strtol(cursor, &end, 10);
    if (end == cursor)
        return false;
    cursor = end;
    read.pgrp = std::strtol(cursor, &end, 10);
    if (end == cursor)
        return false;
    cursor = end;
    // Fields 6..21, then the start time.
    for (int field = 6; field < 22; ++field) {
        while (*cursor == ' ')
            ++cursor;
        if (!*cursor)
            return false;
        while (*cursor && *cursor != ' ')
            ++cursor;
    }
    read.start = std::strtoull(cursor, &end, 10);
    if (end == cursor)
        return false;
    stat = read;
    return true;
}

// Calls `visit(pid)` for every process id in the table now, in the table's order (rising ids),
// until it returns false.
template <typename Visit> void ForEachPid(Visit visit) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    while (const dirent* item = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && !visit(pid))
            break;
    }
    ::closedir(proc);
}

// Calls `visit(stat)` for every process in the table whose stat can be read, until it returns
// false.
template <typename Visit> void ForEachProcess(Visit visit) {
    ForEachPid([&visit](long pid) {
        Stat stat;
        return !ReadStat(pid, stat) || visit(stat);
    });
}

} // namespace proc_table

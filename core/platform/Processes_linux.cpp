#include "core/platform/Processes.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace platform {
namespace {

// Fields of /proc/PID/stat after the command name: state, ppid, pgrp, ... (man 5 proc).
bool ReadEntry(long pid, ProcessEntry& entry) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    // The command name is in parentheses and may itself hold spaces or parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(line.substr(close + 1));
    entry.pid = pid;
    rest >> entry.state >> entry.ppid >> entry.pgrp;
    // Field 22, the start time, tells a process from a later one with the same id.
    std::string skip;
    for (int field = 6; field < 22 && rest; ++field)
        rest >> skip;
    rest >> entry.start;
    return static_cast<bool>(rest);
}

bool ReadStat(long pid, char& state, long& pgrp) {
    ProcessEntry entry;
    if (!ReadEntry(pid, entry))
        return false;
    state = entry.state;
    pgrp = entry.pgrp;
    return true;
}

bool OpenForWriting(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
    std::string key;
    while (in >> key) {
        if (key == "flags:") {
            std::string octal;
            in >> octal;
            const long flags = std::strtol(octal.c_str(), nullptr, 8);
            return (flags & 3) == 1 || (flags & 3) == 2; // O_WRONLY or O_RDWR
        }
        std::string skip;
        std::getline(in, skip);
    }
    return false;
}

} // namespace

bool ProcessIsAlive(long pid) {
    if (pid <= 0)
        return false;
    char state = 0;
    long pgrp = 0;
    if (!ReadStat(pid, state, pgrp))
        return false;
    return state != 'Z' && state != 'X' && state != 'x';
}

namespace {
// Calls `visit` with the pid of every live process of group `pgid` until it returns true.
bool AnyOfGroup(long pgid, const std::function<bool(long)>& visit) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(proc);
        if (!entry)
            break;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char state = 0;
        long pgrp = 0;
        if (!ReadStat(pid, state, pgrp) || pgrp != pgid || state == 'Z' || state == 'X')
            continue;
        found = visit(pid);
    }
    ::closedir(proc);
    return found;
}
} // namespace

bool GroupIsAlive(long pgid) {
    return pgid > 0 && AnyOfGroup(pgid, [](long) { return true; });
}

namespace {
bool HoldsTarget(long pid, const struct stat& target) {
    const std::string base = "/proc/" + std::to_string(pid);
    DIR* fds = ::opendir((base + "/fd").c_str());
    if (!fds)
        return false;
    bool held = false;
    while (const dirent* fd = ::readdir(fds)) {
        if (fd->d_name[0] == '.')
            continue;
        struct stat opened {};
        if (::stat((base + "/fd/" + fd->d_name).c_str(), &opened) != 0)
            continue;
        if (opened.st_dev == target.st_dev && opened.st_ino == target.st_ino &&
            OpenForWriting(base + "/fdinfo/" + fd->d_name)) {
            held = true;
            break;
        }
    }
    ::closedir(fds);
    return held;
}
} // namespace

bool ProcessHoldsFileForWriting(long pid, const wxString& path) {
    struct stat target {};
    return pid > 0 && ::stat(path.fn_str(), &target) == 0 && HoldsTarget(pid, target);
}

bool GroupHoldsFileForWriting(long pgid, const wxString& path) {
    struct stat target {};
    if (pgid <= 0 || ::stat(path.fn_str(), &target) != 0)
        return false;
    return AnyOfGroup(pgid, [&target](long pid) { return HoldsTarget(pid, target); });
}

int NiceOfProcess(long pid) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    return errno == 0 ? nice : 0;
}

wxString FindInPath(const wxString& program) {
    wxString path;
    if (!wxGetEnv("PATH", &path))
        return wxString();
    wxStringTokenizer folders(path, ":", wxTOKEN_STRTOK);
    while (folders.HasMoreTokens()) {
        const wxString candidate = folders.GetNextToken() + "/" + program;
        if (::access(candidate.fn_str(), X_OK) == 0 && !wxDirExists(candidate))
            return candidate;
    }
    return wxString();
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> entries;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return entries;
    while (const dirent* item = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        ProcessEntry entry;
        if (pid > 0 && *end == '\0' && ReadEntry(pid, entry))
            entries.push_back(entry);
    }
    ::closedir(proc);
    return entries;
}

namespace {
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}
} // namespace

std::string ProcessName(long pid) {
    std::string name = ReadAll("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

long FindGameProcess(const wxString& installFolder, const wxString& prefix) {
    const std::string folder = RealPath(std::string(installFolder.fn_str()));
    const std::string wantedPrefix =
        prefix.empty() ? std::string() : RealPath(std::string(prefix.fn_str()));
    if (folder.empty())
        return 0;
    for (const ProcessEntry& entry : ListProcesses()) {
        if (entry.state == 'Z' || entry.state == 'X' || entry.state == 'x')
            continue;
        const std::string base = "/proc/" + std::to_string(entry.pid);
        const std::string name = ProcessName(entry.pid);
        if (name != "gta_sa.exe" && name != "gta-sa.exe")
            continue;
        if (RealPath(base + "/cwd") == folder)
            return entry.pid;
        if (wantedPrefix.empty())
            continue;
        // The environment: NUL-separated NAME=value entries.
        const std::string environment = ReadAll(base + "/environ");
        size_t start = 0;
        while (start < environment.size()) {
            size_t end = environment.find('\0', start);
            if (end == std::string::npos)
                end = environment.size();
            const std::string item = environment.substr(start, end - start);
            if (item.rfind("WINEPREFIX=", 0) == 0 && RealPath(item.substr(11)) == wantedPrefix)
                return entry.pid;
            start = end + 1;
        }
    }
    return 0;
}

void ConfirmPriority(long, int) {}

void RemindOfEndedChildren() {
    ::raise(SIGCHLD);
}

void AdoptOrphans() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

bool HasEnded(const ProcessEntry& entry, long leader) {
    if (entry.state != 'Z' && entry.state != 'X' && entry.state != 'x')
        return false;
    // An orphan of the game that came to us and ended: ours to reap. The game's own process is
    // the toolkit's.
    if (entry.pid != leader && entry.ppid == static_cast<long>(::getpid()))
        ::waitpid(static_cast<pid_t>(entry.pid), nullptr, WNOHANG);
    return true;
}

bool ProcessProbe::Kill(long pid) {
    bool reached = KillGroupAndLeader(pid);
    for (const ProcessEntry& entry : Follow(pid)) {
        // A process that made a group of its own takes its group with it.
        if (entry.pgrp == entry.pid)
            reached = ::kill(static_cast<pid_t>(-entry.pid), SIGKILL) == 0 || reached;
        reached = ::kill(static_cast<pid_t>(entry.pid), SIGKILL) == 0 || reached;
    }
    return reached;
}

bool ProcessProbe::HoldsForWriting(long pid, const wxString& path) const {
    if (GroupHoldsFileForWriting(pid, path))
        return true;
    for (const ProcessEntry& entry : Follow(pid)) {
        if (entry.pgrp != pid && ProcessHoldsFileForWriting(entry.pid, path))
            return true;
    }
    return false;
}

bool KillGroupAndLeader(long pid) {
    if (pid <= 0)
        return false;
    const bool group = ::kill(static_cast<pid_t>(-pid), SIGKILL) == 0;
    const bool leader = ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    return group || leader;
}

} // namespace platform

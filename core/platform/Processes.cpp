#include "core/platform/Processes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace platform {
namespace {

// Fields of /proc/PID/stat after the command name: state, ppid, pgrp, ... (man 5 proc).
bool ReadStat(long pid, char& state, long& pgrp) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    // The command name is in parentheses and may itself hold spaces or parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(line.substr(close + 1));
    long ppid = 0;
    rest >> state >> ppid >> pgrp;
    return static_cast<bool>(rest);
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

bool GroupHoldsFileForWriting(long pgid, const wxString& path) {
    struct stat target {};
    if (pgid <= 0 || ::stat(path.fn_str(), &target) != 0)
        return false;
    return AnyOfGroup(pgid, [&target](long pid) {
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
    });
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

bool KillGroupAndLeader(long pid) {
    if (pid <= 0)
        return false;
    const bool group = ::kill(static_cast<pid_t>(-pid), SIGKILL) == 0;
    const bool leader = ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    return group || leader;
}

} // namespace platform

#include "tests/TestProcesses.h"

#include "core/platform/ProcTable_linux.h"

#include <gio/gio.h>
#include <glib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_processes {
namespace {

using ProcInfo = proc_table::Stat;

// Every process below this one, zombies included.
std::map<long, ProcInfo> Descendants() {
    std::map<long, ProcInfo> all;
    proc_table::ForEachProcess([&all](const ProcInfo& info) {
        all[info.pid] = info;
        return true;
    });
    std::map<long, ProcInfo> below;
    const long self = ::getpid();
    for (const auto& [pid, info] : all) {
        // Walk up the parent links; a loop cannot be longer than the table.
        long up = info.ppid;
        for (size_t steps = 0; up > 1 && steps < all.size(); ++steps) {
            if (up == self) {
                below[pid] = info;
                break;
            }
            const auto parent = all.find(up);
            if (parent == all.end())
                break;
            up = parent->second.ppid;
        }
    }
    return below;
}

// Zombies (Z) and dead entries (X) run no more code, so they are not counted as live.
std::vector<std::string> Live(const std::map<long, ProcInfo>& processes) {
    std::vector<std::string> live;
    for (const auto& [pid, info] : processes) {
        if (info.state != 'Z' && info.state != 'X')
            live.push_back(std::to_string(pid) + " " + info.command);
    }
    return live;
}

} // namespace

std::vector<long> ZombieDescendants() {
    std::vector<long> zombies;
    for (const auto& [pid, info] : Descendants()) {
        if (info.state == 'Z')
            zombies.push_back(pid);
    }
    return zombies;
}

void KillDescendants() {
    for (const auto& [pid, info] : Descendants()) {
        if (info.state == 'Z' || info.state == 'X')
            continue;
        // A group leader's whole group is killed, which also reaches members started since the
        // snapshot. A child that still shares the test program's group is not its leader, so that
        // group is not signalled.
        if (info.pgrp == pid)
            ::kill(static_cast<pid_t>(-pid), SIGKILL);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

bool KillGroupAndLeader(long pid) {
    if (pid <= 0)
        return false;
    const bool group = ::kill(static_cast<pid_t>(-pid), SIGKILL) == 0;
    const bool leader = ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    return group || leader;
}

int NiceOfProcess(long pid) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    return errno == 0 ? nice : 0;
}

namespace {
std::string& RuntimeFolder() {
    static std::string folder;
    return folder;
}

void RemoveRuntimeFolder() {
    const std::string& folder = RuntimeFolder();
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.' || (entry->d_name[1] != '\0' && entry->d_name[1] != '.'))
                ::unlink((folder + "/" + entry->d_name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

std::string& RunHomeFolder() {
    static std::string folder;
    return folder;
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
    ::remove(path);
    return 0;
}

// With everything in it; links are removed, never followed.
void RemoveRunHome() {
    ::nftw(RunHomeFolder().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Give GIO a home, data and configuration folder of this run's own before anything reads them.
// Without one the tests' trash would be the user's, and the program the tests open a folder with
// the user's file manager: the run stops instead.
void PinDesktopHome() {
    char name[] = "/tmp/brimvale-home-XXXXXX";
    if (!::mkdtemp(name)) {
        std::perror("No home folder of the run's own for the desktop's trash");
        std::exit(2);
    }
    RunHomeFolder() = name;
    std::atexit(RemoveRunHome);
    const std::string data = RunHomeFolder() + "/.local/share";
    const std::string config = RunHomeFolder() + "/.config";
    const char* variables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    std::string before[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(variables[i]);
        had[i] = value != nullptr;
        before[i] = value ? value : "";
    }
    ::setenv("HOME", RunHomeFolder().c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string home = g_get_home_dir();
    const std::string dataHome = g_get_user_data_dir();
    const std::string configHome = g_get_user_config_dir();
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            ::setenv(variables[i], before[i].c_str(), 1);
        else
            ::unsetenv(variables[i]);
    }
    if (home != RunHomeFolder() || dataHome != data || configHome != config) {
        std::fprintf(stderr,
                     "GIO read its home (%s), data folder (%s) and configuration folder (%s) "
                     "before the tests could give it the run's own: the trash and the default "
                     "applications would be the user's\n",
                     home.c_str(), dataHome.c_str(), configHome.c_str());
        std::exit(2);
    }
}
} // namespace

wxString RunTrashFolder() {
    return wxString::FromUTF8(RunHomeFolder() + "/.local/share/Trash");
}

wxString RunDataFolder() {
    return wxString::FromUTF8(RunHomeFolder() + "/.local/share");
}

wxString RunConfigFolder() {
    return wxString::FromUTF8(RunHomeFolder() + "/.config");
}

std::string DesktopFolderOpener() {
    GAppInfo* opener = g_app_info_get_default_for_type("inode/directory", FALSE);
    if (!opener)
        return std::string();
    const char* id = g_app_info_get_id(opener);
    const std::string named = id ? id : "";
    g_object_unref(opener);
    return named;
}

void KeepDesktopServicesOut() {
    // Only a bus that was given is ever used: an address that leads nowhere is never replaced
    // by one started on demand.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brimvale-tests-no-bus", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    // A runtime folder of this run's own: what the program keeps there for the session (the
    // record a game's holder leaves for a later Brimvale) never meets the player's, and a
    // player's game is never taken back by a test.
    char name[] = "/tmp/brimvale-runtime-XXXXXX";
    if (::mkdtemp(name)) {
        RuntimeFolder() = name;
        ::setenv("XDG_RUNTIME_DIR", name, 1);
        std::atexit(RemoveRuntimeFolder);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    PinDesktopHome();
    // One Brimvale per user is kept by a name in the abstract socket space, which is the
    // machine's: a window a test opens as root would meet every other run's (and the player's)
    // and stop at "Another instance is running". As root, the test program and what it starts
    // get a network space of their own, where the name is theirs alone. (Only with a local
    // display, which needs no network; an ordinary user's runs have the user's own names.)
    const char* display = std::getenv("DISPLAY");
    if (::geteuid() == 0 && (!display || display[0] == ':'))
        ::unshare(CLONE_NEWNET);
}

void BecomeSubreaper() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::vector<std::string> LiveDescendants() {
    return Live(Descendants());
}

std::vector<std::string> EndDescendants(int graceMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    // Killing is repeated each round because a process may start another between the snapshot and
    // the signal. Even a grace time of 0 gets one full round.
    for (;;) {
        KillDescendants();
        const std::map<long, ProcInfo> processes = Descendants();
        // Reap the zombies among our own children: nothing else will once their test is over.
        for (const auto& [pid, info] : processes) {
            // Only direct children can be waited for. WNOHANG keeps the call from blocking on one
            // that has not died yet.
            if (info.ppid == ::getpid())
                ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
        }
        // A new snapshot, because the one above may still show processes that have died since.
        std::vector<std::string> live = Live(Descendants());
        if (live.empty() || std::chrono::steady_clock::now() >= end)
            return live;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace testing_processes

// The test program and everything it starts share one job object: the job lists them all (an
// orphan too, and a child started by a child) and takes them all with it when the program ends.
#include "tests/TestProcesses.h"

#include "core/platform/ProcessProbe.h"

#include <wx/utils.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace testing_processes {
namespace {

HANDLE& Job() {
    static HANDLE job = nullptr;
    return job;
}

// The ids of every process of the job but this one.
std::vector<DWORD> Members() {
    std::vector<DWORD> members;
    if (!Job())
        return members;
    std::vector<char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 4096 * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    if (!::QueryInformationJobObject(Job(), JobObjectBasicProcessIdList, list,
                                     static_cast<DWORD>(buffer.size()), nullptr))
        return members;
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
        const DWORD pid = static_cast<DWORD>(list->ProcessIdList[i]);
        if (pid != ::GetCurrentProcessId() && platform::ProcessIsAlive(pid))
            members.push_back(pid);
    }
    return members;
}

} // namespace

// An ended process leaves nothing behind to reap here.
std::vector<long> ZombieDescendants() {
    return {};
}

// Windows programs start no desktop services of their own.
void KeepDesktopServicesOut() {}

namespace {
wxString Environment(const wxString& name) {
    wxString value;
    return wxGetEnv(name, &value) ? value : wxString();
}

// The Windows name Wine gives the Unix path `path` (kernel32, Wine only); empty elsewhere.
wxString DosName(const wxString& path) {
    using DosFileName = wchar_t*(CDECL*)(const char*);
    const auto dosName = reinterpret_cast<DosFileName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    wchar_t* name = dosName ? dosName(path.utf8_str()) : nullptr;
    if (!name)
        return wxString();
    const wxString text(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

// The folder holding `path` (a Unix path), without its last name.
wxString UnixParent(const wxString& path) {
    return path.BeforeLast('/');
}
} // namespace

wxString RunTrashFolder() {
    // Wine's shell takes $XDG_DATA_HOME/Trash, else the Unix home's .local/share/Trash (the home
    // reaches the program as \??\Z:\... in WINEHOMEDIR).
    const wxString prefix = Environment("WINEPREFIX");
    wxString home = Environment("WINEHOMEDIR");
    if (prefix.empty() || !home.StartsWith("\\??\\"))
        return wxString();
    home = home.Mid(4);
    const wxString dataHome = Environment("XDG_DATA_HOME");
    const wxString trash =
        dataHome.StartsWith("/") ? DosName(dataHome + "/Trash") : home + "\\.local\\share\\Trash";
    // A prefix and home of the run's own (in-own-prefix.sh) lie side by side in one folder made
    // for the run; the trash must lie in that folder too, or it is the user's.
    const wxString run = DosName(UnixParent(prefix));
    if (run.empty() || !home.Lower().StartsWith(run.Lower() + "\\") ||
        !trash.Lower().StartsWith(run.Lower() + "\\"))
        return wxString();
    return trash;
}

void BecomeSubreaper() {
    if (Job())
        return;
    Job() = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // Without the job no leftover could be found: the run stops here rather than pass blind.
    if (!Job() ||
        !::SetInformationJobObject(Job(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits) ||
        !::AssignProcessToJobObject(Job(), ::GetCurrentProcess())) {
        std::fprintf(stderr, "No job object for the test's processes (error %lu)\n",
                     ::GetLastError());
        std::exit(2);
    }
}

std::vector<std::string> LiveDescendants() {
    std::vector<std::string> live;
    for (const DWORD pid : Members())
        live.push_back(std::to_string(pid) + " " + platform::ProcessName(pid));
    return live;
}

void KillDescendants() {
    for (const DWORD pid : Members()) {
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        if (process) {
            ::TerminateProcess(process, 1);
            ::CloseHandle(process);
        }
    }
}

bool KillGroupAndLeader(long pid) {
    // No process groups here: the process alone, with the exit code a killed game reports.
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return false;
    const bool ended = ::TerminateProcess(process, static_cast<UINT>(-1)) != 0;
    ::CloseHandle(process);
    return ended;
}

std::vector<std::string> EndDescendants(int graceMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    for (;;) {
        KillDescendants();
        std::vector<std::string> live = LiveDescendants();
        if (live.empty() || std::chrono::steady_clock::now() >= end)
            return live;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace testing_processes

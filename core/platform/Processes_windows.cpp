#include "core/platform/Processes.h"
#include "core/platform/WindowsHandle.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <windows.h>

#include <tlhelp32.h>

namespace platform {
namespace {

using Handle = WindowsHandle;

// The exit code a killed game reports.
const UINT KilledExitCode = static_cast<UINT>(-1);

unsigned long long CreationTime(DWORD pid) {
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process.ok() || !::GetProcessTimes(process.get(), &created, &exited, &kernel, &user))
        return 0;
    return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Calls `visit` for every process in the system's list until it returns false.
template <typename Visit> void ForEachProcess(Visit visit) {
    Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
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

bool Terminate(long pid) {
    Handle process(::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid)));
    return process.ok() && ::TerminateProcess(process.get(), KilledExitCode);
}

wxString ImageFolder(DWORD pid) {
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process.ok())
        return wxString();
    wchar_t path[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    if (!::QueryFullProcessImageNameW(process.get(), 0, path, &size))
        return wxString();
    return wxFileName(wxString(path, size)).GetPath();
}

} // namespace

bool ProcessIsAlive(long pid) {
    if (pid <= 0)
        return false;
    Handle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    DWORD code = 0;
    return process.ok() && ::GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

bool GroupIsAlive(long pgid) {
    // No process groups here: the game's group is its process.
    return ProcessIsAlive(pgid);
}

bool ProcessHoldsFileForWriting(long, const wxString& path) {
    // Whoever holds a file open for writing keeps others from opening it for writing while
    // sharing every access: that open fails with a sharing violation. A read-only file is
    // refused for another reason and is not being written.
    HANDLE file = ::CreateFileW(path.wc_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

bool GroupHoldsFileForWriting(long pgid, const wxString& path) {
    return ProcessHoldsFileForWriting(pgid, path);
}

int NiceOfProcess(long) {
    return 0;
}

wxString FindInPath(const wxString& program) {
    wxString path;
    if (!wxGetEnv("PATH", &path))
        return wxString();
    wxStringTokenizer folders(path, ";", wxTOKEN_STRTOK);
    while (folders.HasMoreTokens()) {
        const wxString candidate = folders.GetNextToken() + "\\" + program;
        if (wxFileExists(candidate))
            return candidate;
    }
    return wxString();
}

bool KillGroupAndLeader(long pid) {
    return pid > 0 && Terminate(pid);
}

std::string ProcessName(long pid) {
    std::string name;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (static_cast<long>(entry.th32ProcessID) != pid)
            return true;
        name = wxString(entry.szExeFile).ToStdString(wxConvUTF8);
        return false;
    });
    return name;
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> entries;
    ForEachProcess([&](const PROCESSENTRY32W& item) {
        ProcessEntry entry;
        entry.pid = static_cast<long>(item.th32ProcessID);
        entry.ppid = static_cast<long>(item.th32ParentProcessID);
        entry.start = CreationTime(item.th32ProcessID);
        entry.state = 'R';
        if (entry.pid > 0)
            entries.push_back(entry);
        return true;
    });
    return entries;
}

long FindGameProcess(const wxString& installFolder, const wxString&) {
    const wxString folder = wxFileName::DirName(installFolder).GetPath();
    long found = 0;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        const wxString name(entry.szExeFile);
        if (name.CmpNoCase("gta_sa.exe") != 0 && name.CmpNoCase("gta-sa.exe") != 0)
            return true;
        if (ImageFolder(entry.th32ProcessID).CmpNoCase(folder) != 0)
            return true;
        found = static_cast<long>(entry.th32ProcessID);
        return false;
    });
    return found;
}

void ConfirmPriority(long pid, int toolkitPriority) {
    // The toolkit's own mapping of its 0..100 scale to the classes.
    DWORD priorityClass = REALTIME_PRIORITY_CLASS;
    if (toolkitPriority <= 20)
        priorityClass = IDLE_PRIORITY_CLASS;
    else if (toolkitPriority <= 40)
        priorityClass = BELOW_NORMAL_PRIORITY_CLASS;
    else if (toolkitPriority <= 60)
        priorityClass = NORMAL_PRIORITY_CLASS;
    else if (toolkitPriority <= 80)
        priorityClass = ABOVE_NORMAL_PRIORITY_CLASS;
    else if (toolkitPriority <= 99)
        priorityClass = HIGH_PRIORITY_CLASS;
    Handle process(::OpenProcess(PROCESS_SET_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 static_cast<DWORD>(pid)));
    if (process.ok() && ::GetPriorityClass(process.get()) != priorityClass)
        ::SetPriorityClass(process.get(), priorityClass);
}

void RemindOfEndedChildren() {
    // The toolkit waits on each child's handle: no end goes unseen.
}

void AdoptOrphans() {
    // Processes are found by their parent ids and start times here, whoever their parent is now.
}

bool HasEnded(const ProcessEntry& entry, long) {
    // A process id the system has given to a later process is not the game's: its start time
    // tells, and one whose time cannot be read is taken for gone.
    return entry.start == 0 || !ProcessIsAlive(entry.pid);
}

bool ProcessProbe::Kill(long pid) {
    // All of the game is listed before any of it ends: a process that has ended no longer
    // shows, and its children could no longer be found through it.
    bool reached = false;
    for (const ProcessEntry& entry : Follow(pid))
        reached = Terminate(entry.pid) || reached;
    return reached;
}

bool ProcessProbe::HoldsForWriting(long pid, const wxString& path) const {
    return ProcessHoldsFileForWriting(pid, path);
}

} // namespace platform

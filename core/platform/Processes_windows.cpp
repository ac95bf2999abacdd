#include "core/platform/Processes.h"
#include "core/platform/WindowsHandle.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <memory>

namespace platform {
namespace {

using Handle = WindowsHandle;

// The exit code a killed game reports.
const UINT KilledExitCode = static_cast<UINT>(-1);

// When the process behind `process` was created; 0 when that cannot be read.
unsigned long long CreationTimeOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

unsigned long long CreationTime(DWORD pid) {
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return process.ok() ? CreationTimeOf(process.get()) : 0;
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

// Ends the process `pid` only if it is still the one created at `start`: the handle is opened
// first and its creation time read through it, so the id cannot go to another process between
// the check and the end. `start` 0: whatever has the id now (a process just found by its id).
bool Terminate(long pid, unsigned long long start) {
    Handle process(::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 static_cast<DWORD>(pid)));
    if (!process.ok())
        return false;
    if (start != 0 && CreationTimeOf(process.get()) != start) {
        ::SetLastError(ERROR_INVALID_PARAMETER); // the id names another process now
        return false;
    }
    return ::TerminateProcess(process.get(), KilledExitCode) != 0;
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
} // namespace

// A handle of the process: while it is open the system gives its id to no other process.
class ProcessInHand {
public:
    explicit ProcessInHand(HANDLE process) : process_(process) {}
    HANDLE get() const { return process_.get(); }
    bool ok() const { return process_.ok(); }

private:
    WindowsHandle process_;
};

namespace {
// The program file of process `pid`, read through the handle that holds it, so that it is of
// that process. False when it cannot be opened.
bool Describe(DWORD pid, RunningProgram& program) {
    auto inHand = std::make_shared<ProcessInHand>(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    if (!inHand->ok())
        return false;
    program.pid = static_cast<long>(pid);
    wchar_t path[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    if (::QueryFullProcessImageNameW(inHand->get(), 0, path, &size))
        program.executable = wxString(path, size);
    program.inHand = std::move(inHand);
    return true;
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
    return pid > 0 && Terminate(pid, 0);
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

// Listing the system's processes costs little here: every look is a whole one.
struct ProgramLookout::Seen {};

ProgramLookout::ProgramLookout(std::vector<wxString> names)
    : names_(std::move(names)), seen_(std::make_unique<Seen>()) {}
ProgramLookout::~ProgramLookout() = default;

std::vector<RunningProgram> ProgramLookout::Look() {
    std::vector<RunningProgram> found;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        const wxString name(entry.szExeFile);
        for (const wxString& wanted : names_) {
            if (name.CmpNoCase(wanted) != 0)
                continue;
            RunningProgram program;
            if (Describe(entry.th32ProcessID, program))
                found.push_back(program);
        }
        return true;
    });
    return found;
}

wxString ResolvedPath(const wxString& path) {
    wxFileName name(path);
    if (!name.Exists())
        return wxString();
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG);
    return name.GetFullPath();
}

// Windows has no signals a started program inherits.
void StartChildrenWithDefaultSignals() {}

// Windows has no end request a started program could take too early.
struct HoldEndRequests::Before {};
HoldEndRequests::HoldEndRequests() = default;
HoldEndRequests::~HoldEndRequests() = default;

std::vector<wxString> ContainedCommand(const std::vector<wxString>& argv, const WineOfTheGame&,
                                       bool& contained) {
    // The game's processes are followed by their parent ids and start times here.
    contained = false;
    return argv;
}

void ConfirmPriority(long pid, int toolkitPriority) {
    const DWORD priorityClass = PriorityClassFor(toolkitPriority);
    Handle process(::OpenProcess(PROCESS_SET_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 static_cast<DWORD>(pid)));
    if (process.ok() && ::GetPriorityClass(process.get()) != priorityClass)
        ::SetPriorityClass(process.get(), priorityClass);
}

void RemindOfEndedChildren() {
    // The toolkit waits on each child's handle: no end goes unseen.
}

namespace {
bool HasEnded(const ProcessEntry& entry) {
    // A process id the system has given to a later process is not the game's: its start time
    // tells, and one whose time cannot be read is taken for gone.
    return entry.start == 0 || !ProcessIsAlive(entry.pid);
}
} // namespace

namespace {
// One argument as the C runtime's parser reads it back whole: quoted when it holds a blank or a
// quote, backslashes doubled before a quote and at the end.
std::wstring Quoted(const wxString& argument) {
    const std::wstring text = argument.ToStdWstring();
    if (!text.empty() && text.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return text;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// This program's environment with `changes` put in (names without regard to case), as the
// block CreateProcessW takes.
std::wstring EnvironmentBlock(const std::map<wxString, wxString>& changes) {
    std::map<wxString, wxString> variables;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
            const wxString text(entry);
            // Entries such as "=C:=C:\x" keep the drives' folders: their names start with '='.
            const int equals =
                text.Find('=', false) == 0 ? text.Mid(1).Find('=') + 1 : text.Find('=');
            if (equals > 0)
                variables[text.Left(equals)] = text.Mid(equals + 1);
        }
        ::FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : changes) {
        for (auto it = variables.begin(); it != variables.end();) {
            if (it->first.CmpNoCase(name) == 0)
                it = variables.erase(it);
            else
                ++it;
        }
        variables[name] = value;
    }
    std::wstring block;
    for (const auto& [name, value] : variables)
        block += (name + "=" + value).ToStdWstring() + L'\0';
    return block + L'\0';
}

} // namespace

namespace {
// The name of the job a game of this user's runs in, in this session.
wxString GameJobName() {
    wxString user = wxGetUserId();
    user.Replace("\\", "_");
    return "BrimvaleGame_" + user;
}
} // namespace

struct ProcessProbe::State {
    // The live processes of each game followed through the process list, as last seen.
    std::map<long, std::vector<ProcessEntry>> known;
    // The games started here: each in a job of its own (every process it starts joins the
    // job), and its own process's handle for its exit code. A game the system would not put in
    // a job of ours is followed through the process list instead (no job).
    struct Owned {
        std::unique_ptr<WindowsHandle> job;
        std::unique_ptr<WindowsHandle> process;
    };
    std::map<long, Owned> owned;

    std::vector<ProcessEntry> Follow(long pid) {
        if (pid <= 0)
            return {};
        std::vector<ProcessEntry>& seen = known[pid];
        std::vector<ProcessEntry> live;
        for (const ProcessEntry& entry : FollowTree(pid, seen, ListProcesses())) {
            if (!HasEnded(entry))
                live.push_back(entry);
        }
        if (live.empty())
            known.erase(pid);
        else
            seen = live;
        return live;
    }
    HANDLE JobOf(long pid) const {
        const auto found = owned.find(pid);
        return found != owned.end() && found->second.job ? found->second.job->get() : nullptr;
    }
};

ProcessProbe::ProcessProbe() : state_(std::make_unique<State>()) {}
ProcessProbe::~ProcessProbe() = default;

long ProcessProbe::StartOwned(const OwnedStart& start) {
    if (start.argv.empty())
        return -1;
    std::wstring command;
    for (const wxString& argument : start.argv)
        command += (command.empty() ? L"" : L" ") + Quoted(argument);
    std::wstring environment = EnvironmentBlock(start.environment);
    const std::wstring folder = start.workingFolder.ToStdWstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    // Suspended: it runs only once it is in its job, so nothing it starts escapes the job.
    if (!::CreateProcessW(
            nullptr, &command[0], nullptr, nullptr, FALSE,
            CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | PriorityClassFor(start.toolkitPriority),
            &environment[0], folder.empty() ? nullptr : folder.c_str(), &startup, &created))
        return -1;
    const long pid = static_cast<long>(created.dwProcessId);
    State::Owned game;
    game.process = std::make_unique<WindowsHandle>(created.hProcess);
    // The job has this user's name in the session, so that a later Brimvale finds the game
    // should this one end first. One of that name with processes in it holds an earlier
    // Brimvale's game: this game gets a job without a name. (An empty one, that something
    // still has open, is as good as new.)
    auto job = std::make_unique<WindowsHandle>(::CreateJobObjectW(nullptr, GameJobName().wc_str()));
    if (job->ok() && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION counts{};
        if (!::QueryInformationJobObject(job->get(), JobObjectBasicAccountingInformation, &counts,
                                         sizeof counts, nullptr) ||
            counts.ActiveProcesses > 0)
            job = std::make_unique<WindowsHandle>(::CreateJobObjectW(nullptr, nullptr));
    }
    if (job->ok() && ::AssignProcessToJobObject(job->get(), created.hProcess))
        game.job = std::move(job);
    // A game left suspended would count as running while it never runs: it is ended, and the
    // start is a failure.
    const bool resumed = ::ResumeThread(created.hThread) != static_cast<DWORD>(-1);
    ::CloseHandle(created.hThread);
    if (!resumed) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(created.hProcess, KilledExitCode);
        ::SetLastError(error);
        return -1;
    }
    ConfirmPriority(pid, start.toolkitPriority);
    if (!game.job)
        state_->Follow(pid); // followed through the process list from its first moment
    state_->owned[pid] = std::move(game);
    return pid;
}

long ProcessProbe::TakeBack(const WineOfTheGame&) {
    // The job of a game an earlier Brimvale started lives as long as a process of the game
    // does. Taken back: its oldest process stands for the game (the game's own while it runs).
    auto job = std::make_unique<WindowsHandle>(
        ::OpenJobObjectW(JOB_OBJECT_QUERY | JOB_OBJECT_TERMINATE, FALSE, GameJobName().wc_str()));
    if (!job->ok())
        return 0;
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[255];
    } ids{};
    ids.list.NumberOfAssignedProcesses = 256;
    if (!::QueryInformationJobObject(job->get(), JobObjectBasicProcessIdList, &ids, sizeof ids,
                                     nullptr))
        return 0;
    long oldest = 0;
    unsigned long long oldestStart = 0;
    std::unique_ptr<WindowsHandle> oldestProcess;
    const ULONG count = std::min<ULONG>(ids.list.NumberOfProcessIdsInList, 256);
    for (ULONG i = 0; i < count; ++i) {
        const DWORD pid = static_cast<DWORD>(ids.list.ProcessIdList[i]);
        auto process = std::make_unique<WindowsHandle>(
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
        const unsigned long long start = process->ok() ? CreationTimeOf(process->get()) : 0;
        if (start != 0 && (oldest == 0 || start < oldestStart)) {
            oldest = static_cast<long>(pid);
            oldestStart = start;
            oldestProcess = std::move(process);
        }
    }
    if (oldest == 0 || state_->owned.count(oldest))
        return 0;
    State::Owned game;
    game.job = std::move(job);
    game.process = std::move(oldestProcess);
    state_->owned[oldest] = std::move(game);
    return oldest;
}

int ProcessProbe::OwnedExitCode(long pid) const {
    const auto found = state_->owned.find(pid);
    DWORD code = 0;
    if (found == state_->owned.end() ||
        !::GetExitCodeProcess(found->second.process->get(), &code) || code == STILL_ACTIVE)
        return 0;
    return static_cast<int>(code);
}

void ProcessProbe::Release(long pid) {
    // Its job and process handles go; what the system kept for the ended game goes with them.
    state_->owned.erase(pid);
    state_->known.erase(pid);
}

bool ProcessProbe::Hold(long pid, Holding, const std::shared_ptr<ProcessInHand>& found,
                        const WineOfTheGame&) {
    if (state_->JobOf(pid))
        return true;
    if (found) {
        // The handle taken when it was found: its process has kept the id, and is the game's
        // own only while it has not ended; its creation time tells it in the lists from now on.
        DWORD code = 0;
        if (!::GetExitCodeProcess(found->get(), &code) || code != STILL_ACTIVE)
            return false;
        ProcessEntry own;
        own.pid = pid;
        own.start = CreationTimeOf(found->get());
        if (own.start == 0)
            return false;
        state_->known[pid] = {own};
    }
    // Its processes as they are now: the game's own start time, and a child it started at once,
    // are known from the first moment.
    state_->Follow(pid);
    return true;
}

void ProcessProbe::Refresh(long) {
    // A job keeps every process of the game, and the list is read at every look anyway.
}

bool ProcessProbe::IsRunning(long pid) const {
    if (HANDLE job = state_->JobOf(pid)) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION counts{};
        if (::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &counts,
                                        sizeof counts, nullptr))
            return counts.ActiveProcesses > 0;
    }
    return !state_->Follow(pid).empty();
}

bool ProcessProbe::Kill(long pid) {
    if (HANDLE job = state_->JobOf(pid))
        return ::TerminateJobObject(job, KilledExitCode) != 0;
    // All of the game is listed before any of it ends: a process that has ended no longer
    // shows, and its children could no longer be found through it.
    bool reached = false;
    for (const ProcessEntry& entry : state_->Follow(pid))
        reached = Terminate(entry.pid, entry.start) || reached;
    return reached;
}

bool ProcessProbe::HoldsForWriting(long pid, const wxString& path) const {
    return ProcessHoldsFileForWriting(pid, path);
}

} // namespace platform

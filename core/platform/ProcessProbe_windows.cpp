#include "core/platform/ProcessProbe.h"

#include "core/platform/HeldProcesses_windows.h"
#include "core/platform/OwnedGame.h"

#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>

namespace platform {

using held::CreationTimeOf;
using held::FollowTree;
using held::ForEachProcess;
using held::KilledExitCode;
using held::ListProcesses;
using held::PriorityClassFor;
using held::ProcessEntry;

namespace {

using Handle = WindowsHandle;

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

Result ProcessProbe::StartOwned(const OwnedStart& start, long& pid) {
    pid = 0;
    if (start.argv.empty())
        return Result::Failure(ERROR_INVALID_PARAMETER, wxSysErrorMsgStr(ERROR_INVALID_PARAMETER));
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
        return Result::LastSystemFailure();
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
        const Result failure = Result::LastSystemFailure();
        ::TerminateProcess(created.hProcess, KilledExitCode);
        return failure;
    }
    pid = static_cast<long>(created.dwProcessId);
    if (!game.job)
        state_->Follow(pid); // followed through the process list from its first moment
    state_->owned[pid] = std::move(game);
    return Result::Success();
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

Result ProcessProbe::Kill(long pid) {
    if (HANDLE job = state_->JobOf(pid)) {
        if (::TerminateJobObject(job, KilledExitCode))
            return Result::Success();
        return Result::LastSystemFailure();
    }
    // All of the game is listed before any of it ends: a process that has ended no longer
    // shows, and its children could no longer be found through it. Success once one end reached
    // a process; otherwise the first refusal, taken as it happened.
    bool reached = false;
    Result refusal = Result::Failure(ERROR_NOT_FOUND, wxSysErrorMsgStr(ERROR_NOT_FOUND));
    bool refused = false;
    for (const ProcessEntry& entry : state_->Follow(pid)) {
        if (Terminate(entry.pid, entry.start)) {
            reached = true;
        } else if (!refused) {
            refusal = Result::LastSystemFailure();
            refused = true;
        }
    }
    return reached ? Result::Success() : refusal;
}

bool ProcessProbe::HoldsForWriting(long pid, const wxString& path) const {
    return ProcessHoldsFileForWriting(pid, path);
}

} // namespace platform

#include "core/platform/ProgramLookout.h"

#include "core/platform/HeldProcesses_windows.h"

#include <memory>

namespace platform {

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

// Listing the system's processes costs little here: every look is a whole one.
struct ProgramLookout::Seen {};

ProgramLookout::ProgramLookout(std::vector<wxString> names)
    : names_(std::move(names)), seen_(std::make_unique<Seen>()) {}
ProgramLookout::~ProgramLookout() = default;

std::vector<RunningProgram> ProgramLookout::Look() {
    std::vector<RunningProgram> found;
    held::ForEachProcess([&](const PROCESSENTRY32W& entry) {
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

} // namespace platform

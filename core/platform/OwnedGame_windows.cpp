#include "core/platform/OwnedGame.h"

#include "core/platform/HeldProcesses_windows.h"

#include <wx/log.h>

namespace platform {

Result CanRun(const wxString& program) {
    const DWORD attributes = ::GetFileAttributesW(program.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Result::LastSystemFailure();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Result::Failure(ERROR_ACCESS_DENIED, wxSysErrorMsgStr(ERROR_ACCESS_DENIED));
    return Result::Success();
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

Result ConfirmPriority(long pid, int toolkitPriority) {
    const DWORD priorityClass = held::PriorityClassFor(toolkitPriority);
    WindowsHandle process(::OpenProcess(PROCESS_SET_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION,
                                        FALSE, static_cast<DWORD>(pid)));
    if (!process.ok())
        return Result::LastSystemFailure();
    if (::GetPriorityClass(process.get()) != priorityClass &&
        !::SetPriorityClass(process.get(), priorityClass))
        return Result::LastSystemFailure();
    return Result::Success();
}

void RemindOfEndedChildren() {
    // The toolkit waits on each child's handle: no end goes unseen.
}

} // namespace platform

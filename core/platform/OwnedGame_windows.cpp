#include "core/platform/OwnedGame.h"

#include "core/platform/HeldProcesses_windows.h"

namespace platform {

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

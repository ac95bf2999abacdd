#include "core/platform/WaitedGame.h"

#include <wx/log.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
// The one set of Wakeups there is: an event that the console's handler and Wake set.
HANDLE wakeEvent = nullptr;
std::atomic<bool> endAsked{false};

BOOL WINAPI OnConsoleEvent(DWORD) {
    endAsked = true;
    if (wakeEvent)
        ::SetEvent(wakeEvent);
    // The system ends the program once this returns: the program ends itself before that, after
    // its last pass.
    ::Sleep(9000);
    return TRUE;
}
} // namespace

struct Wakeups::Means {};

Wakeups::Wakeups() : means_(std::make_unique<Means>()) {
    wakeEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

Wakeups::~Wakeups() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    if (wakeEvent)
        ::CloseHandle(wakeEvent);
    wakeEvent = nullptr;
    endAsked = false;
}

bool Wakeups::EndAsked() const {
    return endAsked;
}

void Wakeups::Sleep(int ms) {
    if (wakeEvent)
        ::WaitForSingleObject(wakeEvent, static_cast<DWORD>(ms));
    else
        ::Sleep(static_cast<DWORD>(ms));
}

void Wakeups::Wake() {
    if (wakeEvent)
        ::SetEvent(wakeEvent);
}

Result StartWaitedGame(ProcessProbe& probe, const std::vector<wxString>& argv, long& pid) {
    // (The system looks for a program named without a folder itself, through PATH.)
    ProcessProbe::OwnedStart start;
    start.argv = argv;
    return probe.StartOwned(start, pid);
}

std::optional<ProgramEnd> WaitedGameEnd(ProcessProbe& probe, long pid) {
    probe.Refresh(pid);
    if (probe.IsRunning(pid))
        return std::nullopt;
    ProgramEnd end;
    end.code = probe.OwnedExitCode(pid);
    return end;
}

void EndLike(const ProgramEnd& end) {
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(end.code));
}

} // namespace platform

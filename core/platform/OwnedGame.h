// Starting a game this program owns, and what its start and its end need from the system: the
// holder that contains it, the signals and end requests it starts with, its priority, and the
// reminder that a child has ended. Only the game process (core/game/GameProcess) uses these.
#pragma once

#include "core/platform/ProcessProbe.h"
#include "core/platform/Result.h"

#include <wx/string.h>

#include <memory>
#include <vector>

namespace platform {

// The command that starts `argv` as a game this program owns: where the system allows, inside a
// holder of its own that keeps every process the game starts (even one that leaves its group or
// its parent) and ends them all when asked; `contained` tells whether it does. The command's
// process then stands for the whole game: it ends when the last of the game's processes has,
// with the exit status of the game's own process. The processes of `wine` that serve its whole
// prefix (its server, Wine's services) are no part of the game: neither waited for nor ended.
std::vector<wxString> ContainedCommand(const std::vector<wxString>& argv, const WineOfTheGame& wine,
                                       bool& contained);

// Let the programs this one starts begin with every signal as the system gives it, where this
// program ignores one that an exec would leave ignored (SIGPIPE, for writes to closed pipes):
// it is taken by a handler that does nothing instead, which acts the same here and is undone by
// the exec.
void StartChildrenWithDefaultSignals();

// While one lives, a program started from this thread takes no polite end request until it asks
// for one: the holder of a contained game, asked to end the game at once, is never ended before
// it holds the game.
class HoldEndRequests {
public:
    HoldEndRequests();
    ~HoldEndRequests();
    HoldEndRequests(const HoldEndRequests&) = delete;
    HoldEndRequests& operator=(const HoldEndRequests&) = delete;

private:
    struct Before; // how this thread took end requests before, where the system needs that
    std::unique_ptr<Before> before_;
};

// Make sure process `pid`, just started with the toolkit's priority value `toolkitPriority`,
// runs at it. The toolkit asks for the priority class when it creates the process on Windows,
// which Wine ignores: there the class is set again, by the toolkit's own scale, and a refusal is
// told with the system's reason. Elsewhere the toolkit sets the priority in the child itself and
// nothing is left to do.
Result ConfirmPriority(long pid, int toolkitPriority);

// Whether the program file `program` (a full path) can be started: success, or the system's
// reason (it is not there, it is no program, it may not be run). The toolkit's own start tells
// neither: it starts a process that ends at once.
Result CanRun(const wxString& program);

// Have the toolkit look again for children of ours that have ended (as when the system tells
// it one has).
void RemindOfEndedChildren();

} // namespace platform

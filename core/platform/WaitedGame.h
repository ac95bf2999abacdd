// A game this program starts and waits for by itself, with no event loop and no window: what a
// launcher (Steam, Lutris, Heroic) runs in the game's place through `brimvale --wrap`, and waits
// for. It is owned as Run owns a game: contained in its holder (Linux) or its job object
// (Windows), so that every process of it counts and all of it ends together.
#pragma once

#include "core/platform/ProcessProbe.h"
#include "core/platform/Result.h"

#include <wx/string.h>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

// How a program ended: its exit code, or the signal that ended it (0: none).
struct ProgramEnd {
    int code = 0;
    int signal = 0;
};

// From its making on, a request from outside that this program end (on Linux SIGTERM, SIGINT or
// SIGHUP: a launcher's Stop, a logout, Ctrl+C; on Windows the console's close, a logoff or a
// shut-down) is noted instead of ending it. Sleep wakes at one, at the end of a child of this
// program, at Wake (from any thread) or when its time is up. One at a time in a program.
class Wakeups {
public:
    Wakeups();
    ~Wakeups();
    Wakeups(const Wakeups&) = delete;
    Wakeups& operator=(const Wakeups&) = delete;

    bool EndAsked() const;
    void Sleep(int ms);
    void Wake();

private:
    struct Means; // what each system wakes a sleep with
    std::unique_ptr<Means> means_;
};

// Start `argv` as a game this program owns and waits for, held by `probe` as `pid` (the process
// that stands for the whole game). A program named without a folder is looked for through PATH,
// or, where PATH is empty or unset (a launcher may give it so), in the system's own folders for
// programs. A failure says why it could not be started.
Result StartWaitedGame(ProcessProbe& probe, const std::vector<wxString>& argv, long& pid);

// How the game started by StartWaitedGame ended, once nothing of it is left; nothing while it
// runs. The game is still held by `probe` (Release lets go of it and of what tells its end to
// another Brimvale).
std::optional<ProgramEnd> WaitedGameEnd(ProcessProbe& probe, long pid);

// End this program at once as `end` says: with its code, or by the same signal (with no core
// file).
[[noreturn]] void EndLike(const ProgramEnd& end);

} // namespace platform

// The game as a running process: started with its arguments, working folder, environment and
// priority, followed until it ends, and stopped on request without blocking the caller.
#pragma once

#include "core/platform/Clock.h"
#include "core/platform/Processes.h"

#include <wx/string.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class wxProcess;

namespace game {

struct LaunchSpec {
    std::vector<wxString> argv; // the program first, then its arguments, each passed whole
    wxString workingFolder;     // the game loads its data relative to it
    int priority = 50;          // the player's scale: 0 lowest, 50 normal, 100 highest
    std::map<wxString, wxString> environment; // added to (or replacing in) this program's own
    // Run once when the game is stopped, after the kill: what ends the processes of the game's
    // Wine prefix that are not its children (its wine server). Empty: nothing.
    std::vector<wxString> stopArgv;
    std::map<wxString, wxString> stopEnvironment;
};

class GameProcess {
public:
    // How long a stop waits for the game to be gone before it gives up.
    static constexpr int64_t StopDeadlineMs = 10000;
    // How often a stop in progress looks again.
    static constexpr int StopPollMs = 50;
    // How often the game's processes are looked at while it runs.
    static constexpr int FollowPollMs = 250;

    GameProcess(platform::ProcessProbe& probe, platform::Clock& clock);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Start the game as the leader of its own process group, so that a stop takes its children.
    // False when the system could not start it.
    bool Start(const LaunchSpec& launch);

    // Take a game that runs already (started elsewhere) as this one: followed until it ends,
    // and stopped like one started here (with `stop`'s stopArgv run after the kill).
    void Adopt(long pid, const LaunchSpec& stop);
    // Whether the game running was started elsewhere.
    bool IsAdopted() const { return running_ && adopted_; }

    // From a successful start until nothing of the game is left (its own process, its group
    // and everything it started) or a stop finished.
    bool IsRunning() const { return running_; }
    // The process id of the latest game, 0 before the first.
    long Pid() const { return pid_; }

    // Called once for each game, when nothing of it is left and the toolkit has seen its own
    // process end, with that process's exit code (minus the signal's number for a killed one;
    // 0 for a game started elsewhere). Ends of earlier games are not passed on.
    void SetEndHandler(std::function<void(int exitCode)> handler) { onEnd_ = std::move(handler); }

    // Kill the game with its group and wait, from the event loop, until nothing of it is left;
    // then `done(true)`. A game still there after StopDeadlineMs gives `done(false)` and counts
    // as running (and is followed until it ends). A stop asked while one is in progress gets the
    // same outcome.
    void Stop(std::function<void(bool stopped)> done);
    bool IsStopping() const { return stopping_; }

    // One look at a stop in progress; the stop's timer calls it, and tests with a clock of
    // their own call it directly.
    void PollStop();

private:
    void OnProcessEnded(wxProcess* process, int exitCode);
    void FinishStop(bool stopped);
    void PollFollow();
    void TellEnd();

    platform::ProcessProbe& probe_;
    platform::Clock& clock_;
    wxProcess* process_ = nullptr; // the latest game's, until its end
    long pid_ = 0;
    bool running_ = false;
    std::function<void(int)> onEnd_;
    std::vector<std::function<void(bool)>> stopDone_;
    bool stopping_ = false;
    std::vector<wxString> stopArgv_;
    std::map<wxString, wxString> stopEnvironment_;
    int64_t stopDeadline_ = 0;
    wxTimer stopTimer_;
    bool following_ = false;   // the game's own process ended, others of it live on
    bool adopted_ = false;     // started elsewhere: no end event comes, it is followed
    int exitCode_ = 0;         // its exit code, told when they are gone
    bool leaderEnded_ = false; // the game's own process has ended
    bool endTold_ = false;     // the end handler has been called for this game
    int unreportedEndPolls_ = 0;
    wxTimer followTimer_;
    // Tells the end handlers of processes still running whether this object is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace game

// The game as a running process: started with its arguments, working folder, environment and
// priority, followed until it ends, and stopped on request without blocking the caller.
#pragma once

#include "core/platform/Clock.h"
#include "core/platform/ProcessProbe.h"
#include "core/platform/Result.h"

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
    // The Wine prefix the game runs in and the folders of that Wine's own programs: what runs
    // from there for the prefix (its server, its services) is Wine's, not the game's.
    platform::WineOfTheGame wine;
};

// Where a game is in its life. Every question about the game (whether it runs, whether the
// window shows Kill, whether its saves are watched) is answered from this one value.
enum class GameState {
    Idle,     // no game yet
    Starting, // inside Start, before the system has said whether it started
    Running,  // started here or followed; something of it lives
    Stopping, // a stop was asked and is awaited
    Ended,    // the latest game has ended and its end was told
};

// How a game ended, as the end handler is told it.
struct GameEnd {
    // The exit code of the process started (minus the signal's number for a killed one; 0 for a
    // game started elsewhere, and for one whose holder was ended from outside).
    int exitCode = 0;
    // It ended while a stop asked of this object was awaited: the end was asked for, whatever
    // code it left. An end after a stop gave up is no longer the stop's.
    bool byStop = false;
};

class GameProcess {
    // How the latest game came: the toolkit tells the end of only the first.
    enum class Origin { StartedByToolkit, StartedBySystem, StartedElsewhere };

public:
    // How long a stop waits for the game to be gone before it gives up.
    static constexpr int64_t StopDeadlineMs = 10000;
    // How often a stop in progress looks again.
    static constexpr int StopPollMs = 50;
    // How often a game is looked at while it runs: only the game's own processes are read.
    static constexpr int FollowPollMs = 250;

    GameProcess(platform::ProcessProbe& probe, platform::Clock& clock);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Start the game as one this program owns: contained where the system allows, so that a
    // stop takes everything it started. A failure says why the system could not start it.
    platform::Result Start(const LaunchSpec& launch);

    // Follow a game that runs already (started elsewhere): watched until it ends; stopped only
    // when asked (with `stop`'s stopArgv run after the kill), never for any other reason.
    // `found` is the process as it was found (RunningProgram::inHand): one that has ended since,
    // its id free for another process, is not followed (false).
    bool Adopt(long pid, const LaunchSpec& stop,
               const std::shared_ptr<platform::ProcessInHand>& found = nullptr);
    // Take back a game that a Brimvale of this user started and that still runs, that Brimvale
    // having ended before it (killed, crashed): from then on it is this program's own, as if
    // started here (a stop ends all of it, its end is told with its own exit code), `stop`
    // giving what ends its prefix's other processes and the Wine it runs under. False when there
    // is none.
    bool TakeBack(const LaunchSpec& stop);

    // Whether the game is one started elsewhere.
    bool IsAdopted() const { return IsRunning() && origin_ == Origin::StartedElsewhere; }

    GameState State() const { return state_; }
    // From a successful start (or an adoption) until its end has been told.
    bool IsRunning() const {
        return state_ == GameState::Starting || state_ == GameState::Running ||
               state_ == GameState::Stopping;
    }
    // The process id of the latest game, 0 before the first.
    long Pid() const { return pid_; }

    // Called once for each game, as it leaves the running states: when nothing of it is left
    // and (for one started here) the toolkit has seen its own process end. Ends of earlier games
    // are not passed on.
    void SetEndHandler(std::function<void(const GameEnd&)> handler) { onEnd_ = std::move(handler); }

    // End the game and wait, from the event loop, until nothing of it is left; then `done`
    // with a success, then the end handler with `byStop` (unless `done` started another game).
    // A game still there after StopDeadlineMs gives `done` a failure and is running again,
    // followed until it ends as if no stop had been asked; the failure says why: the system's
    // reason where it refused the end (a game of another user, say), else that the game was
    // still there in time. A stop asked while one is in progress gets the same outcome.
    void Stop(std::function<void(const platform::Result& stopped)> done);
    bool IsStopping() const { return state_ == GameState::Stopping; }

    // Told of a failure around a start or a stop that is no failure of the start or the stop
    // itself: the game's priority could not be set, or what ends the prefix's other Wine
    // processes could not be run. `what` says what failed, `why` why, in the system's words.
    void SetProblemHandler(
        std::function<void(const wxString& what, const platform::Result& why)> handler) {
        onProblem_ = std::move(handler);
    }

private:
    // One look at a stop in progress, at every tick of the stop's timer.
    void PollStop();
    // A new game from now on: its id, how it came, and what ends its prefix's other processes.
    void Begin(long pid, Origin origin, const LaunchSpec& launch);
    void OnProcessEnded(wxProcess* process, int exitCode);
    void PollFollow();
    // Whether the game's end can be told once nothing of it lives: the toolkit has told the end
    // of the process it started, or there is none to wait for.
    bool EndKnowable() const { return origin_ != Origin::StartedByToolkit || leaderEnded_; }
    bool Over() const { return EndKnowable() && !probe_.IsRunning(pid_); }
    // Gives each stop waiting for an outcome `stopped`.
    void AnswerStops(const platform::Result& stopped);
    // Leaves the running states: the stop callbacks, then the end handler.
    void End();
    void FinishStopUnsuccessfully();
    // Has the game run at the priority it was started at, telling the problem handler when the
    // system refuses.
    void ConfirmPriority(long pid, int toolkitPriority);
    // Asks the system to end the game, noting why it refused if it did.
    void KillAndNoteRefusal();
    // Runs what ends the prefix's other Wine processes, telling the problem handler when it
    // cannot be run.
    void RunStopCommand();
    void TellProblem(const wxString& what, const platform::Result& why);

    platform::ProcessProbe& probe_;
    platform::Clock& clock_;
    GameState state_ = GameState::Idle;
    wxProcess* process_ = nullptr; // the latest game's, until its end
    long pid_ = 0;
    Origin origin_ = Origin::StartedByToolkit;
    bool contained_ = false;   // started inside a holder, which stands for the whole game
    bool leaderEnded_ = false; // the toolkit has told the end of the process it started
    int exitCode_ = 0;         // that process's exit code, told at the end
    std::function<void(const GameEnd&)> onEnd_;
    std::function<void(const wxString&, const platform::Result&)> onProblem_;
    // Why the system refused the end during the stop under way, if it did.
    platform::Result stopRefused_ = platform::Result::Success();
    std::vector<std::function<void(const platform::Result&)>> stopDone_;
    std::vector<wxString> stopArgv_;
    std::map<wxString, wxString> stopEnvironment_;
    int64_t stopDeadline_ = 0;
    wxTimer stopTimer_;
    int unreportedEndPolls_ = 0;
    wxTimer followTimer_;
    // Tells the end handlers of processes still running whether this object is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace game

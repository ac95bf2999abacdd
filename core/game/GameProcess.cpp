#include "core/game/GameProcess.h"

#include "core/platform/OwnedGame.h"
#include "core/platform/Priority.h"

#include <wx/intl.h>
#include <wx/process.h>
#include <wx/utils.h>

#include <optional>

namespace game {

namespace {
long Execute(const std::vector<wxString>& command, const wxString& folder,
             const std::map<wxString, wxString>& environment, int flags, wxProcess* process) {
    wxExecuteEnv env;
    env.cwd = folder;
    if (!environment.empty()) {
        wxGetEnvMap(&env.env);
        for (const auto& [name, value] : environment)
            env.env[name] = value;
    }
    std::vector<const wchar_t*> argv;
    for (const wxString& argument : command)
        argv.push_back(argument.wc_str());
    argv.push_back(nullptr);
    return wxExecute(argv.data(), flags, process, &env);
}
} // namespace

GameProcess::GameProcess(platform::ProcessProbe& probe, platform::Clock& clock)
    : probe_(probe), clock_(clock) {
    stopTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PollStop(); });
    followTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PollFollow(); });
}

GameProcess::~GameProcess() {
    // A game still running keeps its process object: the toolkit deletes it at the game's end,
    // when our handler (which then does nothing) lets the event through.
    *alive_ = false;
    stopTimer_.Stop();
    followTimer_.Stop();
}

platform::Result GameProcess::Start(const LaunchSpec& launch) {
    // (Nothing to start: the caller has said why already, or there is nothing to add.)
    if (launch.argv.empty())
        return platform::Result::Failure(wxString());
    if (IsStopping())
        return platform::Result::Failure(_("The game before is still being stopped."));
    // Where the system starts a game contained by its own means, it does; the toolkit starts it
    // otherwise.
    platform::ProcessProbe::OwnedStart owned;
    owned.argv = launch.argv;
    owned.workingFolder = launch.workingFolder;
    owned.environment = launch.environment;
    owned.toolkitPriority = platform::ToolkitPriorityFor(launch.priority);
    long ownedPid = 0;
    if (platform::Result started = probe_.StartOwned(owned, ownedPid); !started)
        return started;
    if (ownedPid > 0) {
        Begin(ownedPid, Origin::StartedBySystem, launch);
        ConfirmPriority(ownedPid, owned.toolkitPriority);
        state_ = GameState::Running;
        followTimer_.Start(FollowPollMs);
        return platform::Result::Success();
    }
    auto* process = new wxProcess(nullptr, wxID_ANY);
    std::weak_ptr<bool> alive = alive_;
    process->Bind(wxEVT_END_PROCESS, [this, alive, process](wxProcessEvent& event) {
        // Let the toolkit delete the process object once this handler returns.
        event.Skip();
        if (auto still = alive.lock(); still && *still)
            OnProcessEnded(process, event.GetExitCode());
    });
    // The toolkit applies the priority in the child before the game starts. A raise above
    // normal may be refused to an ordinary user: the game then runs at normal priority.
    process->SetPriority(static_cast<unsigned>(platform::ToolkitPriorityFor(launch.priority)));

    bool contained = false;
    const std::vector<wxString> command =
        platform::ContainedCommand(launch.argv, launch.wine, contained);
    // The game is this one before it starts: a child that ends at once is told to us from
    // inside the start itself.
    const GameState before = state_;
    Begin(0, Origin::StartedByToolkit, launch);
    process_ = process;
    state_ = GameState::Starting;
    long pid = 0;
    platform::StartChildrenWithDefaultSignals();
    {
        // A stop asked right after the start must find the game held, not a holder that ended
        // before it started the game. (The holder lets the game take every signal; a game
        // started without one would keep the end request held back.)
        std::optional<platform::HoldEndRequests> holdBack;
        if (contained)
            holdBack.emplace();
        pid = Execute(command, launch.workingFolder, launch.environment,
                      wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, process);
    }
    if (pid <= 0) {
        // (Taken before anything else can leave an error code of its own.)
        const platform::Result failure = platform::Result::LastSystemFailure();
        // Nothing started, so no end event will come for this object.
        if (process_ == process)
            delete process;
        process_ = nullptr;
        state_ = before;
        return failure.Words().empty()
                   ? platform::Result::Failure(_("The system did not start it."))
                   : failure;
    }
    pid_ = pid;
    contained_ = contained;
    probe_.Hold(pid,
                contained ? platform::ProcessProbe::Holding::Contained
                          : platform::ProcessProbe::Holding::OwnGroup,
                nullptr, launch.wine);
    ConfirmPriority(pid, owned.toolkitPriority);
    state_ = GameState::Running;
    if (Over()) {
        End();
        return platform::Result::Success();
    }
    followTimer_.Start(FollowPollMs);
    return platform::Result::Success();
}

void GameProcess::ConfirmPriority(long pid, int toolkitPriority) {
    if (const platform::Result set = platform::ConfirmPriority(pid, toolkitPriority); !set)
        TellProblem(_("The game's priority could not be set."), set);
}

bool GameProcess::Adopt(long pid, const LaunchSpec& stop,
                        const std::shared_ptr<platform::ProcessInHand>& found) {
    if (IsRunning() || pid <= 0)
        return false;
    if (!probe_.Hold(pid, platform::ProcessProbe::Holding::Followed, found))
        return false;
    Begin(pid, Origin::StartedElsewhere, stop);
    state_ = GameState::Running;
    // Its end is seen by looking: the toolkit tells only the ends of our own children.
    followTimer_.Start(FollowPollMs);
    return true;
}

bool GameProcess::TakeBack(const LaunchSpec& stop) {
    if (IsRunning())
        return false;
    const long pid = probe_.TakeBack(stop.wine);
    if (pid <= 0)
        return false;
    // Its holder is no child of ours: its end is seen by looking, its exit code read from what
    // the holder left.
    Begin(pid, Origin::StartedBySystem, stop);
    contained_ = true;
    state_ = GameState::Running;
    followTimer_.Start(FollowPollMs);
    return true;
}

void GameProcess::Begin(long pid, Origin origin, const LaunchSpec& launch) {
    process_ = nullptr;
    pid_ = pid;
    origin_ = origin;
    contained_ = false;
    leaderEnded_ = false;
    exitCode_ = 0;
    unreportedEndPolls_ = 0;
    stopArgv_ = launch.stopArgv;
    stopEnvironment_ = launch.stopEnvironment;
}

void GameProcess::AnswerStops(const platform::Result& stopped) {
    std::vector<std::function<void(const platform::Result&)>> waiting;
    waiting.swap(stopDone_);
    for (const auto& callback : waiting)
        callback(stopped);
}

void GameProcess::End() {
    GameEnd end;
    end.byStop = state_ == GameState::Stopping;
    state_ = GameState::Ended;
    followTimer_.Stop();
    stopTimer_.Stop();
    // An end of the process the toolkit has not told yet is not this game's any more.
    process_ = nullptr;
    if (origin_ == Origin::StartedBySystem)
        exitCode_ = probe_.OwnedExitCode(pid_);
    probe_.Release(pid_);
    end.exitCode = origin_ == Origin::StartedElsewhere ? 0 : exitCode_;
    // The stop's callbacks first (closing the window ends the program there, before any word
    // about the game it ended); then the end handler, unless a callback started the next game.
    AnswerStops(platform::Result::Success());
    if (state_ == GameState::Ended && onEnd_)
        onEnd_(end);
}

void GameProcess::OnProcessEnded(wxProcess* process, int exitCode) {
    // A late end of a game ended earlier must not touch the game started after it.
    if (process != process_)
        return;
    process_ = nullptr;
    leaderEnded_ = true;
    exitCode_ = exitCode;
    // A holder ends only once the last of the game has, unless it was ended from outside: then
    // its processes play on, followed as before, and the game's own end is no longer known (the
    // holder's death is no error of the game's).
    if (contained_ && probe_.IsRunning(pid_))
        exitCode_ = 0;
    switch (state_) {
    case GameState::Starting:
        return; // Start takes it from here
    case GameState::Stopping:
        PollStop();
        return;
    case GameState::Running:
        // A game started without a holder may leave processes behind (a launcher that started
        // the real game and ended): it runs on until the last of them has ended.
        if (Over())
            End();
        return;
    default:
        return;
    }
}

void GameProcess::PollFollow() {
    if (state_ != GameState::Running) {
        if (!IsRunning())
            followTimer_.Stop();
        return;
    }
    // The process the toolkit started has ended but the toolkit has not told it: under a heavy
    // load the system's note of it can be missed, so it is given again.
    probe_.Refresh(pid_);
    if (process_ && !platform::ProcessIsAlive(pid_)) {
        if (++unreportedEndPolls_ >= 2)
            platform::RemindOfEndedChildren();
    } else {
        unreportedEndPolls_ = 0;
    }
    if (Over())
        End();
}

void GameProcess::Stop(std::function<void(const platform::Result&)> done) {
    // A second request while a stop is under way is answered with the same outcome.
    if (done)
        stopDone_.push_back(std::move(done));
    if (IsStopping())
        return;
    if (!IsRunning()) {
        AnswerStops(platform::Result::Success());
        return;
    }
    state_ = GameState::Stopping;
    stopRefused_ = platform::Result::Success();
    stopDeadline_ = clock_.Milliseconds() + StopDeadlineMs;
    KillAndNoteRefusal();
    // The prefix's wine server and what it runs are no children of the game: they are told to
    // end by the server itself.
    if (!stopArgv_.empty())
        RunStopCommand();
    stopTimer_.Start(StopPollMs);
    PollStop();
}

void GameProcess::KillAndNoteRefusal() {
    // An end that reached nothing of a game still there was refused: why is told if the stop
    // gives up.
    const platform::Result killed = probe_.Kill(pid_);
    if (!killed && stopRefused_ && probe_.IsRunning(pid_))
        stopRefused_ = killed;
}

void GameProcess::TellProblem(const wxString& what, const platform::Result& why) {
    if (onProblem_)
        onProblem_(what, why);
}

void GameProcess::RunStopCommand() {
    const wxString program = stopArgv_.front();
    const wxString failure = _("Can't end the other programs of the game's Wine prefix!");
    // The toolkit starts a program that is not there, or may not be run, as a process that ends
    // at once: the system's reason is had only by looking first.
    if (const platform::Result runnable = platform::CanRun(program); !runnable) {
        TellProblem(failure,
                    platform::Result::Failure(runnable.Code(), program + ": " + runnable.Words()));
        return;
    }
    auto* process = new wxProcess(nullptr, wxID_ANY);
    std::weak_ptr<bool> alive = alive_;
    process->Bind(wxEVT_END_PROCESS, [this, alive, program, failure](wxProcessEvent& event) {
        event.Skip(); // the toolkit deletes the object after this handler
        // -1: the program could not be run after all (it went since it was looked at). (The
        // server's own statuses, such as 1 when no server ran, are no failure of it.)
        if (auto still = alive.lock(); still && *still && event.GetExitCode() == -1)
            TellProblem(failure, platform::Result::Failure(
                                     wxString::Format(_("%s could not be run."), program)));
    });
    if (Execute(stopArgv_, wxString(), stopEnvironment_, wxEXEC_ASYNC, process) <= 0) {
        // (Taken before anything else can leave an error code of its own.)
        const platform::Result failed = platform::Result::LastSystemFailure();
        delete process;
        TellProblem(failure, platform::Result::Failure(failed.Code(),
                                                       program + ": " +
                                                           (failed.Words().empty()
                                                                ? _("The system did not start it.")
                                                                : failed.Words())));
    }
}

void GameProcess::PollStop() {
    if (!IsStopping())
        return;
    const bool running = probe_.IsRunning(pid_);
    if (EndKnowable() && !running) {
        End();
        return;
    }
    if (clock_.Milliseconds() >= stopDeadline_) {
        if (running) {
            FinishStopUnsuccessfully();
        } else {
            // All of it is gone; only the toolkit's note of its own process never came.
            End();
        }
        return;
    }
    if (running) {
        // A process the game started meanwhile is taken now.
        KillAndNoteRefusal();
    } else if (process_) {
        // Gone, but the toolkit has not told it yet.
        platform::RemindOfEndedChildren();
    }
}

void GameProcess::FinishStopUnsuccessfully() {
    stopTimer_.Stop();
    // Still there: it is followed until it ends by itself or another stop takes it.
    state_ = GameState::Running;
    followTimer_.Start(FollowPollMs);
    // (A refusal without the system's words says no more than that the game is still there.)
    AnswerStops(!stopRefused_ && !stopRefused_.Words().empty()
                    ? stopRefused_
                    : platform::Result::Failure(
                          wxString::Format(_("It was still running %d seconds after it was asked "
                                             "to end."),
                                           static_cast<int>(StopDeadlineMs / 1000))));
}

} // namespace game

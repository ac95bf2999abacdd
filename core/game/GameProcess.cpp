#include "core/game/GameProcess.h"

#include "core/game/GameLaunch.h"

#include <wx/process.h>
#include <wx/utils.h>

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

bool GameProcess::Start(const LaunchSpec& launch) {
    if (launch.argv.empty() || IsStopping())
        return false;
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
    process->SetPriority(static_cast<unsigned>(ToolkitPriorityFor(launch.priority)));

    // The game is this one before it starts: a child that ends at once is told to us from
    // inside the start itself.
    process_ = process;
    pid_ = 0;
    running_ = true;
    following_ = false;
    adopted_ = false;
    leaderEnded_ = false;
    endTold_ = false;
    exitCode_ = 0;
    stopArgv_ = launch.stopArgv;
    stopEnvironment_ = launch.stopEnvironment;
    const long pid = Execute(launch.argv, launch.workingFolder, launch.environment,
                             wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, process);
    if (pid <= 0) {
        // Nothing started, so no end event will come for this object.
        if (process_ == process)
            delete process;
        process_ = nullptr;
        running_ = false;
        return false;
    }
    pid_ = pid;
    platform::ConfirmPriority(pid, ToolkitPriorityFor(launch.priority));
    // Its processes as they are now: the game's own start time, and a child it started at once,
    // are known from the first moment.
    probe_.IsRunning(pid_);
    if (leaderEnded_) {
        // It has ended already: only what it may have left behind is waited for.
        following_ = true;
        if (!probe_.IsRunning(pid_)) {
            running_ = false;
            TellEnd();
            return true;
        }
    }
    // Looking at the game's processes now and then while it runs keeps every process it starts
    // known, so that one that leaves its group and outlives it is still taken for the game's.
    followTimer_.Start(FollowPollMs);
    return true;
}

void GameProcess::Adopt(long pid, const LaunchSpec& stop) {
    process_ = nullptr;
    pid_ = pid;
    running_ = true;
    adopted_ = true;
    leaderEnded_ = false;
    endTold_ = false;
    stopArgv_ = stop.stopArgv;
    stopEnvironment_ = stop.stopEnvironment;
    // Its end is seen by looking: the toolkit tells only the ends of our own children.
    following_ = true;
    exitCode_ = 0;
    followTimer_.Start(FollowPollMs);
}

void GameProcess::TellEnd() {
    if (endTold_)
        return;
    endTold_ = true;
    followTimer_.Stop();
    if (onEnd_)
        onEnd_(exitCode_);
}

void GameProcess::OnProcessEnded(wxProcess* process, int exitCode) {
    // A late end of a game killed earlier must not touch the game started after it.
    if (process != process_)
        return;
    process_ = nullptr;
    leaderEnded_ = true;
    exitCode_ = exitCode;
    if (pid_ == 0)
        return; // inside the start: it takes it from here
    // A stop finishes by itself once all of the game is gone; one that finished already was
    // waiting for this exit code.
    if (IsStopping())
        return;
    if (!running_) {
        TellEnd();
        return;
    }
    // A game that leaves processes behind (a launcher that started the real game and ended)
    // runs on until the last of them has ended.
    if (probe_.IsRunning(pid_)) {
        following_ = true;
        return;
    }
    running_ = false;
    TellEnd();
}

void GameProcess::PollFollow() {
    if (!running_) {
        followTimer_.Stop();
        return;
    }
    // The game's own process has ended but its end has not been told: under a heavy load the
    // system's note of it can be missed, so it is given again.
    if (process_ && pid_ > 0 && !platform::ProcessIsAlive(pid_)) {
        if (++unreportedEndPolls_ >= 2)
            platform::RemindOfEndedChildren();
    } else {
        unreportedEndPolls_ = 0;
    }
    if (IsStopping())
        return;
    const bool running = probe_.IsRunning(pid_);
    if (following_ && !running) {
        following_ = false;
        running_ = false;
        // The end is told with the exit code of the game's own process (a game started
        // elsewhere has none to tell).
        if (leaderEnded_ || adopted_)
            TellEnd();
    }
}

void GameProcess::Stop(std::function<void(bool)> done) {
    // A second request while a stop is under way is answered with the same outcome.
    if (done)
        stopDone_.push_back(std::move(done));
    if (IsStopping())
        return;
    stopping_ = true;
    stopDeadline_ = clock_.Milliseconds() + StopDeadlineMs;
    probe_.Kill(pid_);
    // The prefix's wine server and what it runs are no children of the game: they are told to
    // end by the server itself.
    if (!stopArgv_.empty())
        Execute(stopArgv_, wxString(), stopEnvironment_, wxEXEC_ASYNC, nullptr);
    stopTimer_.Start(StopPollMs);
    PollStop();
}

void GameProcess::PollStop() {
    if (!IsStopping())
        return;
    if (!probe_.IsRunning(pid_)) {
        FinishStop(true);
        return;
    }
    if (clock_.Milliseconds() >= stopDeadline_) {
        FinishStop(false);
        return;
    }
    // A child that made its group only after the first signal, or one the game started
    // meanwhile, is taken now.
    probe_.Kill(pid_);
}

void GameProcess::FinishStop(bool stopped) {
    stopTimer_.Stop();
    stopping_ = false;
    if (stopped) {
        running_ = false;
        following_ = false;
    } else {
        // Still there: it is followed until it ends by itself or another stop takes it.
        following_ = true;
    }
    std::vector<std::function<void(bool)>> done;
    done.swap(stopDone_);
    for (const auto& callback : done)
        callback(stopped);
    // The game's own process had ended before (or was started elsewhere): its end is told now;
    // otherwise it is told when the toolkit sees it.
    if (stopped && (leaderEnded_ || adopted_))
        TellEnd();
}

} // namespace game

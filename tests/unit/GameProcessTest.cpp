// The game as a process: real /bin/sh scripts started, followed to their end through the event
// loop and stopped; a fake probe and clock where a test plays a game that will not die.
#include "core/game/GameProcess.h"
#include "core/game/LaunchRoute.h"
#include "core/platform/ProcessProbe.h"
#include "core/platform/ProgramLookout.h"
#include "tests/FakeWorld.h"
#include "tests/PumpEvents.h"
#include "tests/TestFiles.h"
#include "tests/TestProcesses.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <grp.h>
#include <map>
#include <memory>
#include <new>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using game::GameProcess;
using game::LaunchSpec;
using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::ReadFile;
using testing_files::TempDir;
using testing_files::WriteFile;
using testing_files::WriteScript;
using testing_world::FakeClock;
using testing_world::FakeProbe;

namespace {

// Anything of process `pid` left in /proc, a zombie included: gone once it has been reaped.
bool Unreaped(long pid) {
    return Exists("/proc/" + std::to_string(pid));
}

class GameProcessTest : public ::testing::Test {
protected:
    GameProcessTest() : activate_(&loop_) {
        game.SetEndHandler([this](const game::GameEnd& end) {
            ends.push_back(end.exitCode);
            endsByStop.push_back(end.byStop);
        });
    }

    void TearDown() override { EndGame(); }

    // Runs the event loop until `condition` holds or `timeoutMs` passed; true when it held.
    bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = testing_events::WaitMs) {
        return testing_events::PumpUntil(loop_, condition, timeoutMs);
    }

    // A script in the temporary folder, `body` after the shell line.
    wxString Script(const wxString& name, const std::string& body) {
        const wxString path = dir / name;
        WriteScript(path, "#!/bin/sh\n" + body);
        return path;
    }

    LaunchSpec Launch(std::vector<wxString> argv) {
        LaunchSpec launch;
        launch.argv = std::move(argv);
        launch.workingFolder = dir.path();
        return launch;
    }

    // Starts the game and runs the loop until its end is seen; false when it did not start or
    // did not end in time.
    bool RunToEnd(const LaunchSpec& launch) {
        const size_t before = ends.size();
        if (!game.Start(launch))
            return false;
        return PumpUntil([&] { return ends.size() > before && !game.IsRunning(); });
    }

    // Runs the event loop until the game has been looked at once more (a look of a stop in
    // progress asks the probe whether the game runs, one at a game followed has the probe note
    // what it is made of), after a test moved the clock.
    void NextLook() {
        const int before = probe.checks + probe.refreshes;
        ASSERT_TRUE(PumpUntil([&] { return probe.checks + probe.refreshes > before; }));
    }

    // Runs the event loop until the game followed has been looked at `looks` more times (its
    // follow timer's ticks, at each of which the probe notes what the game is made of), or has
    // ended; false when neither came.
    bool WaitForLooks(int looks) {
        const int before = probe.refreshes;
        return PumpUntil([&] { return probe.refreshes >= before + looks || !game.IsRunning(); });
    }

    // Stops a game still running with the real probe and waits for its end, so that no test
    // leaves one behind, whatever it asserted.
    void EndGame() {
        probe.isRunning = nullptr;
        probe.kill = nullptr;
        if (!game.IsRunning())
            return;
        const size_t before = ends.size();
        bool finished = false;
        game.Stop([&](const platform::Result&) { finished = true; });
        EXPECT_TRUE(PumpUntil([&] { return finished && ends.size() > before; }));
    }

    wxConsoleEventLoop loop_;
    wxEventLoopActivator activate_;
    TempDir dir;
    FakeClock clock;
    FakeProbe probe;
    GameProcess game{probe, clock};
    std::vector<int> ends;        // exit codes passed to the end handler, in order
    std::vector<bool> endsByStop; // whether each came while a stop was awaited
};

TEST_F(GameProcessTest, ArgumentsWorkingFolderAndEnvironmentReachTheGame) {
    MakeDirs(dir / "game folder");
    MakeDirs(dir / "work here");
    const wxString program = dir / "game folder/the game.sh";
    WriteScript(program, "#!/bin/sh\n"
                         "printf '%s\\n' \"$#\" \"$@\" > args.txt\n"
                         "pwd > cwd.txt\n"
                         "printf '%s|%s|%s' \"$BRIMVALE_ADDED\" \"$BRIMVALE_REPLACED\" "
                         "\"$BRIMVALE_KEPT\" > env.txt\n");
    wxSetEnv("BRIMVALE_REPLACED", "old");
    wxSetEnv("BRIMVALE_KEPT", "kept");
    struct Restore {
        ~Restore() {
            wxUnsetEnv("BRIMVALE_REPLACED");
            wxUnsetEnv("BRIMVALE_KEPT");
        }
    } restore;

    struct Case {
        const char* name;
        std::map<wxString, wxString> environment;
        std::string seen;
    };
    const Case cases[] = {
        {"nothing added", {}, "|old|kept"},
        {"added and replaced",
         {{"BRIMVALE_ADDED", "added value"}, {"BRIMVALE_REPLACED", "new"}},
         "added value|new|kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchSpec launch = Launch({program, "two words", "", "it's \"quoted\"", "$HOME", "*"});
        launch.workingFolder = dir / "work here";
        launch.environment = c.environment;
        ASSERT_TRUE(RunToEnd(launch));
        EXPECT_EQ("5\ntwo words\n\nit's \"quoted\"\n$HOME\n*\n",
                  ReadFile(dir / "work here/args.txt"));
        EXPECT_EQ(std::string((dir / "work here").utf8_str()) + "\n",
                  ReadFile(dir / "work here/cwd.txt"));
        EXPECT_EQ(c.seen, ReadFile(dir / "work here/env.txt"));
        // The additions are the game's alone.
        wxString value;
        EXPECT_FALSE(wxGetEnv("BRIMVALE_ADDED", &value));
        ASSERT_TRUE(wxGetEnv("BRIMVALE_REPLACED", &value));
        EXPECT_EQ("old", value);
    }
}

TEST_F(GameProcessTest, EndHandlerGetsTheExitCodeAndTheGameStopsRunning) {
    const std::pair<std::string, int> cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -KILL $$", -9},
    };
    for (const auto& [body, code] : cases) {
        SCOPED_TRACE(body);
        ends.clear();
        ASSERT_TRUE(game.Start(Launch({Script("game.sh", body + "\n")})));
        EXPECT_TRUE(game.IsRunning());
        EXPECT_GT(game.Pid(), 0);
        ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
        EXPECT_EQ(std::vector<int>{code}, ends);
        EXPECT_FALSE(game.IsRunning());
    }
}

TEST_F(GameProcessTest, AnEndComesFromAStopOnlyWhileTheStopIsAwaited) {
    // The game waits for `release`, then ends with 3 (its own failure); or it is ended before.
    const wxString program =
        Script("game.sh", "while [ ! -e release ]; do sleep 0.02; done\nexit 3\n");
    struct Case {
        const char* what;
        std::function<void()> end;
        int exitCode;
        bool byStop;
    };
    const Case cases[] = {
        {"its own non-zero exit", [&] { WriteFile(dir / "release", ""); }, 3, false},
        {"a kill from outside",
         [&] { ASSERT_TRUE(testing_processes::KillGroupAndLeader(game.Pid())); }, -9, false},
        {"a stop asked of it", [&] { game.Stop(nullptr); }, -9, true},
        {"its own exit after a stop gave up",
         [&] {
             // The stop reaches nothing, and the game is still there at its deadline.
             probe.isRunning = [](long) { return true; };
             probe.kill = [](long) { return platform::Result::Failure(wxString()); };
             std::vector<bool> results;
             game.Stop([&](const platform::Result& stopped) { results.push_back(stopped.Ok()); });
             clock.Advance(GameProcess::StopDeadlineMs);
             NextLook();
             ASSERT_EQ(std::vector<bool>{false}, results);
             probe.isRunning = nullptr;
             probe.kill = nullptr;
             WriteFile(dir / "release", "");
         },
         3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxRemoveFile(dir / "release");
        ends.clear();
        endsByStop.clear();
        ASSERT_TRUE(game.Start(Launch({program})));
        c.end();
        ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
        EXPECT_EQ(std::vector<int>{c.exitCode}, ends);
        EXPECT_EQ(std::vector<bool>{c.byStop}, endsByStop);
    }
}

TEST_F(GameProcessTest, PriorityBecomesTheGamesNiceValue) {
    // The values next to normal and to the top of the scale are where a mapping that rounds
    // the other way shows. Raising the priority (a negative nice value) needs root: those cases
    // come last and run only as root.
    const std::pair<int, std::string> cases[] = {
        {0, "19\n"},   {25, "9\n"},   {49, "0\n"},    {50, "0\n"},
        {75, "-10\n"}, {99, "-19\n"}, {100, "-20\n"},
    };
    const wxString program = Script("game.sh", "nice > nice.txt\n");
    for (const auto& [priority, nice] : cases) {
        if (nice[0] == '-' && ::geteuid() != 0)
            GTEST_SKIP() << "raising the game's priority above normal needs root: the raising "
                            "cases were not run";
        SCOPED_TRACE(priority);
        LaunchSpec launch = Launch({program});
        launch.priority = priority;
        ASSERT_TRUE(RunToEnd(launch));
        EXPECT_EQ(nice, ReadFile(dir / "nice.txt"));
    }
}

// The system starts a process before it finds out that the program cannot run: the start
// succeeds and the game ends at once with -1.
TEST_F(GameProcessTest, ProgramThatCannotBeExecutedEndsAtOnceWithMinusOne) {
    WriteFile(dir / "not executable.sh", "#!/bin/sh\nexit 0\n");
    MakeDirs(dir / "a folder");
    const wxString cases[] = {dir / "missing", dir / "not executable.sh", dir / "a folder"};
    for (const wxString& program : cases) {
        SCOPED_TRACE(program.utf8_str());
        ends.clear();
        ASSERT_TRUE(game.Start(Launch({program})));
        ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
        ASSERT_EQ(1u, ends.size());
        EXPECT_EQ(-1, ends[0]);
        EXPECT_FALSE(game.IsRunning());
    }
    // With nothing to start at all, nothing starts.
    EXPECT_FALSE(game.Start(LaunchSpec{}));
    EXPECT_FALSE(game.IsRunning());
}

TEST_F(GameProcessTest, StopRightAfterStartLeavesNothingOfTheGameAlive) {
    // The game starts a child of its own first, then keeps starting short-lived ones.
    const wxString program = Script("game.sh", "sleep 1000 &\n"
                                               "echo $! > \"$1\"\n"
                                               "while :; do sleep 1; done\n");
    // Fifty stops with no delay at all, then stops spread over the game's first milliseconds,
    // while it makes its group and starts its child.
    for (int round = 0; round < 70; ++round) {
        const int delayMs = round < 50 ? 0 : round - 50;
        SCOPED_TRACE(::testing::Message() << "round " << round << ", delay " << delayMs);
        const wxString childFile = dir / wxString::Format("child%d", round);
        ends.clear();
        ASSERT_TRUE(game.Start(Launch({program, childFile})));
        const long pid = game.Pid();
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        int done = 0;
        bool stopped = false;
        game.Stop([&](const platform::Result& result) {
            ++done;
            stopped = result.Ok();
        });
        ASSERT_TRUE(PumpUntil([&] { return done > 0; }));
        EXPECT_TRUE(stopped);
        // Nothing of the group may be left at the moment the stop says it is done.
        EXPECT_FALSE(platform::ProcessIsAlive(pid));
        EXPECT_FALSE(platform::GroupIsAlive(pid));
        const std::string child = ReadFile(childFile);
        if (!child.empty()) {
            EXPECT_FALSE(platform::ProcessIsAlive(std::stol(child))) << child;
        }
        EXPECT_FALSE(game.IsRunning());
        EXPECT_FALSE(game.IsStopping());
        // The game's own end is still passed on, once, with the signal that ended it.
        ASSERT_TRUE(PumpUntil([&] { return !ends.empty() && !Unreaped(pid); }));
        EXPECT_EQ(std::vector<int>{-9}, ends);
        EXPECT_EQ(1, done);
    }
}

TEST_F(GameProcessTest, StopTakesTheChildrenTheGameStarted) {
    const wxString program =
        Script("game.sh", "sleep 1000 &\necho $! > child\nwhile :; do sleep 1; done\n");
    ASSERT_TRUE(game.Start(Launch({program})));
    ASSERT_TRUE(PumpUntil([&] { return !ReadFile(dir / "child").empty(); }));
    const long child = std::stol(ReadFile(dir / "child"));
    ASSERT_TRUE(platform::ProcessIsAlive(child));
    bool stopped = false;
    game.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
    ASSERT_TRUE(PumpUntil([&] { return stopped; }));
    EXPECT_FALSE(platform::ProcessIsAlive(child));
    EXPECT_FALSE(platform::GroupIsAlive(game.Pid()));
    EXPECT_TRUE(PumpUntil([&] { return !ends.empty(); }));
}

TEST_F(GameProcessTest, GameThatWillNotDieIsGivenUpAtTheDeadline) {
    ASSERT_TRUE(game.Start(Launch({Script("game.sh", "exec sleep 1000\n")})));
    probe.isRunning = [](long) { return true; };
    probe.kill = [](long) { return platform::Result::Success(); }; // "sent", changes nothing

    std::vector<bool> results;
    game.Stop([&](const platform::Result& stopped) { results.push_back(stopped.Ok()); });
    EXPECT_TRUE(game.IsStopping());
    EXPECT_GE(probe.kills, 1);

    const int killsBefore = probe.kills;
    clock.Advance(GameProcess::StopDeadlineMs - 1);
    NextLook();
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(game.IsStopping());
    EXPECT_GT(probe.kills, killsBefore); // each look sends the signal again

    // A second stop while the first is in progress (the window closed during a Kill) sends no
    // signal and sets no new deadline; it is told the first one's outcome.
    const int kills = probe.kills;
    std::vector<bool> second;
    game.Stop([&](const platform::Result& stopped) { second.push_back(stopped.Ok()); });
    EXPECT_EQ(kills, probe.kills);
    EXPECT_TRUE(second.empty());

    clock.Advance(2);
    NextLook();
    EXPECT_EQ(std::vector<bool>{false}, results);
    EXPECT_EQ(std::vector<bool>{false}, second);
    EXPECT_FALSE(game.IsStopping());
    EXPECT_TRUE(game.IsRunning());
    // Nothing more happens after the stop gave up.
    NextLook();
    EXPECT_EQ(1u, results.size());
    EXPECT_TRUE(ends.empty());

    // A new stop once the game can die again ends it.
    probe.isRunning = nullptr;
    probe.kill = nullptr;
    bool stopped = false;
    game.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
    ASSERT_TRUE(PumpUntil([&] { return stopped; }));
    EXPECT_FALSE(game.IsRunning());
    EXPECT_EQ(std::vector<bool>{false}, second);
}

TEST_F(GameProcessTest, LateEndOfAnEarlierGameDoesNotReachTheNextOne) {
    const wxString program = Script("game.sh", "exec sleep 1000\n");
    ASSERT_TRUE(game.Start(Launch({program})));
    const long first = game.Pid();
    // The probe answers "gone" at once and the toolkit's note of the end is late: at the
    // deadline the stop is done (and the next game started) before the event loop has seen the
    // first game end.
    probe.isRunning = [](long) { return false; };
    probe.kill = [](long) { return platform::Result::Success(); };
    long second = 0;
    game.Stop([&](const platform::Result& stopped) {
        EXPECT_TRUE(stopped);
        ASSERT_TRUE(game.Start(Launch({program})));
        second = game.Pid();
    });
    EXPECT_EQ(0, second);
    clock.Advance(GameProcess::StopDeadlineMs);
    NextLook();
    probe.kill = nullptr;
    ASSERT_TRUE(testing_processes::KillGroupAndLeader(first));
    ASSERT_GT(second, 0);
    ASSERT_NE(first, second);
    probe.isRunning = nullptr;

    // The stop's callback started the next game: the first one's end is not told over it.
    ASSERT_TRUE(PumpUntil([&] { return !Unreaped(first); }));
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(game.IsRunning());
    EXPECT_EQ(second, game.Pid());

    // The second game's own end still comes through.
    ASSERT_TRUE(testing_processes::KillGroupAndLeader(second));
    ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
    EXPECT_EQ(std::vector<int>{-9}, ends);
    EXPECT_FALSE(game.IsRunning());
}

TEST_F(GameProcessTest, EndAfterTheObjectIsGoneIsNotPassedOn) {
    // The object lives in memory that stays untouched after it is destroyed, so that an end
    // passed on to it all the same would still reach its handler and show here.
    alignas(GameProcess) unsigned char memory[sizeof(GameProcess)];
    int called = 0;
    auto* gone = new (memory) GameProcess(probe, clock);
    gone->SetEndHandler([&called](const game::GameEnd&) { ++called; });
    const bool started = gone->Start(Launch({Script("game.sh", "exec sleep 1000\n")})).Ok();
    const long pid = gone->Pid();
    gone->~GameProcess();
    ASSERT_TRUE(started);

    ASSERT_TRUE(testing_processes::KillGroupAndLeader(pid));
    ASSERT_TRUE(PumpUntil([&] { return !Unreaped(pid); }));
    EXPECT_EQ(0, called);
}

TEST_F(GameProcessTest, StopWithoutAGameIsDoneAtOnce) {
    std::vector<bool> results;
    game.Stop([&](const platform::Result& stopped) { results.push_back(stopped.Ok()); });
    EXPECT_EQ(std::vector<bool>{true}, results);
    EXPECT_FALSE(game.IsStopping());
    EXPECT_FALSE(game.IsRunning());
}

} // namespace

namespace {

// A process that has nothing to do with the game: a child of the test, not of the game.
pid_t StartUnrelated() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("sleep", "sleep", "1000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Starts an unrelated process under the id `pid`, which must be free: the id a game's process
// had is given to another program, as the system does once ids wrap around. 0 where ids cannot
// be chosen here (the test is then skipped, saying why).
pid_t StartUnrelatedAs(long pid) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (FILE* last = std::fopen("/proc/sys/kernel/ns_last_pid", "w")) {
            const bool written = std::fprintf(last, "%ld", pid - 1) > 0;
            if (std::fclose(last) != 0 || !written)
                return 0;
        } else {
            return 0;
        }
        const pid_t started = StartUnrelated();
        if (started == pid)
            return started;
        // Another process of the machine took the id first: try again.
        ::kill(started, SIGKILL);
        ::waitpid(started, nullptr, 0);
    }
    return 0;
}

// A process known by a descriptor of its own, taken while it runs: a later process given its
// id (as another test run beside this one may arrange) is never taken for it.
class HeldProcess {
public:
    explicit HeldProcess(long pid)
        : fd_(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0))) {}
    ~HeldProcess() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;
    bool Alive() const {
        pollfd ended{fd_, POLLIN, 0};
        return fd_ >= 0 && ::poll(&ended, 1, 0) == 0;
    }

private:
    int fd_;
};

void EndUnrelated(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

TEST_F(GameProcessTest, StopEndsHelpersThatLeftTheGameAndItsGroup) {
    // Each way a helper leaves: its own session, a classic daemon (fork, new session, fork, the
    // middle one ends), and a double fork; then the game's own process ends while they run.
    const wxString program = Script("game.sh", "setsid -f sh -c 'echo $$ > one; exec sleep 1000'\n"
                                               "setsid sh -c 'sleep 1000 & echo $! > two' &\n"
                                               "( (sleep 1000 & echo $! > three) & )\n"
                                               "echo $$ > own\n"
                                               "sleep 0.3\n"
                                               "exit 0\n");
    ASSERT_TRUE(game.Start(Launch({program})));
    std::vector<std::unique_ptr<HeldProcess>> helpers;
    for (const char* name : {"one", "two", "three"}) {
        ASSERT_TRUE(PumpUntil([&] { return !ReadFile(dir / name).empty(); })) << name;
        helpers.push_back(std::make_unique<HeldProcess>(std::stol(ReadFile(dir / name))));
    }
    // The game's own process has ended, and the game has been looked at since: its helpers keep
    // it running.
    ASSERT_TRUE(PumpUntil([&] { return !ReadFile(dir / "own").empty(); }));
    const long own = std::stol(ReadFile(dir / "own"));
    ASSERT_TRUE(PumpUntil([&] { return !platform::ProcessIsAlive(own); }))
        << "the game's own process did not end";
    ASSERT_TRUE(WaitForLooks(2)) << "the game was not looked at after its own process ended";
    for (const auto& helper : helpers)
        ASSERT_TRUE(helper->Alive());
    EXPECT_TRUE(game.IsRunning());
    EXPECT_EQ(game::GameState::Running, game.State());
    EXPECT_TRUE(ends.empty());

    bool stopped = false;
    game.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
    EXPECT_EQ(game::GameState::Stopping, game.State());
    ASSERT_TRUE(PumpUntil([&] { return stopped; }));
    for (const auto& helper : helpers)
        EXPECT_FALSE(helper->Alive());
    EXPECT_EQ(game::GameState::Ended, game.State());
    // The exit code told is the game's own process's.
    EXPECT_EQ(std::vector<int>{0}, ends);
}

TEST_F(GameProcessTest, OrphansOfTheGameLeaveNoZombieBehind) {
    // Ten short-lived daemons that end while the game plays on.
    const wxString program = Script(
        "game.sh", "for i in 1 2 3 4 5 6 7 8 9 10; do ( (sleep 0.2; touch done$i) & ); done\n"
                   "exec sleep 1000\n");
    // (What earlier tests' stand-ins left to this test program, as its harness adopts them.)
    const std::vector<long> before = testing_processes::ZombieDescendants();
    auto newZombies = [&before] {
        std::vector<long> zombies;
        for (const long zombie : testing_processes::ZombieDescendants()) {
            if (std::find(before.begin(), before.end(), zombie) == before.end())
                zombies.push_back(zombie);
        }
        return zombies;
    };
    ASSERT_TRUE(game.Start(Launch({program})));
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(PumpUntil([&] { return Exists(dir / wxString::Format("done%d", i)); }));
    // Each has been reaped (by whatever holds the game) once it has ended.
    EXPECT_TRUE(PumpUntil([&] { return newZombies().empty(); }))
        << newZombies().size() << " zombies";
    EXPECT_TRUE(game.IsRunning());
}

TEST_F(GameProcessTest, IdsOfEndedProcessesGivenToOtherProgramsAreNeverSignalled) {
    // The game's own process ends while its child plays on; its id then goes to an unrelated
    // program, which neither a stop nor the end of the game may touch.
    const wxString program = Script("game.sh", "echo $$ > game.pid\n"
                                               "sleep 1000 &\n"
                                               "echo $! > child.pid\n"
                                               "exit 0\n");
    ASSERT_TRUE(game.Start(Launch({program})));
    ASSERT_TRUE(PumpUntil([&] { return !ReadFile(dir / "child.pid").empty(); }));
    const long gamePid = std::stol(ReadFile(dir / "game.pid"));
    const HeldProcess child(std::stol(ReadFile(dir / "child.pid")));
    ASSERT_TRUE(child.Alive());
    ASSERT_TRUE(PumpUntil([&] { return !Unreaped(gamePid); }));
    const pid_t unrelated = StartUnrelatedAs(gamePid);
    if (unrelated == 0)
        GTEST_SKIP() << "process ids cannot be chosen on this machine (ns_last_pid)";
    EXPECT_TRUE(game.IsRunning());

    bool stopped = false;
    game.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
    ASSERT_TRUE(PumpUntil([&] { return stopped; }));
    EXPECT_FALSE(child.Alive());
    EXPECT_TRUE(platform::ProcessIsAlive(unrelated));
    EXPECT_FALSE(game.IsRunning());
    EndUnrelated(unrelated);
}

TEST(ProcessProbe, AHeldProcessIsNeverTakenForALaterOneWithItsId) {
    const pid_t first = StartUnrelated();
    platform::ProcessProbe probe;
    probe.Hold(first, platform::ProcessProbe::Holding::Followed);
    EXPECT_TRUE(probe.IsRunning(first));
    EndUnrelated(first);
    const pid_t later = StartUnrelatedAs(first);
    if (later == 0)
        GTEST_SKIP() << "process ids cannot be chosen on this machine (ns_last_pid)";
    EXPECT_FALSE(probe.IsRunning(first));
    EXPECT_FALSE(probe.Kill(first));
    EXPECT_FALSE(probe.HoldsForWriting(first, "/proc/self/exe"));
    EXPECT_TRUE(platform::ProcessIsAlive(later));
    EndUnrelated(later);
}

TEST(ProcessProbe, AKillSaysWhyItReachedNothing) {
    // Either way the process is held as followed, then killed: while it lives the kill reaches
    // it; once it has ended and been collected, the system's own words say why nothing was
    // reached.
    for (const bool endedFirst : {false, true}) {
        SCOPED_TRACE(endedFirst ? "ended before the kill" : "alive");
        const pid_t pid = StartUnrelated();
        platform::ProcessProbe probe;
        ASSERT_TRUE(probe.Hold(pid, platform::ProcessProbe::Holding::Followed));
        if (endedFirst)
            EndUnrelated(pid);
        const platform::Result killed = probe.Kill(pid);
        if (endedFirst) {
            EXPECT_FALSE(killed.Ok());
            EXPECT_EQ(static_cast<unsigned long>(ESRCH), killed.Code());
            EXPECT_EQ(wxSysErrorMsgStr(ESRCH), killed.Words());
        } else {
            EXPECT_TRUE(killed.Ok()) << killed.Words();
            EXPECT_TRUE(killed.Words().empty());
            ::waitpid(pid, nullptr, 0);
        }
    }
}

TEST_F(GameProcessTest, WinesOwnProcessesOfThePrefixAreKnownByWhatTheyAre) {
    // The game's first Wine process may start its prefix's server and Wine's services, which
    // then serve the player's other programs of that prefix too: the game is over without them,
    // and a stop leaves them running. What only looks like them (a helper of the game named as
    // a Wine service, a service of another prefix, Wine's own server program run for another
    // prefix) is the game's: waited for and ended with it.
    const wxString prefix = dir / "prefix";
    const wxString otherPrefix = dir / "other prefix";
    for (const wxString& p : {prefix, otherPrefix}) {
        MakeDirs(p + "/drive_c/windows/system32");
        MakeDirs(p + "/dosdevices");
        ASSERT_EQ(0, ::symlink("../drive_c", testing_files::Native(p + "/dosdevices/c:").c_str()));
    }
    // Wine's own folder holds its server and its loader (copies of sleep, so that each is the
    // program itself).
    MakeDirs(dir / "wine/bin");
    for (const char* program : {"wineserver", "wine64"}) {
        const std::string copy = testing_files::Native(dir / "wine/bin/" + wxString(program));
        ASSERT_EQ(0, ::system(("cp /bin/sleep '" + copy + "'").c_str()));
    }
    MakeDirs(dir / "helpers");
    ASSERT_EQ(0,
              ::symlink("/bin/sleep", testing_files::Native(dir / "helpers/explorer.exe").c_str()));
    // Each starts in a session of its own and writes its id to the file named.
    struct Process {
        const char* file;
        const char* command; // run by bash with WINEPREFIX set as below
        bool otherPrefix;
        bool winesOwn;
    };
    const Process processes[] = {
        {"server", "exec \"$W/wine/bin/wineserver\" 1000", false, true},
        {"service", "exec -a 'C:\\windows\\system32\\services.exe' sleep 1000", false, true},
        {"service in other case", "exec -a 'c:/Windows/System32/Explorer.EXE' sleep 1000", false,
         true},
        {"helper named explorer.exe", "exec \"$W/helpers/explorer.exe\" 1000", false, false},
        {"helper shown as explorer.exe", "exec -a explorer.exe sleep 1000", false, false},
        {"game's own program by a Windows path", "exec -a 'C:\\Games\\helper.exe' sleep 1000",
         false, false},
        {"service of another prefix", "exec -a 'C:\\windows\\system32\\services.exe' sleep 1000",
         true, false},
        {"server run for another prefix", "exec \"$W/wine/bin/wineserver\" 1000", true, false},
        // (Wine's loader runs the game's Windows programs too, under their own names.)
        {"Wine's loader before it shows its program", "exec \"$W/wine/bin/wine64\" 1000", false,
         false},
    };
    std::string startAll, startWines;
    int n = 0;
    for (const Process& p : processes) {
        const wxString runIn = p.otherPrefix ? otherPrefix : prefix;
        const wxString one = dir / wxString::Format("start%d.sh", n++);
        WriteFile(one, "echo $$ > \"" + std::string(p.file) + "\"\n" + p.command + "\n");
        const std::string line = "WINEPREFIX='" + testing_files::Native(runIn) +
                                 "' setsid -f bash '" + testing_files::Native(one) + "'\n";
        startAll += line;
        if (p.winesOwn)
            startWines += line;
    }
    WriteScript(dir / "start-all.sh", "#!/bin/sh\n" + startAll);
    WriteScript(dir / "start-wines.sh", "#!/bin/sh\n" + startWines);
    struct Case {
        const char* name;
        const char* start;
        std::string game;
        bool stop;
        bool winesOnly;
    };
    const Case cases[] = {
        {"the game is stopped", "start-all.sh", "exec sleep 1000\n", true, false},
        {"the game ends, its helpers play on", "start-all.sh", "sleep 0.3\nexit 0\n", false, false},
        {"the game ends, only Wine's are left", "start-wines.sh", "sleep 0.3\nexit 0\n", false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        for (const Process& p : processes)
            ::unlink(testing_files::Native(dir / p.file).c_str());
        ::unlink(testing_files::Native(dir / "own").c_str());
        LaunchSpec launch =
            Launch({Script("game.sh", "echo $$ > own\n\"$1\"\n" + c.game), dir / c.start});
        launch.environment["W"] = dir.path();
        launch.environment["WINEPREFIX"] = prefix;
        launch.wine.prefix = prefix;
        launch.wine.folders = {dir / "wine/bin"};
        ASSERT_TRUE(game.Start(launch));
        std::vector<std::pair<const Process*, std::unique_ptr<HeldProcess>>> started;
        for (const Process& p : processes) {
            if (c.winesOnly && !p.winesOwn)
                continue;
            ASSERT_TRUE(PumpUntil([&] { return !ReadFile(dir / p.file).empty(); })) << p.file;
            // (bash took the command's name once it has exec'd: wait for that.)
            const long pid = std::stol(ReadFile(dir / p.file));
            ASSERT_TRUE(PumpUntil([&] {
                return testing_files::ReadFile("/proc/" + std::to_string(pid) + "/comm") !=
                       "bash\n";
            }));
            started.emplace_back(&p, std::make_unique<HeldProcess>(pid));
        }
        if (c.stop) {
            bool stopped = false;
            game.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
            ASSERT_TRUE(PumpUntil([&] { return stopped; }));
            EXPECT_TRUE(PumpUntil([&] { return !ends.empty(); }));
            EXPECT_FALSE(game.IsRunning());
        } else if (c.winesOnly) {
            // Only Wine's are left: the game is over.
            EXPECT_TRUE(PumpUntil([&] { return !ends.empty(); }));
            EXPECT_FALSE(game.IsRunning());
        } else {
            // The game's own process has ended, and the game has been looked at since: what of
            // it is left keeps it running.
            ASSERT_TRUE(PumpUntil([&] { return !ReadFile(dir / "own").empty(); }));
            const long own = std::stol(ReadFile(dir / "own"));
            ASSERT_TRUE(PumpUntil([&] { return !platform::ProcessIsAlive(own); }))
                << "the game's own process did not end";
            ASSERT_TRUE(WaitForLooks(2)) << "the game was not looked at after its own end";
            EXPECT_TRUE(game.IsRunning());
            EXPECT_TRUE(ends.empty());
        }
        for (const auto& [p, held] : started) {
            if (c.stop || p->winesOwn) {
                EXPECT_EQ(p->winesOwn, held->Alive()) << p->file;
            }
        }
        // Whatever is left ends here: the game with its own helpers, then Wine's.
        EndGame();
        for (const auto& [p, held] : started) {
            if (held->Alive())
                ::kill(static_cast<pid_t>(-std::stol(ReadFile(dir / p->file))), SIGKILL);
            EXPECT_TRUE(PumpUntil([&] { return !held->Alive(); })) << p->file;
        }
    }
}

namespace {
// The line of /proc/PID/status that starts with `key` (its value only), as the stand-in game
// wrote it.
std::string StatusLine(const std::string& status, const std::string& key) {
    const size_t at = status.find(key + ":\t");
    if (at == std::string::npos)
        return "(missing)";
    const size_t from = at + key.size() + 2;
    return status.substr(from, status.find('\n', from) - from);
}
} // namespace

TEST_F(GameProcessTest, TheGameStartsWithDefaultSignalsAndNothingHeldBack) {
    // This program ignores signals an exec would pass on as ignored: SIGPIPE (as the window's
    // toolkit does) and SIGHUP (as when started through nohup); and a stop may be under way.
    struct sigaction pipeBefore {
    }, hangupBefore{};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(0, ::sigaction(SIGPIPE, &ignore, &pipeBefore));
    ASSERT_EQ(0, ::sigaction(SIGHUP, &ignore, &hangupBefore));
    struct Restore {
        struct sigaction pipe, hangup;
        ~Restore() {
            ::sigaction(SIGPIPE, &pipe, nullptr);
            ::sigaction(SIGHUP, &hangup, nullptr);
        }
    } restore{pipeBefore, hangupBefore};

    // The stand-in game reads its own signal state (grep is the game's process after the exec).
    const wxString program =
        Script("game.sh", "exec grep -E '^Sig(Blk|Ign)' /proc/self/status > signals.txt\n");
    ASSERT_TRUE(RunToEnd(Launch({program})));
    const std::string status = ReadFile(dir / "signals.txt");
    EXPECT_EQ("0000000000000000", StatusLine(status, "SigBlk")) << status;
    EXPECT_EQ("0000000000000000", StatusLine(status, "SigIgn")) << status;
    EXPECT_EQ(std::vector<int>{0}, ends);

    // This program still takes a write to a closed pipe as a failed write, not as its end.
    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe(pipeEnds));
    ::close(pipeEnds[0]);
    errno = 0;
    EXPECT_EQ(-1, ::write(pipeEnds[1], "x", 1));
    EXPECT_EQ(EPIPE, errno);
    ::close(pipeEnds[1]);
}

TEST_F(GameProcessTest, AnEndTheSystemRefusesIsToldWithItsReasonWhenTheStopGivesUp) {
    struct Case {
        const char* what;
        bool refused; // the system says why; otherwise the game simply does not go
    };
    const Case cases[] = {{"refused", true}, {"not gone in time", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ends.clear();
        ASSERT_TRUE(game.Start(Launch({Script("game.sh", "exec sleep 1000\n")})));
        probe.isRunning = [](long) { return true; };
        probe.kill = [&c](long) {
            if (!c.refused)
                return platform::Result::Success();
            // As for a game of another user; what the system's error code says meanwhile is
            // no longer read.
            errno = 0;
            return platform::Result::Failure(EPERM, wxSysErrorMsgStr(EPERM));
        };
        std::vector<platform::Result> results;
        game.Stop([&](const platform::Result& stopped) { results.push_back(stopped); });
        EXPECT_TRUE(results.empty());
        clock.Advance(GameProcess::StopDeadlineMs);
        NextLook();
        ASSERT_EQ(1u, results.size());
        EXPECT_FALSE(results[0]);
        EXPECT_TRUE(game.IsRunning());
        EXPECT_EQ(c.refused
                      ? wxSysErrorMsgStr(EPERM)
                      : wxString("It was still running 10 seconds after it was asked to end."),
                  results[0].Words());
        EXPECT_EQ(c.refused ? static_cast<unsigned long>(EPERM) : 0ul, results[0].Code());
        EXPECT_TRUE(ends.empty());
        EndGame();
    }
}

TEST_F(GameProcessTest, AServerStopThatCannotBeRunIsToldWithTheSystemsReason) {
    struct Problem {
        wxString what;
        platform::Result why;
    };
    std::vector<Problem> problems;
    game.SetProblemHandler([&](const wxString& what, const platform::Result& why) {
        problems.push_back({what, why});
    });
    struct Case {
        const char* what;
        wxString server;
        bool told;
        int error; // the system's reason, when told
    };
    WriteFile(dir / "not executable", "#!/bin/sh\nexit 0\n");
    MakeDirs(dir / "a folder");
    const Case cases[] = {
        {"missing", dir / "no such wineserver", true, ENOENT},
        {"not executable", dir / "not executable", true, EACCES},
        {"a folder", dir / "a folder", true, EISDIR},
        // (The server says 1 when none ran: no failure.) It notes its id, for its end to be
        // awaited.
        {"runs and says no server ran",
         Script("wineserver",
                "echo $$ > '" + testing_files::Native(dir / "server.pid") + "'\nexit 1\n"),
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        problems.clear();
        LaunchSpec launch = Launch({Script("game.sh", "exec sleep 1000\n")});
        launch.stopArgv = {c.server, "-k"};
        ASSERT_TRUE(game.Start(launch));
        bool stopped = false;
        game.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
        ASSERT_TRUE(PumpUntil([&] { return stopped; }));
        // The server's end comes through the event loop too: what is told is told once the
        // toolkit has reaped it.
        if (c.told) {
            ASSERT_TRUE(PumpUntil([&] { return !problems.empty(); })) << "nothing was told";
        } else {
            ASSERT_TRUE(PumpUntil([&] {
                const std::string server = ReadFile(dir / "server.pid");
                return !server.empty() && server.back() == '\n' && !Unreaped(std::stol(server));
            })) << "the server did not run or was not reaped";
        }
        ASSERT_EQ(c.told ? 1u : 0u, problems.size());
        if (c.told) {
            EXPECT_EQ("Can't end the other programs of the game's Wine prefix!", problems[0].what);
            EXPECT_EQ(c.server + ": " + wxSysErrorMsgStr(c.error), problems[0].why.Words());
            EXPECT_EQ(static_cast<unsigned long>(c.error), problems[0].why.Code());
        }
    }
}

TEST_F(GameProcessTest, AGameFoundIsFollowedOnlyIfItsIdIsStillItsOwn) {
    // The game started elsewhere is found; before it is taken in hand it ends and its id goes
    // to an unrelated program, which must not be taken for the game.
    const wxString install = dir / "install";
    MakeDirs(install);
    ASSERT_EQ(0, ::symlink("/bin/sleep", testing_files::Native(install + "/gta_sa.exe").c_str()));
    const std::string exe = testing_files::Native(install + "/gta_sa.exe");
    const pid_t found = ::fork();
    if (found == 0) {
        ::execl(exe.c_str(), exe.c_str(), "1000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    platform::ProgramLookout lookout(game::GameProcessNames());
    std::shared_ptr<platform::ProcessInHand> inHand;
    long pid = 0;
    const bool seen = testing_events::WaitUntil([&] {
        pid = game::FindGameStartedElsewhere(lookout, install, game::LaunchRoute{}, dir / "home",
                                             &inHand);
        return pid == found;
    });
    ASSERT_TRUE(seen) << "the game started elsewhere (" << found << ") was not found: " << pid;
    ASSERT_TRUE(inHand);

    EndUnrelated(found);
    const pid_t unrelated = StartUnrelatedAs(found);
    if (unrelated == 0)
        GTEST_SKIP() << "process ids cannot be chosen on this machine (ns_last_pid)";
    EXPECT_FALSE(game.Adopt(pid, LaunchSpec{}, inHand));
    EXPECT_FALSE(game.IsRunning());
    EXPECT_TRUE(platform::ProcessIsAlive(unrelated));
    EndUnrelated(unrelated);
}

TEST_F(GameProcessTest, AHolderEndedFromOutsideIsNoGameErrorAndItsGameIsStillFollowedWhole) {
    // The game starts a child and a daemon of its own; then its holder is killed from outside.
    // What the holder had in its care plays on: followed until the last of it ends, ended whole
    // by a stop, and no "-9" of the holder's is told as the game's.
    struct Case {
        const char* name;
        bool stop;
    };
    const Case cases[] = {{"stopped", true}, {"its processes end by themselves", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        for (const char* file : {"child", "daemon", "go"})
            ::unlink(testing_files::Native(dir / file).c_str());
        // Each waits for `go` (once the holder is gone) before it ends by itself, when asked to.
        const std::string wait =
            c.stop ? "exec sleep 1000" : "while [ ! -e go ]; do sleep 0.05; done; sleep 0.2";
        const wxString program = Script("game.sh", "sh -c 'echo $$ > child; " + wait + "' &\n" +
                                                       "setsid -f sh -c 'echo $$ > daemon; " +
                                                       wait + "'\n" + wait + "\n");
        ASSERT_TRUE(game.Start(Launch({program})));
        const long holder = game.Pid();
        std::vector<std::unique_ptr<HeldProcess>> helpers;
        for (const char* name : {"child", "daemon"}) {
            ASSERT_TRUE(PumpUntil([&] { return !ReadFile(dir / name).empty(); })) << name;
            helpers.push_back(std::make_unique<HeldProcess>(std::stol(ReadFile(dir / name))));
        }
        // Looked at (and so noted) a few times while the holder lives.
        ASSERT_TRUE(WaitForLooks(4)) << "the game was not looked at while its holder lived";
        ASSERT_EQ(0, ::kill(static_cast<pid_t>(holder), SIGKILL));
        // The toolkit has told the holder's end, and the game has been looked at since.
        ASSERT_TRUE(PumpUntil([&] { return !Unreaped(holder); }));
        ASSERT_TRUE(WaitForLooks(2)) << "the game was not looked at after its holder's end";
        EXPECT_TRUE(game.IsRunning());
        EXPECT_TRUE(ends.empty());
        for (const auto& helper : helpers)
            ASSERT_TRUE(helper->Alive());
        if (c.stop) {
            bool stopped = false;
            game.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
            ASSERT_TRUE(PumpUntil([&] { return stopped; }));
        } else {
            WriteFile(dir / "go", "");
        }
        ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
        EXPECT_EQ(std::vector<int>{0}, ends);
        EXPECT_FALSE(game.IsRunning());
        for (const auto& helper : helpers)
            EXPECT_FALSE(helper->Alive());
    }
}

TEST_F(GameProcessTest, AGameStartedHereIsTakenBackByTheNextProgramAsItsOwn) {
    // The program that started the game ends (killed, crashed) while the game runs; the next
    // one takes it back as its own: a stop ends all of it, and its end is told with its own exit
    // code. Also when only a daemon the game started is left: the game runs until it ends, and
    // no second game can be started beside it. The same where the session gives no runtime
    // folder (a `su` shell), to either program: the record then lies in the program's data.
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    testing_files::EnvGuard runtimeEnv("XDG_RUNTIME_DIR");
    testing_files::EnvGuard dataEnv("XDG_DATA_HOME");
    dataEnv.Set(dir / "data");
    const std::string lasting = testing_files::Native(dir / "data/Brimvale/running");
    struct Case {
        const char* name;
        bool gamePlaysOn;
        bool runtimeAtStart;    // the program that starts the game has a runtime folder
        bool runtimeAtTakeBack; // and the one that takes it back
    };
    const Case cases[] = {
        {"the game and its daemon run", true, true, true},
        {"only its daemon is left", false, true, true},
        {"no runtime folder: the game and its daemon run", true, false, false},
        {"no runtime folder: only its daemon is left", false, false, false},
        {"started without a runtime folder, taken back with one", true, false, true},
    };
    const auto runtimeFolder = [&](bool set) {
        if (set)
            runtimeEnv.Set(wxString(runtime.c_str(), wxConvFile));
        else
            runtimeEnv.Unset();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        for (const char* file : {"daemon", "game", "go"})
            ::unlink(testing_files::Native(dir / file).c_str());
        const std::string record = (c.runtimeAtStart ? runtime : lasting) + "/brimvale-game";
        runtimeFolder(c.runtimeAtStart);
        const wxString program = Script(
            "game.sh", std::string("setsid -f sh -c 'echo $$ > daemon; while [ ! -e go ]; do "
                                   "sleep 0.05; done'\n") +
                           "echo $$ > game\n" + (c.gamePlaysOn ? "exec sleep 1000\n" : "exit 3\n"));
        long holder = 0;
        {
            platform::ProcessProbe firstProbe;
            GameProcess first(firstProbe, clock);
            ASSERT_TRUE(first.Start(Launch({program})));
            holder = first.Pid();
            ASSERT_TRUE(PumpUntil([&] { return !ReadFile(dir / "daemon").empty(); }));
            ASSERT_TRUE(PumpUntil([&] { return !ReadFile(dir / "game").empty(); }));
            ASSERT_TRUE(PumpUntil([&] { return Exists(record); }));
            if (!c.gamePlaysOn) {
                const long own = std::stol(ReadFile(dir / "game"));
                ASSERT_TRUE(PumpUntil([&] { return !platform::ProcessIsAlive(own); }));
            }
        } // that program is gone: nothing of the game was stopped
        runtimeFolder(c.runtimeAtTakeBack);
        const HeldProcess daemon(std::stol(ReadFile(dir / "daemon")));
        const HeldProcess own(std::stol(ReadFile(dir / "game")));
        ASSERT_TRUE(daemon.Alive());
        ASSERT_TRUE(platform::ProcessIsAlive(holder));

        ASSERT_TRUE(game.TakeBack(LaunchSpec{}));
        EXPECT_TRUE(game.IsRunning());
        EXPECT_FALSE(game.IsAdopted());
        EXPECT_EQ(holder, game.Pid());
        // It is the game: nothing else starts beside it, and it is not taken twice.
        EXPECT_FALSE(game.TakeBack(LaunchSpec{}));
        // Looked at since, it still runs.
        ASSERT_TRUE(WaitForLooks(2)) << "the game taken back was not looked at";
        EXPECT_TRUE(game.IsRunning());
        if (c.gamePlaysOn) {
            bool stopped = false;
            game.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
            ASSERT_TRUE(PumpUntil([&] { return stopped; }));
            EXPECT_EQ(std::vector<int>{-9}, ends);
        } else {
            WriteFile(dir / "go", "");
            ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
            EXPECT_EQ(std::vector<int>{3}, ends);
        }
        EXPECT_FALSE(game.IsRunning());
        EXPECT_FALSE(daemon.Alive());
        EXPECT_FALSE(own.Alive());
        EXPECT_TRUE(PumpUntil([&] { return !platform::ProcessIsAlive(holder); }));
        // Nothing is left to take back.
        EXPECT_FALSE(Exists(record));
        EXPECT_FALSE(game.TakeBack(LaunchSpec{}));
    }
}

namespace {
// The start time of process `pid` (field 22 of its stat), or 0.
unsigned long long StartTimeOf(long pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int number = 3; number < 22 && fields >> field; ++number) {
    }
    unsigned long long start = 0;
    fields >> start;
    return start;
}

// `path` with every link resolved; empty when it leads nowhere.
std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The system's id of this boot.
std::string ThisBoot() {
    std::string id = ReadFile("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && id.back() == '\n')
        id.pop_back();
    return id;
}

// No runtime folder, and the program's data in `data`, while it lives.
struct WithoutRuntimeFolder {
    explicit WithoutRuntimeFolder(const wxString& data) {
        runtime.Unset();
        dataHome.Set(data);
    }
    testing_files::EnvGuard runtime{"XDG_RUNTIME_DIR"};
    testing_files::EnvGuard dataHome{"XDG_DATA_HOME"};
};
} // namespace

TEST_F(GameProcessTest, TheRecordIsKeptAndReadOnlyInAFolderOfThePlayersOwn) {
    // Without a runtime folder the record lies in a folder of the program's data, which must be
    // the player's alone. One that is a link, open to the group or to others, or another user's
    // is neither read (a record of a live holder there is not believed) nor written (a game
    // started meanwhile is told of no record, and the one there stays); once it is the player's
    // alone again, the record's game is taken back.
    const WithoutRuntimeFolder without(dir / "data");
    const std::string folder = testing_files::Native(dir / "data/Brimvale/running");
    const std::string record = folder + "/brimvale-game";
    const std::string aside = folder + ".real";
    const auto mode = [&](mode_t bits) { return ::chmod(folder.c_str(), bits) == 0; };
    struct Case {
        const char* what;
        std::function<bool()> spoil;
        std::function<bool()> mend;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to a folder of the player's own",
         [&] {
             return ::rename(folder.c_str(), aside.c_str()) == 0 &&
                    ::symlink(aside.c_str(), folder.c_str()) == 0;
         },
         [&] {
             return ::unlink(folder.c_str()) == 0 && ::rename(aside.c_str(), folder.c_str()) == 0;
         },
         false},
        {"open to the group", [&] { return mode(0770); }, [&] { return mode(0700); }, false},
        {"open to others", [&] { return mode(0705); }, [&] { return mode(0700); }, false},
        // (Last: skipped without root.)
        {"another user's", [&] { return ::chown(folder.c_str(), 65534, 65534) == 0; },
         [&] { return ::chown(folder.c_str(), ::getuid(), ::getgid()) == 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !testing_files::HasRootPowers())
            GTEST_SKIP() << "giving the folder to another user needs root: the rest of this test "
                            "was not run";
        ends.clear();
        long holder = 0;
        {
            platform::ProcessProbe firstProbe;
            GameProcess first(firstProbe, clock);
            ASSERT_TRUE(first.Start(Launch({Script("game.sh", "exec sleep 1000\n")})));
            holder = first.Pid();
            ASSERT_TRUE(PumpUntil([&] { return Exists(record); }));
        } // that program is gone: nothing of the game was stopped
        const HeldProcess held(holder);
        const std::string recorded = ReadFile(record);
        ASSERT_TRUE(c.spoil());

        platform::ProcessProbe laterProbe;
        GameProcess later(laterProbe, clock);
        EXPECT_FALSE(later.TakeBack(LaunchSpec{}));
        {
            platform::ProcessProbe secondProbe;
            GameProcess second(secondProbe, clock);
            ASSERT_TRUE(second.Start(Launch({Script("other.sh", "exec sleep 1000\n")})));
            const std::string command = "/proc/" + std::to_string(second.Pid()) + "/cmdline";
            ASSERT_TRUE(PumpUntil(
                [&] { return ReadFile(command).find("brimvale-reaper") != std::string::npos; }));
            EXPECT_EQ(std::string::npos, ReadFile(command).find("--record")) << ReadFile(command);
            bool stopped = false;
            second.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
            ASSERT_TRUE(PumpUntil([&] { return stopped && !second.IsRunning(); }));
        }
        EXPECT_EQ(recorded, ReadFile(record));
        EXPECT_TRUE(held.Alive());

        ASSERT_TRUE(c.mend());
        ASSERT_TRUE(later.TakeBack(LaunchSpec{}));
        EXPECT_EQ(holder, later.Pid());
        bool stopped = false;
        later.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
        ASSERT_TRUE(PumpUntil([&] { return stopped && !later.IsRunning(); }));
        EXPECT_TRUE(PumpUntil([&] { return !held.Alive(); }));
        EXPECT_FALSE(Exists(record));
    }
}

TEST_F(GameProcessTest, AnOldRecordWhoseIdCameToAnotherProcessIsNeverTaken) {
    // A record in a lasting folder may outlive the system's start, and the id and start time it
    // names may then belong to any process. Only a holder's program of this user, started in
    // this boot at that time, is taken for the game; any other is left alone (never signalled),
    // and the record goes.
    const WithoutRuntimeFolder without(dir / "data");
    MakeDirs(dir / "data/Brimvale");
    const std::string folder = testing_files::Native(dir / "data/Brimvale/running");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string record = folder + "/brimvale-game";
    // A program that a look at the process takes for a holder: named as one is (a copy of
    // `sleep`), where another user may run it too.
    MakeDirs(dir / "bin");
    const std::string named = testing_files::Native(dir / "bin/brimvale-reaper");
    ASSERT_EQ(0, std::system(("cp /bin/sleep '" + named + "'").c_str()));
    ASSERT_EQ(0, ::chmod(testing_files::Native(dir.path()).c_str(), 0755));
    ASSERT_EQ(0, ::chmod(testing_files::Native(dir / "bin").c_str(), 0755));
    struct Case {
        const char* what;
        std::string program;
        bool asNobody;
        bool thisBoot;
        bool taken;
    };
    const Case cases[] = {
        {"an unrelated program", "/bin/sleep", false, true, false},
        {"a holder's program of this user, from before the system started again", named, false,
         false, false},
        {"the same, started in this boot", named, false, true, true},
        // (Last: skipped without root.)
        {"a holder's program of another user", named, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asNobody && !testing_files::HasRootPowers())
            GTEST_SKIP() << "running a program as another user needs root: the rest of this "
                            "test was not run";
        ends.clear();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (c.asNobody &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(126);
            ::execl(c.program.c_str(), "sleep", "1000", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        const HeldProcess process(pid);
        const std::string exe = ResolvedPath(c.program);
        ASSERT_TRUE(PumpUntil(
            [&] { return ResolvedPath("/proc/" + std::to_string(pid) + "/exe") == exe; }));
        const std::string start = std::to_string(StartTimeOf(pid));
        WriteFile(record, "brimvale-game 2\nboot " + (c.thisBoot ? ThisBoot() : "an-earlier-boot") +
                              "\nholder " + std::to_string(pid) + " " + start + "\ngame " +
                              std::to_string(pid) + " " + start + "\n");

        EXPECT_EQ(c.taken, game.TakeBack(LaunchSpec{}));
        if (c.taken) {
            EXPECT_EQ(pid, game.Pid());
            bool stopped = false;
            game.Stop([&](const platform::Result& result) { stopped = result.Ok(); });
            ASSERT_TRUE(PumpUntil([&] { return stopped && !game.IsRunning(); }));
            EXPECT_FALSE(process.Alive());
        } else {
            EXPECT_FALSE(game.IsRunning());
            EXPECT_TRUE(process.Alive());
            // The record is of a game long over.
            EXPECT_FALSE(Exists(record));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

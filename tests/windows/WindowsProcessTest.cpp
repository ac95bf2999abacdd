// The game as a Windows process: the fake game (a real Windows program) started with a priority,
// followed to its end, killed with its child, and seen holding a save open for writing.
#include "core/game/GameProcess.h"
#include "core/game/LaunchRoute.h"
#include "core/platform/Clock.h"
#include "core/platform/ProcessProbe.h"
#include "core/platform/ProgramLookout.h"
#include "tests/FakeWorld.h"
#include "tests/PumpEvents.h"
#include "tests/TestFiles.h"
#include "tests/TestProcesses.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>

#include <functional>
#include <vector>

#include <windows.h>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::TempDir;
using testing_files::WriteFile;

namespace {

// The fake game's path as this system names it (the build gives the host's path).
wxString FakeGame() {
    wxString path = FAKE_GAME;
    // A leading slash marks a path from a Unix-like host. Wine shows the host's root as drive Z:,
    // so "/build/fake.exe" becomes "Z:\build\fake.exe". A path that begins with a drive letter
    // passes unchanged.
    if (path.StartsWith("/")) {
        path.Replace("/", "\\");
        path = "Z:" + path;
    }
    return path;
}

// Gives 0 until the file ends with a newline, so a number caught half written is not taken for a
// pid: "12" on its way to "1234\n" still reads as 0. Callers poll until the result is above 0.
long ReadPid(const wxString& file) {
    long pid = 0;
    const std::string text = ReadFile(file);
    if (text.empty() || text.back() != '\n')
        return 0;
    wxString(text).Trim().ToLong(&pid);
    return pid;
}

// Both failures, an unopened process and a refused query, give 0. No priority class has that
// value, so a failure cannot match an expected class.
DWORD PriorityClassOf(long pid) {
    HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return 0;
    const DWORD priority = ::GetPriorityClass(process);
    ::CloseHandle(process);
    return priority;
}

class WindowsGameTest : public ::testing::Test {
protected:
    WindowsGameTest() : activate_(&loop_) {
        game.SetEndHandler([this](const game::GameEnd& end) {
            ends.push_back(end.exitCode);
            endsByStop.push_back(end.byStop);
        });
    }

    void TearDown() override {
        if (game.IsRunning()) {
            bool stopped = false;
            game.Stop([&](const platform::Result&) { stopped = true; });
            PumpUntil([&] { return stopped; });
        }
    }

    bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = testing_events::WaitMs) {
        return testing_events::PumpUntil(loop_, condition, timeoutMs);
    }

    // Runs the event loop until the game followed has been looked at `looks` more times (its
    // follow timer's ticks, at each of which the probe notes what the game is made of), or has
    // ended; false when neither came.
    bool WaitForLooks(int looks) {
        const int before = probe.refreshes;
        return PumpUntil([&] { return probe.refreshes >= before + looks || !game.IsRunning(); });
    }

    // Stops the game and waits for the stop's outcome and the end it tells; the outcome.
    bool StopAndWait() {
        bool stopped = false, done = false;
        game.Stop([&](const platform::Result& result) {
            stopped = result.Ok();
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done && !ends.empty(); }));
        return stopped;
    }

    game::LaunchSpec Launch(std::vector<wxString> arguments, int priority = 50) {
        game::LaunchSpec launch;
        launch.argv = {FakeGame()};
        // The arguments follow the program itself: {"exit", "7"} becomes {fake game, "exit", "7"}.
        // The first one picks what the fake game does.
        launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
        launch.workingFolder = dir.path();
        launch.priority = priority;
        return launch;
    }

    TempDir dir;
    testing_world::FakeProbe probe; // the system's answers, its looks counted
    platform::SystemClock clock;
    game::GameProcess game{probe, clock};
    std::vector<int> ends;        // exit codes passed to the end handler, in order
    std::vector<bool> endsByStop; // whether each came while a stop was awaited

private:
    // The loop must be declared before its activator, which takes its address and has to be
    // destroyed first.
    wxEventLoop loop_;
    wxEventLoopActivator activate_;
};

} // namespace

TEST_F(WindowsGameTest, ExitCodeOfTheGameIsReported) {
    for (const int code : {0, 7}) {
        ends.clear();
        endsByStop.clear();
        ASSERT_TRUE(game.Start(Launch({"exit", wxString::Format("%d", code)})));
        ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
        EXPECT_EQ(std::vector<int>{code}, ends);
        EXPECT_EQ(std::vector<bool>{false}, endsByStop);
        EXPECT_FALSE(game.IsRunning());
    }
}

TEST_F(WindowsGameTest, AGameKilledFromOutsideEndsWithoutAStop) {
    ASSERT_TRUE(game.Start(Launch({"wait"})));
    ASSERT_TRUE(testing_processes::KillGroupAndLeader(game.Pid()));
    ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
    EXPECT_EQ(std::vector<int>{-1}, ends);
    EXPECT_EQ(std::vector<bool>{false}, endsByStop);
    EXPECT_FALSE(game.IsRunning());
}

TEST_F(WindowsGameTest, KillEndsTheGameAndItsChildAndReportsMinusOne) {
    const wxString pidFile = dir / "child.pid";
    ASSERT_TRUE(game.Start(Launch({"child", pidFile})));
    long child = 0;
    ASSERT_TRUE(PumpUntil([&] { return (child = ReadPid(pidFile)) > 0; }));
    const long leader = game.Pid();
    ASSERT_TRUE(platform::ProcessIsAlive(child));
    ASSERT_TRUE(platform::ProcessIsAlive(leader));

    EXPECT_TRUE(StopAndWait());
    EXPECT_EQ(std::vector<int>{-1}, ends);
    // The stop's end: no error of the game's, whatever code the kill left.
    EXPECT_EQ(std::vector<bool>{true}, endsByStop);
    EXPECT_FALSE(platform::ProcessIsAlive(leader));
    EXPECT_FALSE(platform::ProcessIsAlive(child));
    EXPECT_FALSE(game.IsRunning());
}

TEST_F(WindowsGameTest, ChildLeftBehindKeepsTheGameRunningUntilKilled) {
    // The game's own process ends; the child it started lives on and is still the game's.
    const wxString pidFile = dir / "child.pid";
    ASSERT_TRUE(game.Start(Launch({"child", pidFile})));
    long child = 0;
    ASSERT_TRUE(PumpUntil([&] { return (child = ReadPid(pidFile)) > 0; }));
    // Ended as soon as its child is there, seen among the game's processes or not: the game's
    // own start, known from its launch, tells that the child is the game's.
    ASSERT_TRUE(testing_processes::KillGroupAndLeader(game.Pid()));
    ASSERT_TRUE(testing_events::WaitUntil([&] { return !platform::ProcessIsAlive(game.Pid()); }));
    // Looked at since, the game still runs.
    ASSERT_TRUE(WaitForLooks(2)) << "the game was not looked at after its own process ended";
    EXPECT_TRUE(game.IsRunning());
    EXPECT_TRUE(ends.empty());

    bool done = false;
    game.Stop([&](const platform::Result&) { done = true; });
    ASSERT_TRUE(PumpUntil([&] { return done && !ends.empty(); }));
    EXPECT_FALSE(platform::ProcessIsAlive(child));
    EXPECT_FALSE(game.IsRunning());
}

TEST_F(WindowsGameTest, GameGetsThePriorityClassOfThePlayersScale) {
    struct Case {
        int priority;
        DWORD priorityClass;
    };
    const Case cases[] = {{0, IDLE_PRIORITY_CLASS},
                          {30, BELOW_NORMAL_PRIORITY_CLASS},
                          {50, NORMAL_PRIORITY_CLASS},
                          {75, ABOVE_NORMAL_PRIORITY_CLASS},
                          {90, HIGH_PRIORITY_CLASS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        ends.clear();
        ASSERT_TRUE(game.Start(Launch({"wait"}, c.priority)));
        EXPECT_EQ(c.priorityClass, PriorityClassOf(game.Pid()));
        bool done = false;
        game.Stop([&](const platform::Result&) { done = true; });
        ASSERT_TRUE(PumpUntil([&] { return done && !ends.empty(); }));
    }
}

TEST_F(WindowsGameTest, GameThatIgnoresPoliteRequestsIsKilledAnyway) {
    ASSERT_TRUE(game.Start(Launch({"stubborn"})));
    const long pid = game.Pid();
    ASSERT_TRUE(platform::ProcessIsAlive(pid));
    bool stopped = false, done = false;
    game.Stop([&](const platform::Result& result) {
        stopped = result.Ok();
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(platform::ProcessIsAlive(pid));
}

TEST_F(WindowsGameTest, SaveIsBeingWrittenWhileAnotherProgramHoldsItOpenForWriting) {
    const wxString save = dir / "GTASAsf1.b";
    WriteFile(save, "old");
    ASSERT_TRUE(game.Start(Launch({"hold", save, "1500"})));
    // The marker file next to the save is the sign that the game has opened it. Asking earlier
    // could come before the file is held.
    ASSERT_TRUE(PumpUntil([&] { return Exists(save + ".open"); }));
    // The plain function and the probe handed to the game must give the same answer.
    EXPECT_TRUE(platform::ProcessHoldsFileForWriting(game.Pid(), save));
    EXPECT_TRUE(probe.HoldsForWriting(game.Pid(), save));
    ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
    EXPECT_EQ(std::vector<int>{0}, ends);
    EXPECT_FALSE(platform::ProcessHoldsFileForWriting(0, save));
    // The save began as the 3 bytes "old", so this size shows that the game really wrote to it.
    EXPECT_EQ(202752u, ReadFile(save).size());

    // Read-only is not being written: the save can be backed up.
    ASSERT_TRUE(testing_files::SetImmutable(save));
    EXPECT_FALSE(platform::ProcessHoldsFileForWriting(0, save));
    EXPECT_FALSE(platform::ProcessHoldsFileForWriting(0, dir / "missing"));
}

TEST_F(WindowsGameTest, GameStartedElsewhereIsFoundByItsFolder) {
    const wxString installFolder = dir / "GTA San Andreas";
    ASSERT_TRUE(wxFileName::Mkdir(installFolder));
    ASSERT_TRUE(::CopyFileW(FakeGame().wc_str(), (installFolder + "\\gta_sa.exe").wc_str(), TRUE));
    platform::ProgramLookout lookout(game::GameProcessNames());
    const game::LaunchRoute route;
    // The program lies in the folder but is not running yet, so the file alone must not count as a
    // game.
    EXPECT_EQ(0, game::FindGameStartedElsewhere(lookout, installFolder, route, wxString()));
    game::LaunchSpec launch = Launch({"wait"});
    // Only the program's path changes. The working folder stays the temporary folder, one level
    // above the program.
    launch.argv[0] = installFolder + "\\gta_sa.exe";
    ASSERT_TRUE(game.Start(launch));
    EXPECT_EQ(game.Pid(),
              game::FindGameStartedElsewhere(lookout, installFolder, route, wxString()));
    // The temporary folder is both the parent of the install folder and the game's working folder,
    // and neither makes it a match.
    EXPECT_EQ(0, game::FindGameStartedElsewhere(lookout, dir.path(), route, wxString()));
    EXPECT_EQ("gta_sa.exe", platform::ProcessName(game.Pid()));
}

TEST_F(WindowsGameTest, KillEndsAChildThatOutlivedTheGameAndTheGrandchildItStarted) {
    // The game's own process ends at once; its child and the grandchild the child started at
    // once play on, and are still the game's.
    const wxString childFile = dir / "child.pid";
    const wxString grandchildFile = dir / "grandchild.pid";
    ASSERT_TRUE(game.Start(Launch({"family", childFile, grandchildFile})));
    long child = 0, grandchild = 0;
    ASSERT_TRUE(PumpUntil([&] { return (child = ReadPid(childFile)) > 0; }));
    ASSERT_TRUE(PumpUntil([&] { return (grandchild = ReadPid(grandchildFile)) > 0; }));
    ASSERT_TRUE(testing_events::WaitUntil([&] { return !platform::ProcessIsAlive(game.Pid()); }));
    // Looked at since, the game still runs.
    ASSERT_TRUE(WaitForLooks(2)) << "the game was not looked at after its own process ended";
    EXPECT_TRUE(game.IsRunning());
    EXPECT_TRUE(ends.empty());

    EXPECT_TRUE(StopAndWait());
    EXPECT_FALSE(platform::ProcessIsAlive(child));
    EXPECT_FALSE(platform::ProcessIsAlive(grandchild));
    // The exit code told is the game's own process's.
    EXPECT_EQ(std::vector<int>{0}, ends);
}

TEST_F(WindowsGameTest, AGameFoundIsHeldOnlyWhileTheProcessFoundRuns) {
    const wxString installFolder = dir / "GTA San Andreas";
    ASSERT_TRUE(wxFileName::Mkdir(installFolder));
    ASSERT_TRUE(::CopyFileW(FakeGame().wc_str(), (installFolder + "\\gta_sa.exe").wc_str(), TRUE));
    for (const bool endedFirst : {false, true}) {
        SCOPED_TRACE(endedFirst ? "ended before it is held" : "held while it runs");
        ends.clear();
        game::LaunchSpec launch = Launch({"wait"});
        launch.argv[0] = installFolder + "\\gta_sa.exe";
        ASSERT_TRUE(game.Start(launch));
        platform::ProgramLookout lookout(game::GameProcessNames());
        std::shared_ptr<platform::ProcessInHand> found;
        const long pid = game::FindGameStartedElsewhere(lookout, installFolder, game::LaunchRoute{},
                                                        wxString(), &found);
        ASSERT_EQ(game.Pid(), pid);
        ASSERT_TRUE(found);
        platform::ProcessProbe other;
        if (endedFirst) {
            ASSERT_TRUE(StopAndWait());
            EXPECT_FALSE(other.Hold(pid, platform::ProcessProbe::Holding::Followed, found));
            continue;
        }
        // Held as found, and ended through the list (no job of this probe's), each process's
        // creation time checked on the handle that ends it.
        ASSERT_TRUE(other.Hold(pid, platform::ProcessProbe::Holding::Followed, found));
        EXPECT_TRUE(other.IsRunning(pid));
        EXPECT_TRUE(other.Kill(pid));
        EXPECT_TRUE(testing_events::WaitUntil([&] { return !platform::ProcessIsAlive(pid); }));
        ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
    }
}

TEST_F(WindowsGameTest, AGameStartedHereIsTakenBackByTheNextProgramAsItsOwn) {
    // The program that started the game (its probe and game object) goes while the game runs
    // with its child; the next one takes it back: a stop ends all of it and tells its end.
    const wxString childFile = dir / "child.pid";
    long first = 0;
    {
        platform::ProcessProbe firstProbe;
        game::GameProcess firstGame(firstProbe, clock);
        ASSERT_TRUE(firstGame.Start(Launch({"child", childFile})));
        first = firstGame.Pid();
    }
    long child = 0;
    ASSERT_TRUE(testing_events::WaitUntil([&] { return (child = ReadPid(childFile)) > 0; }));
    ASSERT_TRUE(platform::ProcessIsAlive(first));

    ASSERT_TRUE(game.TakeBack(game::LaunchSpec{}));
    EXPECT_EQ(first, game.Pid());
    EXPECT_TRUE(game.IsRunning());
    EXPECT_FALSE(game.IsAdopted());
    EXPECT_FALSE(game.TakeBack(game::LaunchSpec{}));
    EXPECT_TRUE(StopAndWait());
    EXPECT_EQ(std::vector<int>{-1}, ends);
    EXPECT_FALSE(platform::ProcessIsAlive(first));
    EXPECT_FALSE(platform::ProcessIsAlive(child));
    // Nothing is left to take back.
    platform::ProcessProbe later;
    EXPECT_EQ(0, later.TakeBack(platform::WineOfTheGame()));
}

// Benchmarks of the core, without a window:
//   brimvale_bench_core backups-list           listing 5,000 and 10,000 backups
//   brimvale_bench_core idle-tick [seconds]    a watcher tick that finds nothing new, and the
//                                              game watched with 2,000 other processes about
#include "core/game/GameProcess.h"
#include "core/game/LaunchRoute.h"
#include "core/platform/Clock.h"
#include "core/platform/Processes.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveWatcher.h"
#include "tests/TestFiles.h"

#include <wx/evtloop.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MsSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Processor time this program has used, user and system, in seconds.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The work that cannot be avoided: list the folders and read the name bytes of each one's first
// file.
double PlainListing(const std::string& backups) {
    const auto start = Steady::now();
    size_t names = 0;
    DIR* dir = opendir(backups.c_str());
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string folder = backups + "/" + entry->d_name;
        DIR* inner = opendir(folder.c_str());
        if (!inner)
            continue;
        while (const dirent* file = readdir(inner)) {
            if (file->d_name[0] == '.')
                continue;
            const int fd = open((folder + "/" + file->d_name).c_str(), O_RDONLY);
            char name[21];
            if (fd >= 0 && pread(fd, name, sizeof name, 9) > 0)
                ++names;
            if (fd >= 0)
                close(fd);
            break;
        }
        closedir(inner);
    }
    closedir(dir);
    if (names == 0)
        std::printf("(nothing read)\n");
    return MsSince(start);
}

void BackupsList() {
    double list5000 = 0;
    for (const int count : {5000, 10000}) {
        testing_files::TempDir root;
        const wxString backups = root / "Backups";
        testing_files::MakeDirs(backups);
        const std::string save = std::string(9, 'h') + "Grove Street" + std::string(20, '\0');
        for (int i = 0; i < count; ++i) {
            const wxString folder =
                backups + wxString::Format("/2021-2-%d_09-05-%05d", 1 + i % 28, i);
            testing_files::MakeDirs(folder);
            testing_files::WriteFile(folder + wxString::Format("/GTASAsf%d.b", 1 + i % 8), save);
        }
        std::vector<double> listing, plain;
        for (int run = 0; run < 7; ++run) {
            plain.push_back(PlainListing(std::string(backups.fn_str())));
            const auto start = Steady::now();
            const auto rows = saves::ListBackups(backups);
            listing.push_back(MsSince(start));
            if (rows.size() != static_cast<size_t>(count))
                std::printf("wrong row count %zu\n", rows.size());
        }
        std::printf("backups-list, %5d backups, median of 7: ListBackups %7.1f ms, plain loop "
                    "%7.1f ms, ratio %.2fx (target at most 1.5x)\n",
                    count, Median(listing), Median(plain), Median(listing) / Median(plain));
        if (count == 5000)
            list5000 = Median(listing);
        else
            std::printf("backups-list, 10,000 / 5,000 backups: %.2fx (target at most 2.1x)\n",
                        Median(listing) / list5000);
    }
}

void IdleTick(int seconds) {
    testing_files::TempDir root;
    const wxString user = root / "user";
    testing_files::MakeDirs(user + "/Backups");
    for (int slot = 1; slot <= 8; ++slot)
        testing_files::WriteFile(user + wxString::Format("/GTASAsf%d.b", slot), "save");
    platform::ProcessProbe probe;
    platform::SystemClock clock;
    saves::SaveFileView files(probe);
    saves::SaveWatcher watcher(files, clock);
    watcher.TakeBaseline(user);
    watcher.Tick(user, 0); // the first tick starts watching the folder

    // Ticks as fast as they go, for the cost of one.
    const int ticks = 100000;
    const auto start = Steady::now();
    for (int i = 0; i < ticks; ++i)
        watcher.Tick(user, 0);
    std::printf("idle watcher tick: %.2f us each (8 slots saved, nothing new)\n",
                MsSince(start) * 1000.0 / ticks);

    // Every 200 ms for `seconds`, as the timer would: the processor time the ticks themselves
    // take, measured around each tick, as a share of one core.
    double cpu = 0;
    const auto end = Steady::now() + std::chrono::seconds(seconds);
    int count = 0;
    while (Steady::now() < end) {
        const double before = CpuSeconds();
        watcher.Tick(user, 0);
        cpu += CpuSeconds() - before;
        ++count;
        usleep(200000);
    }
    std::printf("%d ticks at 200 ms over %d s: %.4f s of processor time, %.4f%% of one core "
                "(target under 0.1%%)\n",
                count, seconds, cpu, 100.0 * cpu / seconds);
}

// `count` processes that have nothing to do with the game, as on a busy desktop.
class OtherProcesses {
public:
    explicit OtherProcesses(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                execlp("sleep", "sleep", "1000", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~OtherProcesses() {
        for (const pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

// The processor time the program takes, as a share of one core, while `run` goes on for
// `seconds` seconds.
double ShareOfACore(int seconds, const std::function<void(Steady::time_point)>& run) {
    const double before = CpuSeconds();
    const auto start = Steady::now();
    run(start + std::chrono::seconds(seconds));
    return 100.0 * (CpuSeconds() - before) / (MsSince(start) / 1000.0);
}

void GameWatching(int seconds) {
    testing_files::TempDir root;
    const wxString install = root / "game";
    testing_files::MakeDirs(install);
    testing_files::WriteScript(install + "/gta_sa.exe", "#!/bin/sh\nexec sleep 1000\n");
    OtherProcesses others(2000);

    // Idle: the look for a game started elsewhere, as often as the window makes it once its
    // quick looks are over (which are taken first, unmeasured).
    platform::ProgramLookout lookout(game::GameProcessNames());
    for (int look = 0; look < game::LookElsewhereQuickLooks; ++look)
        game::FindGameStartedElsewhere(lookout, install, game::LaunchRoute{}, root / "home");
    const double idle = ShareOfACore(seconds, [&](Steady::time_point end) {
        while (Steady::now() < end) {
            game::FindGameStartedElsewhere(lookout, install, game::LaunchRoute{}, root / "home");
            usleep(game::LookElsewhereSlowIntervalMs * 1000);
        }
    });
    std::printf("idle, looking for a game started elsewhere every %d ms, 2,000 other processes: "
                "%.3f%% of one core (target under 0.2%%)\n",
                game::LookElsewhereSlowIntervalMs, idle);

    // Playing: a game started here and followed until it ends, through the event loop.
    platform::ProcessProbe probe;
    platform::SystemClock clock;
    game::GameProcess game(probe, clock);
    game::LaunchSpec launch;
    launch.argv = {install + "/gta_sa.exe"};
    launch.workingFolder = install;
    if (!game.Start(launch)) {
        std::printf("playing: the stand-in game did not start\n");
        return;
    }
    wxConsoleEventLoop loop;
    wxEventLoopActivator activate(&loop);
    const double playing = ShareOfACore(seconds, [&](Steady::time_point end) {
        while (Steady::now() < end)
            loop.DispatchTimeout(100);
    });
    std::printf("playing, the game followed every %d ms, 2,000 other processes: %.3f%% of one "
                "core (target under 0.5%%)\n",
                game::GameProcess::FollowPollMs, playing);
    bool stopped = false;
    game.Stop([&stopped](bool) { stopped = true; });
    const auto deadline = Steady::now() + std::chrono::seconds(20);
    while (!stopped && Steady::now() < deadline)
        loop.DispatchTimeout(50);
}

} // namespace

int main(int argc, char** argv) {
    wxInitializer initializer;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "backups-list") {
        BackupsList();
        return 0;
    }
    if (mode == "idle-tick") {
        const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
        IdleTick(seconds);
        GameWatching(seconds);
        return 0;
    }
    std::fprintf(stderr, "usage: %s backups-list | idle-tick [seconds]\n", argv[0]);
    return 2;
}

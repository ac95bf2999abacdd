// Benchmarks of the core, without a window:
//   brimvale_bench_core backups-list           the backups catalogue at 20,000 and 100,000
//                                              backups: its first reading, with and without
//                                              its index, a new backup, its memory; each
//                                              count once with the copies alone and once with
//                                              a CLEO file beside every copy
//   brimvale_bench_core idle-tick [seconds]    a watcher tick that finds nothing new, the look
//                                              for changes made from outside at 20,000 and
//                                              100,000 backups, and the game watched with 2,000
//                                              other processes about
// The Windows build (run under Wine by bench/idle-tick) has the watcher's tick and the look for
// outside changes.
#include "core/game/GameProcess.h"
#include "core/game/LaunchRoute.h"
#include "core/platform/Clock.h"
#include "core/platform/Folders.h"
#include "core/platform/ProcessProbe.h"
#include "core/platform/ProgramLookout.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveWatcher.h"
#include "tests/PumpEvents.h"
#include "tests/TestCatalogue.h"
#include "tests/TestFiles.h"

#include <wx/evtloop.h>
#include <wx/init.h>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#ifdef __WINDOWS__
#include <windows.h>
#else
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Steady = std::chrono::steady_clock;

// The longest a reading or a check of the backups may take before the benchmark gives up.
constexpr int LongestWorkMs = 600000;

double MsSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Processor time this program has used, user and system, all its threads, in seconds.
double CpuSeconds() {
#ifdef __WINDOWS__
    FILETIME created, ended, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    auto seconds = [](const FILETIME& time) {
        return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime) /
               1e7;
    };
    return seconds(kernel) + seconds(user);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

// Under Wine, the processor time of the prefix's Wine server so far, in seconds, read from its
// Unix process file, which bench/under-wine.sh names (BRIMVALE_BENCH_SERVER_STAT, with the
// clock's ticks a second in BRIMVALE_BENCH_CLOCK_TICKS); -1 where none is named. The server does
// the waiting and the handles of every Windows program of the prefix.
double WineServerSeconds() {
    wxString path, ticks;
    if (!wxGetEnv("BRIMVALE_BENCH_SERVER_STAT", &path) ||
        !wxGetEnv("BRIMVALE_BENCH_CLOCK_TICKS", &ticks))
        return -1;
    // A file of the system's own, whose size says 0: read until its end.
    wxFile file(path);
    std::string text;
    char buffer[1024];
    ssize_t got = 0;
    while (file.IsOpened() && (got = file.Read(buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    // The fields after the program's name in parentheses: the 12th and 13th are user and system
    // time.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    size_t at = close + 1;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        at = text.find(' ', start);
        fields.push_back(text.substr(start, at == std::string::npos ? at : at - start));
    }
    if (fields.size() < 13)
        return -1;
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) /
           std::atof(ticks.utf8_str());
}

// The processor time the program takes, as a share of one core, while `run` goes on for
// `seconds` seconds; under Wine the share its server took meanwhile goes to `server` (-1 where
// it is not known).
double ShareOfACore(int seconds, const std::function<void(Steady::time_point)>& run,
                    double* server = nullptr) {
    const double before = CpuSeconds();
    const double serverBefore = WineServerSeconds();
    const auto start = Steady::now();
    run(start + std::chrono::seconds(seconds));
    const double wall = MsSince(start) / 1000.0;
    const double serverAfter = WineServerSeconds();
    if (server)
        *server =
            serverBefore < 0 || serverAfter < 0 ? -1 : 100.0 * (serverAfter - serverBefore) / wall;
    return 100.0 * (CpuSeconds() - before) / wall;
}

// What Wine's server took, for a line that ends with the program's own share.
std::string AndTheServer(double server) {
    if (server < 0)
        return "";
    char text[160];
    std::snprintf(text, sizeof text,
                  "; Wine's server meanwhile (for every program of the prefix) "
                  "%.3f%%",
                  server);
    return text;
}

#ifndef __WINDOWS__

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

// Heap bytes in use now.
size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// Forget what the system caches of the files, for a first look after a restart (root only).
bool DropCaches() {
    ::sync();
    FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (!drop)
        return false;
    const bool done = std::fputs("3\n", drop) >= 0;
    return std::fclose(drop) == 0 && done;
}

// One first reading of `count` backups, with a CLEO file beside every copy or the copies alone.
void BackupsListOf(int count, bool cleo) {
    const char* const kind = cleo ? "with CLEO files" : "copies alone";
    testing_files::TempDir root;
    const wxString user = root / "user";
    const wxString backups = user + "/Backups";
    testing_files::MakeDirs(backups);
    // Eight whole saves of the game's layout (28 blocks, the in-game time and completion in
    // them), one per slot; the backups are second names of them, so that a hundred thousand
    // backups fit on any disk.
    std::vector<std::string> saves;
    for (int slot = 1; slot <= 8; ++slot) {
        const wxString path = root / wxString::Format("save%d", slot);
        testing_files::SaveLayout layout;
        layout.day = slot;
        layout.made = 20.0f * slot;
        testing_files::WriteFile(path, layout.Bytes());
        saves.push_back(std::string(path.fn_str()));
    }
    // The script state CLEO keeps of each slot, beside every copy of that slot (second
    // names too).
    std::vector<std::string> cleoFiles;
    for (int slot = 1; slot <= 8; ++slot) {
        const wxString path = root / wxString::Format("cs%d.sav", slot - 1);
        testing_files::WriteFile(path, std::string(3000, static_cast<char>('a' + slot)));
        cleoFiles.push_back(std::string(path.fn_str()));
    }
    for (int i = 0; i < count; ++i) {
        const wxDateTime time(wxLongLong(1600000000000LL + 61000LL * i));
        const wxString folder = backups + "/" + saves::MakeStamp(time);
        testing_files::MakeDirs(folder);
        const std::string copy =
            std::string(folder.fn_str()) + "/GTASAsf" + std::to_string(1 + i % 8) + ".b";
        if (::link(saves[i % 8].c_str(), copy.c_str()) != 0)
            std::printf("could not link %s\n", copy.c_str());
        const std::string cleoCopy =
            std::string(folder.fn_str()) + "/cs" + std::to_string(i % 8) + ".sav";
        if (cleo && ::link(cleoFiles[i % 8].c_str(), cleoCopy.c_str()) != 0)
            std::printf("could not link %s\n", cleoCopy.c_str());
    }
    const std::string listing(backups.fn_str());
    const wxString index = root / "data/backups-index.txt";
    // One first reading: the time until the list can be shown, and until every copy is
    // known whole or not.
    auto load = [&](bool withIndex, bool cold, double* listedMs, double* allMs) {
        if (!withIndex)
            std::remove(std::string(index.fn_str()).c_str());
        if (cold && !DropCaches())
            return false;
        testing_files::TestCatalogue catalogue(index);
        const auto start = Steady::now();
        catalogue->Load(user);
        if (!testing_events::WaitUntil(
                [&] {
                    catalogue.RunPosted();
                    return !catalogue->IsBusy();
                },
                LongestWorkMs, 1)) {
            std::printf("the backups were not listed within %d s\n", LongestWorkMs / 1000);
            return false;
        }
        *listedMs = MsSince(start);
        if (!catalogue.WaitUntilIdle(LongestWorkMs)) {
            std::printf("the copies were not all checked within %d s\n", LongestWorkMs / 1000);
            return false;
        }
        *allMs = MsSince(start);
        if (catalogue->Count() != static_cast<size_t>(count))
            std::printf("wrong count %zu\n", catalogue->Count());
        return true;
    };
    double ms = 0, all = 0;
    // First start after this change: no index; the list is shown once read, then every copy
    // is checked on the worker.
    if (!load(false, false, &ms, &all))
        return;
    std::printf("catalogue, %6d backups, %s, no index (warm cache, the copies share 8 "
                "files): listed in %.0f ms, all checked (whole or not, and each save's "
                "details) in %.0f ms\n",
                count, kind, ms, all);
    for (const bool cold : {false, true}) {
        std::vector<double> plain, indexed;
        for (int run = 0; run < (cold ? 3 : 5); ++run) {
            if (cold && !DropCaches())
                break;
            plain.push_back(PlainListing(listing));
            if (!load(true, cold, &ms, &all))
                break;
            indexed.push_back(ms);
        }
        if (indexed.empty()) {
            std::printf("catalogue, %6d backups, %s, cold cache: not measured (needs root)\n",
                        count, kind);
            continue;
        }
        std::printf("catalogue, %6d backups, %s, %s cache, median of %zu: with its index "
                    "%7.1f ms, plain loop %7.1f ms, ratio %.2fx (target at most 1.5x)\n",
                    count, kind, cold ? "cold" : "warm", indexed.size(), Median(indexed),
                    Median(plain), Median(indexed) / Median(plain));
    }
    // One new backup, and what the catalogue holds in memory per backup.
    {
        const size_t before = HeapInUse();
        testing_files::TestCatalogue catalogue(index);
        catalogue.LoadNow(user);
        // What the catalogue holds, once its worker (and the copy it read) is gone.
        catalogue->Shutdown();
        const size_t held = HeapInUse() - before;
        std::vector<double> adds;
        for (int i = 0; i < 50; ++i) {
            const wxDateTime time(wxLongLong(1600000000000LL + 61000LL * (count + i)));
            const wxString stamp = saves::MakeStamp(time);
            testing_files::MakeDirs(backups + "/" + stamp);
            ::link(saves[0].c_str(),
                   std::string((backups + "/" + stamp).fn_str()).append("/GTASAsf1.b").c_str());
            const auto start = Steady::now();
            catalogue->AddMade(stamp, 1, true);
            adds.push_back(MsSince(start));
        }
        std::printf("catalogue, %6d backups, %s: one new backup added in %.3f ms (median of "
                    "50, target under 1 ms); %.0f bytes held per backup (target at most 256)\n",
                    count, kind, Median(adds), static_cast<double>(held) / count);
    }
}

void BackupsList(const std::vector<int>& counts) {
    for (const int count : counts) {
        for (const bool cleo : {false, true})
            BackupsListOf(count, cleo);
    }
}

#endif

void IdleTick(int seconds) {
    testing_files::TempDir root;
    const wxString user = root / "user";
    testing_files::MakeDirs(user + "/Backups");
    for (int slot = 1; slot <= 8; ++slot)
        testing_files::WriteFile(user + wxString::Format("/GTASAsf%d.b", slot), "save");
    platform::ProcessProbe probe;
    platform::SystemClock clock;
    saves::SaveFileView files(probe);
    testing_files::TestCatalogue backups(root / "index.txt");
    backups.LoadNow(user);
    saves::SaveWatcher watcher(files, clock, *backups);
    watcher.TakeBaseline(user);
    watcher.Tick(user, wxString(), 0); // the first tick starts watching the folder

    // Ticks as fast as they go, for the cost of one.
    const int ticks = 100000;
    const auto start = Steady::now();
    for (int i = 0; i < ticks; ++i)
        watcher.Tick(user, wxString(), 0);
    std::printf("idle watcher tick: %.2f us each (8 slots saved, nothing new)\n",
                MsSince(start) * 1000.0 / ticks);

    // Every 200 ms for `seconds`, as the timer would: the processor time the ticks themselves
    // take, measured around each tick, as a share of one core.
    double cpu = 0;
    const auto end = Steady::now() + std::chrono::seconds(seconds);
    int count = 0;
    while (Steady::now() < end) {
        const double before = CpuSeconds();
        watcher.Tick(user, wxString(), 0);
        cpu += CpuSeconds() - before;
        ++count;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::printf("%d ticks at 200 ms over %d s: %.4f s of processor time, %.4f%% of one core "
                "(target under 0.1%%)\n",
                count, seconds, cpu, 100.0 * cpu / seconds);
}

// The backups panel's look for changes made from outside (every 1.5 s) while nothing changes,
// with `count` backups: the processor time of the whole program, the catalogue's worker
// included, as a share of one core.
void IdleOutsideLook(int count, int seconds) {
    testing_files::TempDir root;
    wxString user = root / "user";
    const auto filling = Steady::now();
    // Made already from the Unix side under Wine (bench/under-wine.sh says why).
    wxString made;
    if (wxGetEnv("BRIMVALE_BENCH_BACKUPS", &made)) {
        user = made + wxString::Format("\\%d", count);
    } else {
        const wxString backups = user + "/Backups";
        testing_files::MakeDirs(backups);
        for (int i = 0; i < count; ++i) {
            const wxDateTime time(wxLongLong(1600000000000LL + 61000LL * i));
            const wxString folder = backups + "/" + saves::MakeStamp(time);
            if (!platform::MakeFolder(folder)) {
                std::printf("could not make %s\n", static_cast<const char*>(folder.utf8_str()));
                return;
            }
            testing_files::WriteFile(folder + wxString::Format("/GTASAsf%d.b", 1 + i % 8), "save");
        }
    }
    const std::string filled =
        made.empty() ? wxString::Format("made in %.0f s", MsSince(filling) / 1000.0).ToStdString()
                     : "made from the Unix side";
    testing_files::TestCatalogue catalogue(root / "index.txt");
    const auto loading = Steady::now();
    catalogue->Load(user);
    if (!catalogue.WaitUntilIdle(3600000) || catalogue->Count() != static_cast<size_t>(count)) {
        std::printf("outside look, %d backups: the catalogue read %zu\n", count,
                    catalogue->Count());
        return;
    }
    // The worker writes the index last, after the reading's last step came back.
    const wxString index = root / "index.txt";
    while (!wxFileExists(index) && MsSince(loading) < 3600000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double loaded = MsSince(loading) / 1000.0;
    const int interval = 1500; // the panel's
    // One look first, unmeasured, as the panel's timer makes them meanwhile (and the worker
    // lets go of what it read).
    catalogue->LookForOutsideChanges();
    std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    catalogue.RunPosted();
    double server = -1;
    int looks = 0;
    const double share = ShareOfACore(
        seconds,
        [&](Steady::time_point end) {
            while (Steady::now() < end) {
                catalogue->LookForOutsideChanges();
                ++looks;
                catalogue.RunPosted();
                std::this_thread::sleep_for(std::chrono::milliseconds(interval));
                catalogue.RunPosted();
            }
        },
        &server);
    if (catalogue->Count() != static_cast<size_t>(count))
        std::printf("outside look: the catalogue holds %zu afterwards\n", catalogue->Count());
    std::printf("idle, looking for outside changes every %d ms, %6d backups (%s, read in %.0f s), "
                "%d looks: %.3f%% of one core (target at most 0.2%%)%s\n",
                interval, count, filled.c_str(), loaded, looks, share,
                AndTheServer(server).c_str());
}

#ifndef __WINDOWS__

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
    game.Stop([&stopped](const platform::Result&) { stopped = true; });
    if (!testing_events::PumpUntil(loop, [&stopped] { return stopped; }))
        std::printf("the stand-in game did not stop within %d s\n", testing_events::WaitMs / 1000);
}
#endif

} // namespace

int main(int argc, char** argv) {
    wxInitializer initializer;
    const std::string mode = argc > 1 ? argv[1] : "";
#ifndef __WINDOWS__
    if (mode == "backups-list") {
        std::vector<int> counts;
        for (int i = 2; i < argc; ++i)
            counts.push_back(std::atoi(argv[i]));
        BackupsList(counts.empty() ? std::vector<int>{20000, 100000} : counts);
        return 0;
    }
#endif
    if (mode == "idle-tick") {
        const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
        IdleTick(seconds);
        for (const int count : {20000, 100000})
            IdleOutsideLook(count, seconds);
        // What Wine's server takes anyway, for the lines above.
        double server = -1;
        ShareOfACore(
            seconds,
            [](Steady::time_point end) { std::this_thread::sleep_for(end - Steady::now()); },
            &server);
        if (server >= 0)
            std::printf("idle, nothing looked at for %d s: Wine's server %.3f%%\n", seconds,
                        server);
#ifndef __WINDOWS__
        GameWatching(seconds);
#endif
        return 0;
    }
    std::fprintf(stderr, "usage: %s backups-list [count...] | idle-tick [seconds]\n", argv[0]);
    return 2;
}

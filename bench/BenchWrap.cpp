// Benchmarks of `brimvale --wrap` (Linux):
//   brimvale_bench_wrap [runs] [seconds]
// what the wrap adds to the game's start (the stand-in game's first moment, wrapped against a
// bare start of the same program, the median of `runs` each, taken in turn), and what the wrap
// and the game's holder take of a core while the game runs, over `seconds` once the wrap has read
// its backups (8 saves, 2,000 backups in the user-files folder).
#include "tests/TestFiles.h"

#include <wx/filefn.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string Self() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, length > 0 ? static_cast<size_t>(length) : 0);
}

// Starts `argv` with HOME and XDG_CONFIG_HOME of `root`, PATH empty as Steam may give it.
pid_t Start(const std::vector<std::string>& args, const testing_files::TempDir& root) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", (root / "home").utf8_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").utf8_str(), 1);
        setenv("XDG_DATA_HOME", (root / "home/.local/share").utf8_str(), 1);
        setenv("PATH", "", 1);
        std::vector<char*> argv;
        std::vector<std::string> copy = args;
        for (std::string& arg : copy)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Milliseconds from the start until the stand-in game's first moment.
double StartMs(const std::vector<std::string>& args, const testing_files::TempDir& root,
               const wxString& stampFile) {
    if (wxFileExists(stampFile))
        wxRemoveFile(stampFile);
    const long long before = MonotonicNs();
    const pid_t pid = Start(args, root);
    waitpid(pid, nullptr, 0);
    const long long stamp = std::atoll(testing_files::ReadFile(stampFile).c_str());
    return stamp > 0 ? static_cast<double>(stamp - before) / 1e6 : -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Processor ticks (user and system) of process `pid`, 0 when it is gone.
long long Ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// The children of `pid`.
std::vector<pid_t> Children(pid_t pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> children;
    for (long child = 0; list >> child;)
        children.push_back(static_cast<pid_t>(child));
    return children;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // The stand-in game: its first moment, then an end (or a wait, for the second measure).
    if (mode == "stamp" && argc > 2) {
        std::ofstream(argv[2]) << MonotonicNs() << "\n";
        return 0;
    }
    if (mode == "wait" && argc > 2) {
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
        return 0;
    }
    wxInitializer initializer;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;

    testing_files::TempDir root;
    const wxString userFolder = root / "user";
    testing_files::MakeDirs(userFolder + "/Backups");
    testing_files::MakeDirs(root / "config/Quenlyn's Lab");
    testing_files::WriteFile(root / "config/Quenlyn's Lab/Brimvale.conf",
                             "FirstRun=0\nGTAUserFolder=" + std::string(userFolder.utf8_str()) +
                                 "\n");
    for (int slot = 1; slot <= 8; ++slot)
        testing_files::WriteFile(userFolder + "/GTASAsf" + std::to_string(slot) + ".b",
                                 testing_files::CompleteSave("Slot", slot));
    for (int i = 0; i < 2000; ++i) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026-%02d-%02d_%02d-%02d-%02d", 1 + i / 1000 % 12,
                      1 + i / 40 % 25, i / 60 % 24, i % 60, i % 59);
        const wxString folder = userFolder + "/Backups/" + stamp;
        testing_files::MakeDirs(folder);
        testing_files::WriteFile(folder + "/GTASAsf" + std::to_string(1 + i % 8) + ".b",
                                 testing_files::CompleteSave("Old", 100 + i));
    }

    const std::string self = Self();
    const wxString stampFile = root / "stamp";
    const std::string stamp(stampFile.utf8_str());
    std::vector<double> bare, wrapped;
    for (int run = 0; run < runs; ++run) {
        bare.push_back(StartMs({self, "stamp", stamp}, root, stampFile));
        wrapped.push_back(
            StartMs({BRIMVALE_EXE, "--wrap", "--", self, "stamp", stamp}, root, stampFile));
    }
    const double bareMs = Median(bare), wrappedMs = Median(wrapped);
    std::printf("start of the stand-in game, median of %d: bare %.2f ms, wrapped %.2f ms: the "
                "wrap adds %.2f ms (target at most 100 ms)\n",
                runs, bareMs, wrappedMs, wrappedMs - bareMs);

    const pid_t wrap =
        Start({BRIMVALE_EXE, "--wrap", "--", self, "wait", std::to_string(seconds + 20)}, root);
    // The backups read (and their index written) first, unmeasured.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const std::vector<pid_t> holders = Children(wrap);
    const auto ticks = [&] {
        long long sum = Ticks(wrap);
        for (const pid_t holder : holders)
            sum += Ticks(holder);
        return sum;
    };
    const long long before = ticks();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long used = ticks() - before;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double share =
        100.0 * static_cast<double>(used) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;
    std::printf("while the game runs, the wrap and the game's holder over %d s: %lld ticks, "
                "%.3f%% of one core (target at most 0.2%%; a tick is %.3f%%)\n",
                seconds, used, share, 100.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed);
    kill(wrap, SIGTERM);
    int status = 0;
    waitpid(wrap, &status, 0);
    return 0;
}

// Benchmarks that need the real windows. Run under a display (xvfb-run -a when there is none):
//   brimvale_bench startup                start-up of Brimvale against a minimal frame
//   brimvale_bench backups-list           ReloadBackupList over 5,000 and 10,000 backups
//   brimvale_bench idle-tick [seconds]    cost of a watcher tick that finds nothing new
#include "core/saves/BackupOps.h"
#include "tests/TestFiles.h"
#include "gui/MainFrame.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Mode;
std::vector<std::string> Args;

// Prints when the program has shown its window, run its start-up and gone idle, then ends.
class StartupProbe : public wxEvtHandler {
public:
    explicit StartupProbe(wxWindow* window, BrimvaleFrame* frame) : window_(window), frame_(frame) {
        wxTheApp->Bind(wxEVT_IDLE, &StartupProbe::OnIdle, this);
    }

private:
    void OnIdle(wxIdleEvent&) {
        if (!window_->IsShownOnScreen() || (frame_ && frame_->StartConfigTimer.IsRunning()))
            return;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%lld %ld\n", NowNs(), usage.ru_maxrss);
        std::fflush(stdout);
        std::_Exit(0);
    }
    wxWindow* window_;
    BrimvaleFrame* frame_;
};

// One start of `mode` in a child; returns {milliseconds to idle, peak KiB}.
std::pair<double, double> TimeStart(const char* self, const char* mode, const wxString& home) {
    int pipefd[2];
    if (pipe(pipefd) != 0)
        std::exit(1);
    const long long start = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        setenv("HOME", home.fn_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").fn_str(), 1);
        execl(self, self, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    char line[128] = {};
    ssize_t got = read(pipefd[0], line, sizeof line - 1);
    close(pipefd[0]);
    waitpid(pid, nullptr, 0);
    long long ready = 0;
    long peak = 0;
    if (got <= 0 || std::sscanf(line, "%lld %ld", &ready, &peak) != 2)
        std::exit(1);
    return {(ready - start) / 1e6, static_cast<double>(peak)};
}

void Startup(const char* self) {
    testing_files::TempDir home;
    testing_files::MakeDirs(home / "config/Quenlyn's Lab");
    testing_files::WriteFile(home / "config/Quenlyn's Lab/Brimvale.conf", "FirstRun=0\n");
    const int runs = 15;
    std::vector<double> appMs, appKb, minMs, minKb;
    for (int i = 0; i < runs; ++i) {
        auto app = TimeStart(self, "startup-probe", home.path());
        auto minimal = TimeStart(self, "minimal-probe", home.path());
        appMs.push_back(app.first);
        appKb.push_back(app.second);
        minMs.push_back(minimal.first);
        minKb.push_back(minimal.second);
    }
    std::printf("startup, median of %d runs (process start to window shown and idle):\n", runs);
    std::printf("  Brimvale        %7.1f ms  %7.0f KiB peak\n", Median(appMs), Median(appKb));
    std::printf("  minimal frame   %7.1f ms  %7.0f KiB peak\n", Median(minMs), Median(minKb));
    std::printf("  ratio           %7.2fx    %7.2fx  (target: at most 1.30x on both)\n",
                Median(appMs) / Median(minMs), Median(appKb) / Median(minKb));
}

// The work that cannot be avoided: list the folders and read 21 bytes of each one's first file.
double PlainListing(const std::string& backups) {
    const auto start = Clock::now();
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
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

BrimvaleFrame* MakeFrame(const testing_files::TempDir& root) {
    setenv("HOME", root.path().fn_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").fn_str(), 1);
    auto* frame = new BrimvaleFrame(nullptr, wxID_ANY);
    frame->StartConfigTimer.Stop();
    frame->Show();
    return frame;
}

void BackupsList() {
    double reload5000 = 0;
    for (const int count : {5000, 10000}) {
        testing_files::TempDir root;
        const wxString backups = root / "user/Backups";
        testing_files::MakeDirs(backups);
        const std::string save = std::string(9, 'h') + "Grove Street" + std::string(20, '\0');
        for (int i = 0; i < count; ++i) {
            const wxString folder =
                backups + wxString::Format("/2021-2-%d_09-05-%05d", 1 + i % 28, i);
            testing_files::MakeDirs(folder);
            testing_files::WriteFile(folder + wxString::Format("/GTASAsf%d.b", 1 + i % 8), save);
        }
        BrimvaleFrame* frame = MakeFrame(root);
        frame->DirPickerCtrl1->SetPath(root / "user");
        std::vector<double> reload, plain, listing;
        for (int run = 0; run < 5; ++run) {
            plain.push_back(PlainListing(std::string(backups.fn_str())));
            const auto start = Clock::now();
            frame->ReloadBackupList();
            reload.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            const auto listStart = Clock::now();
            const auto rows = saves::ListBackups(backups);
            listing.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - listStart).count());
        }
        if (frame->Grid1->GetNumberRows() != count)
            std::printf("wrong row count %d\n", frame->Grid1->GetNumberRows());
        std::printf("backups-list, %5d backups, median of 5: ReloadBackupList %8.1f ms, plain "
                    "loop %8.1f ms, ratio %.2fx (target at most 2x)\n",
                    count, Median(reload), Median(plain), Median(reload) / Median(plain));
        std::printf("  of which reading the folders (no grid) %.1f ms\n", Median(listing));
        if (count == 5000)
            reload5000 = Median(reload);
        else
            std::printf("backups-list, 10,000 / 5,000 backups: %.2fx (target at most 2.2x)\n",
                        Median(reload) / reload5000);
        delete frame;
    }
}

void IdleTick(int seconds) {
    testing_files::TempDir root;
    testing_files::MakeDirs(root / "user/Backups");
    for (int slot = 1; slot <= 8; ++slot)
        testing_files::WriteFile(root / wxString::Format("user/GTASAsf%d.b", slot), "save");
    testing_files::MakeDirs(root / "config/Quenlyn's Lab");
    testing_files::WriteFile(root / "config/Quenlyn's Lab/Brimvale.conf", "FirstRun=0\n");
    BrimvaleFrame* frame = MakeFrame(root);
    frame->DirPickerCtrl1->SetPath(root / "user");
    // The first ticks take the backups, one second's folder at a time.
    const auto setupEnd = Clock::now() + std::chrono::seconds(12);
    do {
        wxTimerEvent event(frame->AutoBackupTimer);
        frame->OnAutoBackupTrigger(event);
        wxMilliSleep(50);
    } while (frame->BackupPending && Clock::now() < setupEnd);
    // Time of one idle tick, many times over.
    const int ticks = 20000;
    const auto start = Clock::now();
    for (int i = 0; i < ticks; ++i) {
        wxTimerEvent event(frame->AutoBackupTimer);
        frame->OnAutoBackupTrigger(event);
    }
    const double us =
        std::chrono::duration<double, std::micro>(Clock::now() - start).count() / ticks;
    std::printf("idle watcher tick: %.1f us each (8 slots saved, nothing new)\n", us);

    // The real timer at 200 ms for `seconds` in a real event loop, against the same loop
    // without the watcher: the difference is the watcher's share of one core.
    auto cpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    auto runLoop = [seconds] {
        wxGUIEventLoop loop;
        wxTimer stop;
        stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
        stop.StartOnce(seconds * 1000);
        loop.Run();
    };
    double before = cpu();
    runLoop();
    const double idleLoop = cpu() - before;
    frame->AutoBackupTimer.Start(200);
    before = cpu();
    runLoop();
    const double withWatcher = cpu() - before;
    frame->AutoBackupTimer.Stop();
    std::printf("event loop for %d s: %.3f s CPU without the watcher, %.3f s with it at 200 ms: "
                "the watcher takes %.4f%% of one core (target under 0.1%%)\n",
                seconds, idleLoop, withWatcher, 100.0 * (withWatcher - idleLoop) / seconds);
    delete frame;
}

class BenchApp : public wxApp {
public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        if (Mode == "startup-probe") {
            auto* frame = new BrimvaleFrame(nullptr, wxID_ANY);
            frame->Show();
            SetTopWindow(frame);
            new StartupProbe(frame, frame);
            return true;
        }
        if (Mode == "minimal-probe") {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "minimal");
            new wxPanel(frame);
            frame->SetClientSize(490, 290);
            frame->Centre();
            frame->Show();
            SetTopWindow(frame);
            new StartupProbe(frame, nullptr);
            return true;
        }
        return true;
    }
    int OnRun() override {
        if (Mode == "startup-probe" || Mode == "minimal-probe")
            return wxApp::OnRun();
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        if (Mode == "backups-list")
            BackupsList();
        else if (Mode == "idle-tick")
            IdleTick(Args.empty() ? 60 : std::atoi(Args[0].c_str()));
        std::fflush(stdout);
        std::_Exit(0);
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    Mode = argc > 1 ? argv[1] : "";
    for (int i = 2; i < argc; ++i)
        Args.push_back(argv[i]);
    if (Mode == "startup") {
        Startup(argv[0]);
        return 0;
    }
    if (Mode.empty()) {
        std::fprintf(stderr, "usage: %s startup | backups-list | idle-tick [seconds] | identify\n",
                     argv[0]);
        return 2;
    }
    int one = 1;
    char* args[] = {argv[0], nullptr};
    return wxEntry(one, args);
}

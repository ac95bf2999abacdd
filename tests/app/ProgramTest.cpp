// The real program as a child process: the command line, the one-instance guard and closing.
#include "tests/PumpEvents.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::TempDir;
using testing_files::WriteFile;

namespace {

// Ids of the windows whose title contains `name`.
std::string WindowsNamed(const std::string& name);

// The program in a home and settings folder of its own.
class Program {
public:
    Program(const TempDir& root, std::vector<std::string> args, bool display = true,
            std::string exe = BRIMVALE_EXE)
        : home_((root / "home").fn_str()), config_((root / "config").fn_str()),
          errors_((root / "stderr.txt").fn_str()), args_(std::move(args)), display_(display),
          exe_(std::move(exe)), runtime_((root / "runtime").fn_str()) {
        testing_files::MakeDirs(root / "home");
        ::mkdir(runtime_.c_str(), 0700);
        Launch();
    }
    ~Program() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Whether a window titled `name` is up within `ms`; false at once when the program has
    // ended. Under a heavy load the display may refuse a connection now and then ("Unable to
    // initialize GTK+"): the program is then started once more, as a player would.
    bool ShowsWindow(const std::string& name, int ms) {
        int relaunches = 0;
        bool shown = false;
        testing_events::WaitUntil(
            [&] {
                if (!WindowsNamed(name).empty())
                    return shown = true;
                if (!WaitExit(0))
                    return false;
                if (relaunches < 2 &&
                    ReadFile(wxString(errors_)).find("Unable to initialize GTK") !=
                        std::string::npos) {
                    ++relaunches;
                    Launch();
                    return false;
                }
                return true; // ended: nothing more will be shown
            },
            ms, 100);
        return shown;
    }
    // The wait status once the program has ended within `ms`, otherwise nothing.
    std::optional<int> WaitExit(int ms) {
        testing_events::WaitUntil(
            [this] {
                int status = 0;
                if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
                    status_ = status;
                return status_.has_value();
            },
            ms, 20);
        return status_;
    }
    pid_t pid() const { return pid_; }

private:
    void Launch() {
        status_.reset();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("HOME", home_.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
            // The session's runtime folder is the player's: the one of this test's root.
            ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
            // Its data (the backups' index, the trash) under the test's home, never the user's.
            ::unsetenv("XDG_DATA_HOME");
            ::unsetenv("USERPROFILE");
            if (!display_)
                ::unsetenv("DISPLAY");
            std::vector<char*> argv;
            std::string exe = exe_;
            argv.push_back(exe.data());
            for (std::string& arg : args_)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            std::freopen(errors_.c_str(), "w", stderr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
    }

    std::string home_;
    std::string config_;
    std::string errors_;
    std::vector<std::string> args_;
    bool display_;
    std::string exe_;
    std::string runtime_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string SettingsFile(const TempDir& root) {
    return std::string((root / "config/Quenlyn's Lab/Brimvale.conf").fn_str());
}

void WriteNotFirstRun(const TempDir& root) {
    testing_files::MakeDirs(root / "config/Quenlyn's Lab");
    WriteFile(SettingsFile(root), "FirstRun=0\n");
}

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// Ids of the windows whose title contains `name`.
std::string WindowsNamed(const std::string& name) {
    return Shell("xdotool search --name '" + name + "' 2>/dev/null");
}

// Whether a window titled `name` is there (`there`), or none is (`!there`), within `ms`.
bool WaitForWindow(const std::string& name, int ms, bool there = true) {
    return testing_events::WaitUntil([&] { return WindowsNamed(name).empty() != there; }, ms, 100);
}

// Answer every box titled "Brimvale Error" with Return and wait until none is left.
bool AnswerErrorBoxes() {
    Shell("xdotool search --name 'Brimvale Error' | while read w; do xdotool windowfocus $w "
          "key Return; done 2>/dev/null");
    return WaitForWindow("Brimvale Error", testing_events::WaitMs, false);
}

// Answers the question a close asks while the game runs: Yes (its key, Alt+Y) or No (Return:
// the default); false when no question came or it stayed up.
bool AnswerCloseQuestion(bool yes) {
    if (!WaitForWindow("^Close Brimvale$", testing_events::WaitMs))
        return false;
    Shell("xdotool search --name '^Close Brimvale$' | while read w; do xdotool windowfocus $w "
          "key " +
          std::string(yes ? "alt+y" : "Return") + "; done 2>/dev/null");
    return WaitForWindow("^Close Brimvale$", testing_events::WaitMs, false);
}

// Whether `program` holds the process `pid` in hand (a pidfd open on it).
bool HoldsInHand(pid_t program, long pid) {
    const std::string fdinfo = "/proc/" + std::to_string(program) + "/fdinfo";
    for (const std::string& fd : testing_files::Entries(wxString(fdinfo))) {
        const std::string info = ReadFile(wxString(fdinfo + "/" + fd));
        if (info.find("\nPid:\t" + std::to_string(pid) + "\n") != std::string::npos)
            return true;
    }
    return false;
}

// Whether the one-instance lock file in `home` (if any) can be locked, as a new start would.
bool LockIsFree(const wxString& home) {
    for (const std::string& name : testing_files::Entries(home)) {
        // Only the lock file: the toolkit may leave folders of its own (a cache) in the home.
        if (name.rfind("BrimvaleInstance", 0) != 0)
            continue;
        const int fd = ::open((std::string(home.fn_str()) + "/" + name).c_str(), O_RDWR);
        if (fd < 0)
            return false;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        if (!free)
            return false;
    }
    return true;
}

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

std::string FirstWindowNamed(const std::string& name) {
    const std::string ids = WindowsNamed(name);
    return ids.substr(0, ids.find('\n'));
}

// Clicks at `x`, `y` of the window's own coordinates.
// Click at (x, y) in `window`; a negative x or y counts from its right or bottom edge (the
// window's size follows the system's text size).
void ClickInWindow(const std::string& window, int x, int y) {
    const std::string geometry = Shell("xdotool getwindowgeometry --shell " + window);
    int left = 0, top = 0, width = 0, height = 0;
    std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d", &left);
    std::sscanf(geometry.c_str() + geometry.find("Y="), "Y=%d", &top);
    std::sscanf(geometry.c_str() + geometry.find("WIDTH="), "WIDTH=%d", &width);
    std::sscanf(geometry.c_str() + geometry.find("HEIGHT="), "HEIGHT=%d", &height);
    if (x < 0)
        x += width;
    if (y < 0)
        y += height;
    Shell("xdotool mousemove " + std::to_string(left + x) + " " + std::to_string(top + y) +
          " sleep 0.2 click 1");
}

// What a window manager sends when the player closes a window (Alt+F4, the close box).
void RequestClose(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

bool Alive(long pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

} // namespace

TEST(Program, UninstallRemovesOnlyTheSettingsFileAndOpensNoWindow) {
    struct Case {
        std::vector<std::string> args;
        bool settingsPresent;
        bool settingsIsFolder;
        int exitCode;
    };
    const Case cases[] = {
        {{"--uninstall"}, true, false, 0},
        {{"--uninstall", "--whatever", "more"}, true, false, 0},
        {{"--uninstall"}, false, false, 0},
        // A store that cannot be removed (here a folder in its place) fails with -1, and says
        // why.
        {{"--uninstall"}, false, true, 255},
    };
    for (const Case& c : cases) {
        TempDir root;
        testing_files::MakeDirs(root / "config/Quenlyn's Lab");
        testing_files::WriteFile(root / "config/Quenlyn's Lab/other.conf", "keep");
        if (c.settingsPresent)
            WriteNotFirstRun(root);
        if (c.settingsIsFolder)
            testing_files::MakeDirs(wxString(SettingsFile(root)) + "/inside");
        for (const bool display : {true, false}) {
            Program program(root, c.args, display);
            const auto status = program.WaitExit(testing_events::WaitMs);
            ASSERT_TRUE(status.has_value()) << c.args[0];
            EXPECT_EQ(c.exitCode, ExitCode(*status));
            // A store that stays says so on the standard error, and why; nothing else is said.
            const std::string said = ReadFile(root / "stderr.txt");
            const std::string told =
                c.settingsIsFolder ? "Can't remove the settings!\n" + SettingsFile(root) + ": " +
                                         std::string(wxSysErrorMsgStr(EISDIR).utf8_str()) + "\n"
                                   : std::string();
            EXPECT_EQ(told, said);
            EXPECT_EQ(c.settingsIsFolder, Exists(SettingsFile(root)));
            EXPECT_TRUE(Exists(root / "config/Quenlyn's Lab/other.conf"));
            // The lock it held while it removed the store went with it.
            EXPECT_TRUE(LockIsFree(root / "home"));
            if (c.settingsPresent)
                WriteNotFirstRun(root); // again, for the run without a display
        }
    }
}

TEST(Program, HelpAndVersionAnswerWithoutADisplayAndTouchNothing) {
    struct Case {
        const char* argument;
        const char* firstLine;
    };
    const Case cases[] = {{"--help", "Usage: brimvale [--uninstall | --help | --version]"},
                          {"-h", "Usage: brimvale [--uninstall | --help | --version]"},
                          {"--version", "Brimvale " BRIMVALE_VERSION}};
    for (const Case& c : cases) {
        TempDir root;
        WriteNotFirstRun(root);
        const std::string before = ReadFile(SettingsFile(root));
        const std::string output =
            Shell("env -u DISPLAY HOME='" + std::string((root / "home").fn_str()) +
                  "' XDG_CONFIG_HOME='" + std::string((root / "config").fn_str()) + "' '" +
                  BRIMVALE_EXE + "' " + c.argument + "; echo \"status $?\"");
        EXPECT_EQ(0u, output.find(std::string(c.firstLine) + "\n")) << output;
        if (std::string(c.argument) != "--version") {
            EXPECT_NE(std::string::npos, output.find("any other argument is ignored")) << output;
        }
        EXPECT_NE(std::string::npos, output.find("status 0\n")) << output;
        EXPECT_EQ(before, ReadFile(SettingsFile(root))) << c.argument;
    }
}

TEST(Program, OtherArgumentsStartNormally) {
    const std::vector<std::vector<std::string>> cases = {
        {"--UNINSTALL"}, {"--Uninstall"}, {"x", "--uninstall"}, {"--uninstall="}, {"--HELP"}};
    for (const auto& args : cases) {
        TempDir root;
        WriteNotFirstRun(root);
        Program program(root, args);
        // Its window is up: the arguments were read and taken for none of the program's own.
        EXPECT_TRUE(program.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs))
            << args[0] << " did not start the program";
        EXPECT_FALSE(program.WaitExit(0).has_value()) << args[0] << " ended the program";
        EXPECT_TRUE(Exists(SettingsFile(root))) << args[0];
    }
}

// Starts a second program in `root` while the first runs there: it must show the refusal, wait
// for the player, and end abnormally once it is dismissed.
void ExpectSecondInstanceRefused(const TempDir& root) {
    Program second(root, {});
    ASSERT_TRUE(WaitForWindow("Fatal Error", testing_events::WaitMs)) << "no refusal shown";
    // The refusal is up: the program waits for the player with it.
    EXPECT_FALSE(second.WaitExit(0).has_value()) << "the refusal must wait for the player";
    // Dismiss the refusal (pressed again while it stays: a key pressed as a window comes up can
    // be lost): the second program then ends abnormally.
    ASSERT_TRUE(testing_events::WaitUntil(
        [&] {
            if (second.WaitExit(0))
                return true;
            Shell("xdotool search --name 'Fatal Error' 2>/dev/null | while read w; do "
                  "xdotool windowfocus $w key Return 2>/dev/null; done");
            return false;
        },
        testing_events::WaitMs, 300))
        << "the second program did not end once its refusal was dismissed";
    const auto status = second.WaitExit(0);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT);
}

TEST(Program, SecondInstanceOfTheSameUserIsRefusedAndSoIsUninstall) {
    TempDir root;
    WriteNotFirstRun(root);
    Program first(root, {});
    ASSERT_TRUE(first.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs));
    ASSERT_FALSE(first.WaitExit(0).has_value());

    // (The second start has ended: whatever it did to the first is done.)
    ExpectSecondInstanceRefused(root);
    EXPECT_FALSE(first.WaitExit(0).has_value()) << "the first instance must go on";

    // The running instance would write its settings again when it closes: removing them now
    // is refused, with a word on what to do, and changes nothing.
    const std::string before = ReadFile(SettingsFile(root));
    for (const bool display : {true, false}) {
        Program uninstall(root, {"--uninstall"}, display);
        const auto uninstallStatus = uninstall.WaitExit(testing_events::WaitMs);
        ASSERT_TRUE(uninstallStatus.has_value());
        EXPECT_NE(0, ExitCode(*uninstallStatus));
        EXPECT_NE(
            std::string::npos,
            ReadFile(root / "stderr.txt").find("Close Brimvale first, then run --uninstall again."))
            << ReadFile(root / "stderr.txt");
        EXPECT_EQ(before, ReadFile(SettingsFile(root)));
        EXPECT_TRUE(WindowsNamed("Fatal Error").empty());
    }
    EXPECT_FALSE(first.WaitExit(0).has_value());
}

TEST(Program, LockHoldsWhateverLiesAtItsPath) {
    // Something other than a plain file where the lock file belongs (a folder, a link to
    // nothing, a file this user may not write) still lets only one instance run.
    struct Case {
        const char* what;
        std::function<bool(const wxString& path)> make;
    };
    const Case cases[] = {
        {"a folder", [](const wxString& path) { return wxFileName::Mkdir(path, 0700); }},
        {"a dangling link",
         [](const wxString& path) {
             return ::symlink("/nonexistent/brimvale-lock", path.fn_str()) == 0;
         }},
        {"a file that cannot be written",
         [](const wxString& path) {
             WriteFile(path, "1\n");
             // (root may write any file whose mode says no: the file is made immutable.)
             if (::geteuid() != 0)
                 return ::chmod(path.fn_str(), 0444) == 0;
             return Shell("chattr +i '" + std::string(path.fn_str()) + "' 2>&1; echo $?") == "0\n";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        WriteNotFirstRun(root);
        testing_files::MakeDirs(root / "home");
        const wxString path = root / ("home/BrimvaleInstance" + wxGetUserId() + "_Guard");
        if (!c.make(path)) {
            ADD_FAILURE() << "could not make " << c.what;
            continue;
        }
        {
            Program first(root, {});
            ASSERT_TRUE(first.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs));
            EXPECT_TRUE(WindowsNamed("Brimvale Error").empty()) << "the first start complained";
            ExpectSecondInstanceRefused(root);
            EXPECT_FALSE(first.WaitExit(0).has_value()) << "the first instance must go on";
        }
        Shell("chattr -i '" + std::string(path.fn_str()) + "' 2>/dev/null");
    }
}

TEST(Program, AStartOfTheSameLoginFromAnotherHomeIsRefusedToo) {
    // The lock is the login's: beside the file in the home folder, a name of the login's own in
    // the abstract socket space holds it, so a start from another home is refused as well.
    TempDir one, two;
    WriteNotFirstRun(one);
    WriteNotFirstRun(two);
    Program first(one, {});
    ASSERT_TRUE(first.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs));
    ExpectSecondInstanceRefused(two);
    EXPECT_FALSE(first.WaitExit(0).has_value()) << "the first instance must go on";
}

TEST(Program, LockOfAKilledInstanceDoesNotLockThePlayerOut) {
    TempDir root;
    WriteNotFirstRun(root);
    {
        Program crashed(root, {});
        ASSERT_TRUE(crashed.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs));
    } // killed with SIGKILL here
    Program next(root, {});
    EXPECT_TRUE(next.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs))
        << "refused after a crash";
    EXPECT_FALSE(next.WaitExit(0).has_value()) << "refused after a crash";
}

TEST(Program, LockFileNamingALiveProcessDoesNotLockThePlayerOut) {
    // A lock file left from before (a reboot, another program's lock) naming a process that
    // lives (this test) is no lock: only a running instance holds one.
    TempDir root;
    WriteNotFirstRun(root);
    testing_files::MakeDirs(root / "home");
    WriteFile(root / ("home/BrimvaleInstance" + wxGetUserId() + "_Guard"),
              std::to_string(::getpid()) + "\n");
    Program program(root, {});
    EXPECT_TRUE(program.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs));
    EXPECT_FALSE(program.WaitExit(0).has_value());
}

TEST(Program, CrashKeepsTheLastSettingsAndTheGreetingComesBack) {
    TempDir root;
    testing_files::MakeDirs(root / "config/Quenlyn's Lab");
    WriteFile(SettingsFile(root), "FirstRun=1\nProcessPriority=20\nStayOnTop=0\n");
    for (int start = 0; start < 2; ++start) {
        Program program(root, {});
        ASSERT_TRUE(program.ShowsWindow("Hello!", testing_events::WaitMs)) << "start " << start;
        ::kill(program.pid(), SIGKILL);
        ASSERT_TRUE(program.WaitExit(testing_events::WaitMs).has_value())
            << "the killed program was not reaped";
        const std::string stored = ReadFile(SettingsFile(root));
        EXPECT_NE(std::string::npos, stored.find("FirstRun=1")) << stored;
        EXPECT_NE(std::string::npos, stored.find("ProcessPriority=20")) << stored;
    }
}

TEST(Program, QuitButtonAndCloseRequestAskThenSaveStopTheGameAndEndWithStatusZero) {
    for (const bool quitButton : {true, false}) {
        SCOPED_TRACE(quitButton ? "quit button" : "close request");
        TempDir root;
        const wxString install = root / "game";
        testing_files::MakeDirs(install);
        testing_files::WriteScript(install + "/gta_sa.exe",
                                   "#!/bin/sh\nsleep 1000 &\necho $! > child.pid\nwait\n");
        testing_files::MakeDirs(root / "config/Quenlyn's Lab");
        // (Below normal: anyone may start a game so, root or not.)
        WriteFile(SettingsFile(root), "FirstRun=0\nProcessPriority=40\nGTAInstallFolder=" +
                                          std::string(install.fn_str()) + "\n");
        Program program(root, {});
        ASSERT_TRUE(program.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs));
        // The fake game is no known build: the program says so first.
        ASSERT_TRUE(WaitForWindow("Brimvale Error", testing_events::WaitMs));
        ASSERT_TRUE(AnswerErrorBoxes());
        const std::string window = FirstWindowNamed("Quenlyn.s Brimvale");
        ClickInWindow(window, -150, -72); // Run, above the status line and the second copy's line
        std::string childPid;
        ASSERT_TRUE(testing_events::WaitUntil(
            [&] { return !(childPid = ReadFile(install + "/child.pid")).empty(); },
            testing_events::WaitMs, 100))
            << "the game did not start";
        const long child = std::atol(childPid.c_str());
        ASSERT_TRUE(Alive(child));

        auto close = [&] {
            if (quitButton)
                ClickInWindow(window, -20, 19); // the quit button, top right
            else
                RequestClose(window);
        };
        // The game runs: the close asks first. No, and the program and the game go on; the
        // next close asks again, and Yes ends both.
        close();
        ASSERT_TRUE(AnswerCloseQuestion(false));
        EXPECT_FALSE(program.WaitExit(0).has_value());
        EXPECT_TRUE(Alive(child));
        close();
        ASSERT_TRUE(AnswerCloseQuestion(true));
        const auto status = program.WaitExit(testing_events::WaitMs);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(0, ExitCode(*status));
        EXPECT_FALSE(Alive(child));
        // The one-instance lock goes with the program: its file is free to lock again.
        EXPECT_TRUE(LockIsFree(root / "home"));
        const std::string stored = ReadFile(SettingsFile(root));
        EXPECT_NE(std::string::npos, stored.find("FirstRun=0")) << stored;
        EXPECT_NE(std::string::npos, stored.find("ProcessPriority=40")) << stored;
        EXPECT_NE(std::string::npos,
                  stored.find("GTAInstallFolder=" + std::string(install.fn_str())))
            << stored;
    }
}

TEST(Program, ASignalToEndClosesAsTheSystemForcesItKeepingTheSettingsAndEndingTheGame) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir root;
        const wxString install = root / "game";
        testing_files::MakeDirs(install);
        testing_files::WriteScript(install + "/gta_sa.exe",
                                   "#!/bin/sh\nsleep 1000 &\necho $! > child.pid\nwait\n");
        testing_files::MakeDirs(root / "config/Quenlyn's Lab");
        WriteFile(SettingsFile(root), "FirstRun=0\nProcessPriority=40\nGTAInstallFolder=" +
                                          std::string(install.fn_str()) + "\n");
        Program program(root, {});
        ASSERT_TRUE(program.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs));
        ASSERT_TRUE(WaitForWindow("Brimvale Error", testing_events::WaitMs));
        ASSERT_TRUE(AnswerErrorBoxes());
        ClickInWindow(FirstWindowNamed("Quenlyn.s Brimvale"), -150, -72); // Run
        std::string childPid;
        for (int i = 0; i < 50 && childPid.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            childPid = ReadFile(install + "/child.pid");
        }
        ASSERT_FALSE(childPid.empty()) << "the game did not start";
        const long child = std::atol(childPid.c_str());
        // No question holds it up: the program ends with status 0, and the game with it.
        ASSERT_EQ(0, ::kill(program.pid(), signal));
        const auto status = program.WaitExit(testing_events::WaitMs);
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_TRUE(WIFEXITED(*status)) << *status;
        EXPECT_EQ(0, ExitCode(*status));
        EXPECT_FALSE(Alive(child));
        const std::string stored = ReadFile(SettingsFile(root));
        EXPECT_NE(std::string::npos, stored.find("ProcessPriority=40")) << stored;
        EXPECT_NE(std::string::npos, stored.find("DeleteCLEOSaves=")) << stored;
    }
}

TEST(Program, TheGameStartsWithDefaultSignalsWithOrWithoutItsHolder) {
    // As built, the game's holder lies beside the program; a copy of the program run from
    // another folder has none and starts the game itself.
    for (const bool holder : {true, false}) {
        SCOPED_TRACE(holder ? "through the holder" : "without a holder");
        TempDir root;
        const wxString install = root / "game";
        testing_files::MakeDirs(install);
        testing_files::WriteScript(
            install + "/gta_sa.exe",
            "#!/bin/sh\nexec grep -E '^Sig(Blk|Ign)' /proc/self/status > signals.txt\n");
        testing_files::MakeDirs(root / "config/Quenlyn's Lab");
        WriteFile(SettingsFile(root),
                  "FirstRun=0\nGTAInstallFolder=" + std::string(install.fn_str()) + "\n");
        std::string exe = BRIMVALE_EXE;
        if (!holder) {
            testing_files::MakeDirs(root / "elsewhere");
            exe = std::string((root / "elsewhere/brimvale").fn_str());
            ASSERT_EQ("", Shell("cp '" + std::string(BRIMVALE_EXE) + "' '" + exe + "' 2>&1"));
        }
        Program program(root, {}, true, exe);
        ASSERT_TRUE(program.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs));
        // The stand-in is no known build: the program says so first.
        ASSERT_TRUE(WaitForWindow("Brimvale Error", testing_events::WaitMs));
        ASSERT_TRUE(AnswerErrorBoxes());
        ClickInWindow(FirstWindowNamed("Quenlyn.s Brimvale"), -150, -72); // Run
        std::string signals;
        EXPECT_TRUE(testing_events::WaitUntil(
            [&] {
                signals = ReadFile(install + "/signals.txt");
                return signals.find("SigIgn") != std::string::npos;
            },
            testing_events::WaitMs, 100))
            << "the game did not start or wrote no signals";
        EXPECT_NE(std::string::npos, signals.find("SigBlk:\t0000000000000000\n")) << signals;
        EXPECT_NE(std::string::npos, signals.find("SigIgn:\t0000000000000000\n")) << signals;
    }
}

namespace {
// Answers the error box the program shows (the stand-in game is no known build).
void DismissErrorBox() {
    ASSERT_TRUE(WaitForWindow("Brimvale Error", testing_events::WaitMs));
    ASSERT_TRUE(AnswerErrorBoxes());
}

// The id written to `file` once the line is whole; 0 when none comes.
long PidIn(const wxString& file) {
    long pid = 0;
    testing_events::WaitUntil(
        [&] {
            const std::string text = ReadFile(file);
            if (text.empty() || text.back() != '\n')
                return false;
            pid = std::atol(text.c_str());
            return true;
        },
        testing_events::WaitMs, 100);
    return pid;
}
} // namespace

TEST(Program, AGameStartedHereIsTakenBackAfterTheProgramWasKilled) {
    // The program is killed while its game runs; started again, it takes the game back as
    // its own: Kill ends all of it, and so does closing the window; with only a daemon of the
    // game left it offers Kill, not a second game.
    struct Case {
        const char* what;
        bool gamePlaysOn;
        bool close; // ended by closing the window instead of Kill
    };
    const Case cases[] = {
        {"the game and its daemon run, Kill", true, false},
        {"only the daemon is left, Kill", false, false},
        {"the game and its daemon run, the window closes", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        const wxString install = root / "game";
        testing_files::MakeDirs(install);
        testing_files::WriteScript(
            install + "/gta_sa.exe",
            std::string("#!/bin/sh\nsetsid -f sh -c 'echo $$ > daemon.pid; exec sleep 1000'\n"
                        "echo $$ >> game.pid\n") +
                (c.gamePlaysOn ? "exec sleep 1000\n" : "exit 0\n"));
        testing_files::MakeDirs(root / "config/Quenlyn's Lab");
        WriteFile(SettingsFile(root),
                  "FirstRun=0\nGTAInstallFolder=" + std::string(install.fn_str()) + "\n");
        long daemon = 0, own = 0;
        {
            Program first(root, {});
            ASSERT_TRUE(first.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs));
            DismissErrorBox();
            ClickInWindow(FirstWindowNamed("Quenlyn.s Brimvale"), -150, -72); // Run
            daemon = PidIn(install + "/daemon.pid");
            own = PidIn(install + "/game.pid");
            ASSERT_GT(daemon, 0) << "the game did not start";
            ASSERT_GT(own, 0);
            ASSERT_TRUE(Alive(daemon));
        } // killed with SIGKILL here, the game left running
        ASSERT_TRUE(Alive(daemon));

        Program next(root, {});
        ASSERT_TRUE(next.ShowsWindow("Quenlyn.s Brimvale", testing_events::WaitMs));
        DismissErrorBox();
        // It looks for the game a moment after it starts, and takes the holder the record
        // names in hand.
        long holder = 0;
        std::sscanf(ReadFile(root / "runtime/brimvale-game").c_str(),
                    "brimvale-game 2 boot %*s holder %ld", &holder);
        ASSERT_GT(holder, 0);
        ASSERT_TRUE(testing_events::WaitUntil([&] { return HoldsInHand(next.pid(), holder); },
                                              testing_events::WaitMs, 100))
            << "the game was not taken back";
        const std::string window = FirstWindowNamed("Quenlyn.s Brimvale");
        if (c.close) {
            // A game taken back is the program's own: the close asks before it ends it.
            RequestClose(window);
            ASSERT_TRUE(AnswerCloseQuestion(true));
        } else {
            ClickInWindow(window, -150, -72); // Kill
        }
        EXPECT_TRUE(testing_events::WaitUntil([&] { return !Alive(daemon) && !Alive(own); },
                                              testing_events::WaitMs, 100))
            << "still alive: the daemon " << Alive(daemon) << ", the game " << Alive(own);
        if (!c.close) {
            // No second game was started: the stand-in wrote its id once. (The press was
            // taken as Kill: the game has gone.)
            EXPECT_EQ(std::to_string(own) + "\n", ReadFile(install + "/game.pid"));
            // The program lets go of the holder once it has told the game's end (the Kill is
            // no error: no box holds the close up); closing then asks nothing.
            ASSERT_TRUE(testing_events::WaitUntil([&] { return !HoldsInHand(next.pid(), holder); },
                                                  testing_events::WaitMs, 100))
                << "the holder is still held after the game's end was told";
            RequestClose(window);
        }
        const auto status = next.WaitExit(testing_events::WaitMs);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(0, ExitCode(*status));
        EXPECT_FALSE(Exists(root / "runtime/brimvale-game"));
    }
}

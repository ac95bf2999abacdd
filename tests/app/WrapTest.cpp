// `brimvale --wrap`, run the way Steam runs a launch option: this test program is the reaper-like
// parent (a child subreaper, as Steam's reaper is), the environment is Steam's few variables with
// an empty PATH, and the command is a Proton-like wrapper script that starts the stand-in game as
// a child and waits for it.
#include "tests/PumpEvents.h"
#include "tests/TestFiles.h"
#include "tests/TestProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::TempDir;
using testing_files::WriteFile;
using testing_files::WriteScript;

namespace {

// A Steam library's prefix for the game, a home with the settings, and the stand-ins.
class SteamLaunch {
public:
    // `lookMs`: the settings' auto-backup delay, how often the wrap looks at the saves.
    explicit SteamLaunch(long lookMs) {
        userFolder_ = root_ / "compatdata/12120/pfx/drive_c/users/steamuser/Documents/"
                              "GTA San Andreas User Files";
        testing_files::MakeDirs(userFolder_);
        testing_files::MakeDirs(root_ / "home");
        testing_files::MakeDirs(root_ / "config/Quenlyn's Lab");
        ::mkdir(testing_files::Native(root_ / "runtime").c_str(), 0700);
        // The settings name no user-files folder: the launcher's environment does.
        WriteFile(root_ / "config/Quenlyn's Lab/Brimvale.conf",
                  "FirstRun=0\nAutoBackupDelay=" + std::to_string(lookMs) + "\n");
        WriteFile(root_ / "first.b", testing_files::CompleteSave("First", 1));
        WriteFile(root_ / "second.b", testing_files::CompleteSave("Second", 2));
        // Proton's shape: a verb, then the game, run as a child and waited for.
        WriteScript(root_ / "proton", "#!/bin/sh\nshift\n\"$@\"\nexit $?\n");
    }
    ~SteamLaunch() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    const wxString& UserFolder() const { return userFolder_; }
    const TempDir& Root() const { return root_; }

    // Starts `brimvale --wrap -- sh proton waitforexitandrun GAME USERFOLDER ROOT`, GAME being
    // a script of `body` (its $1 the user-files folder, $2 this test's folder). The program is
    // named without a folder, as a launch option may, while PATH is empty.
    void Start(const std::string& body) {
        WriteScript(root_ / "game", "#!/bin/sh\nU=\"$1\"\nR=\"$2\"\n" + body);
        StartCommand({"sh", testing_files::Native(root_ / "proton"), "waitforexitandrun",
                      testing_files::Native(root_ / "game"), testing_files::Native(userFolder_),
                      testing_files::Native(root_.path())});
    }
    // Its standard error from now on a pipe whose reader is gone (a launcher's log closed).
    void CloseLog() { closedLog_ = true; }
    // Starts `brimvale --wrap -- COMMAND...`.
    void StartCommand(const std::vector<std::string>& command) {
        std::vector<std::string> args{BRIMVALE_EXE, "--wrap", "--"};
        args.insert(args.end(), command.begin(), command.end());
        std::vector<std::string> environment{
            "PATH=",
            "HOME=" + testing_files::Native(root_ / "home"),
            "XDG_CONFIG_HOME=" + testing_files::Native(root_ / "config"),
            "XDG_DATA_HOME=" + testing_files::Native(root_ / "home/.local/share"),
            "XDG_RUNTIME_DIR=" + testing_files::Native(root_ / "runtime"),
            "SteamAppId=12120",
            "SteamGameId=12120",
            "STEAM_COMPAT_DATA_PATH=" + testing_files::Native(root_ / "compatdata/12120"),
            "STEAM_COMPAT_CLIENT_INSTALL_PATH=" + testing_files::Native(root_ / "steam"),
        };
        // The tests' bus, which leads nowhere: no desktop notification reaches the player's.
        if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            environment.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + bus);
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (std::string& variable : environment)
                envp.push_back(variable.data());
            envp.push_back(nullptr);
            std::freopen(testing_files::Native(root_ / "stderr.txt").c_str(), "w", stderr);
            int log[2];
            if (closedLog_ && ::pipe(log) == 0) {
                ::close(log[0]);
                ::dup2(log[1], 2);
            }
            ::execve(args[0].c_str(), argv.data(), envp.data());
            ::_exit(126);
        }
    }
    pid_t Pid() const { return pid_; }

    // The wrap's wait status once it has ended (a generous limit), otherwise nothing.
    std::optional<int> WaitExit() {
        testing_events::WaitUntil(
            [this] {
                int status = 0;
                if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
                    status_ = status;
                return status_.has_value();
            },
            testing_events::WaitMs, 20);
        return status_;
    }

    // The bytes of every backup of `slot` there is, and every hidden name among the backups
    // (a copy or temporary left half-written).
    std::vector<std::string> CopiesOf(int slot) const {
        std::vector<std::string> copies;
        const wxString backups = userFolder_ + "/Backups";
        for (const std::string& stamp : testing_files::Entries(backups)) {
            const wxString copy = backups + "/" + stamp + "/GTASAsf" + std::to_string(slot) + ".b";
            if (Exists(copy))
                copies.push_back(ReadFile(copy));
        }
        return copies;
    }
    std::vector<std::string> HiddenAmongBackups() const {
        std::vector<std::string> hidden;
        const wxString backups = userFolder_ + "/Backups";
        for (const std::string& stamp : testing_files::Entries(backups)) {
            if (stamp[0] == '.')
                hidden.push_back(stamp);
            for (const std::string& name : testing_files::Entries(backups + "/" + stamp))
                if (name[0] == '.')
                    hidden.push_back(stamp + "/" + name);
        }
        return hidden;
    }
    std::string Errors() const { return ReadFile(root_ / "stderr.txt"); }

private:
    TempDir root_;
    wxString userFolder_;
    pid_t pid_ = -1;
    std::optional<int> status_;
    bool closedLog_ = false;
};

// How many copies there are, and how many hold `save`'s bytes: readable in a failure.
std::string Summary(const std::vector<std::string>& copies, const std::string& save) {
    const auto same = std::count(copies.begin(), copies.end(), save);
    return std::to_string(copies.size()) + " copies, " + std::to_string(same) + " with the save";
}

} // namespace

// The game's own process writes a save and ends with 7, leaving a process of it behind that
// writes another save later (as Proton and launchers hand the game on): the wrap backs up the
// first while the game runs, waits for the last of its processes, backs up the second, and ends
// with the game's status.
TEST(Wrap, BacksUpWhileTheWholeGameRunsAndEndsWithItsStatus) {
    SteamLaunch steam(500);
    steam.Start("/bin/cp \"$R/first.b\" \"$U/GTASAsf1.b\"\n"
                "( while [ ! -e \"$R/go\" ]; do /bin/sleep 0.05; done\n"
                "  /bin/cp \"$R/second.b\" \"$U/GTASAsf2.b\" ) &\n"
                "exit 7\n");
    const std::string first = ReadFile(steam.Root() / "first.b");
    ASSERT_TRUE(testing_events::WaitUntil([&] { return !steam.CopiesOf(1).empty(); }, 30000, 50))
        << steam.Errors();
    // Still running: what the game left behind has yet to write its save.
    int status = 0;
    EXPECT_EQ(::waitpid(steam.Pid(), &status, WNOHANG), 0) << "the wrap ended with the game's "
                                                              "first process";
    WriteFile(steam.Root() / "go", "");

    const std::optional<int> ended = steam.WaitExit();
    ASSERT_TRUE(ended.has_value());
    ASSERT_TRUE(WIFEXITED(*ended)) << *ended;
    EXPECT_EQ(WEXITSTATUS(*ended), 7) << steam.Errors();
    EXPECT_EQ(Summary(steam.CopiesOf(1), first), "1 copies, 1 with the save");
    EXPECT_EQ(Summary(steam.CopiesOf(2), ReadFile(steam.Root() / "second.b")),
              "1 copies, 1 with the save");
    EXPECT_TRUE(steam.HiddenAmongBackups().empty());
    EXPECT_TRUE(testing_processes::LiveDescendants().empty());
}

// Steam's Stop (or the overlay's quit, or a logout) ends the wrap with SIGTERM while the game is
// in the middle of writing a save and no look has come yet: the wrap ends the game, whole, then
// takes its last pass; the save written before is backed up, nothing is left half-written and no
// process is left behind.
TEST(Wrap, EndRequestEndsTheGameThenTakesTheLastPass) {
    SteamLaunch steam(600000);
    steam.Start("/bin/cp \"$R/first.b\" \"$U/GTASAsf1.b\"\n"
                "exec 3>\"$U/GTASAsf2.b\"\n"
                "/bin/head -c 100000 \"$R/second.b\" >&3\n"
                "( /bin/sleep 300 ) &\n"
                ": > \"$R/writing\"\n"
                "/bin/sleep 300\n");
    ASSERT_TRUE(
        testing_events::WaitUntil([&] { return Exists(steam.Root() / "writing"); }, 30000, 20))
        << steam.Errors();
    EXPECT_TRUE(steam.CopiesOf(1).empty()); // (no look before the end)
    ASSERT_EQ(::kill(steam.Pid(), SIGTERM), 0);

    const std::optional<int> ended = steam.WaitExit();
    ASSERT_TRUE(ended.has_value());
    // Ended as the game was: killed.
    EXPECT_TRUE(WIFSIGNALED(*ended)) << *ended << "\n" << steam.Errors();
    EXPECT_EQ(Summary(steam.CopiesOf(1), ReadFile(steam.Root() / "first.b")),
              "1 copies, 1 with the save")
        << steam.Errors();
    EXPECT_TRUE(steam.HiddenAmongBackups().empty());
    EXPECT_TRUE(testing_processes::LiveDescendants().empty());
}

// A game that cannot be started is told with the system's words, and the wrap ends as a shell
// does for a command it cannot find.
TEST(Wrap, GameThatCannotStartIsToldAndEndsWith127) {
    SteamLaunch steam(500);
    steam.StartCommand({testing_files::Native(steam.Root() / "no-such-game")});
    const std::optional<int> ended = steam.WaitExit();
    ASSERT_TRUE(ended.has_value());
    ASSERT_TRUE(WIFEXITED(*ended)) << *ended;
    EXPECT_EQ(WEXITSTATUS(*ended), 127);
    EXPECT_NE(steam.Errors().find("Error during game execution!"), std::string::npos)
        << steam.Errors();
    EXPECT_NE(steam.Errors().find("No such file or directory"), std::string::npos)
        << steam.Errors();
}

// What the wrap tells on a launcher's log that is gone (its reader closed) fails quietly: neither
// the wrap nor the game ends for it.
TEST(Wrap, ALogThatIsGoneEndsNeitherTheWrapNorTheGame) {
    SteamLaunch steam(500);
    // A file where the backups folder goes: a failure to tell once the game runs.
    WriteFile(steam.UserFolder() + "/Backups", "in the way");
    steam.CloseLog();
    steam.Start("/bin/sleep 0.5\nexit 6\n");
    const std::optional<int> ended = steam.WaitExit();
    ASSERT_TRUE(ended.has_value());
    ASSERT_TRUE(WIFEXITED(*ended)) << "ended by signal " << WTERMSIG(*ended);
    EXPECT_EQ(WEXITSTATUS(*ended), 6);
}

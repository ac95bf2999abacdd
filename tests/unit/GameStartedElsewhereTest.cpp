// Which running program counts as the player's game started elsewhere: real processes named
// gta_sa.exe, started by Windows paths as Wine shows them, or by paths through links.
#include "core/game/LaunchRoute.h"
#include "tests/PumpEvents.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::TempDir;
using testing_files::WriteFile;
using testing_files::WriteScript;

namespace {

// Waits until process `pid` carries the game's name and, when `shownAs` is given, shows it as
// the name it was started by; a test failure when it does not. The system gives the new name a
// moment before the command line, which reads empty in between.
void WaitUntilNamedGame(long pid, const std::string& shownAs = std::string()) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const bool named = testing_events::WaitUntil([&] {
        return testing_files::ReadFile(proc + "/comm") == "gta_sa.exe\n" &&
               (shownAs.empty() ||
                testing_files::ReadFile(proc + "/cmdline").rfind(shownAs + '\0', 0) == 0);
    });
    EXPECT_TRUE(named) << "process " << pid << " did not become gta_sa.exe"
                       << (shownAs.empty() ? "" : " shown as " + shownAs);
}

// A process named gta_sa.exe (a link to sleep by that name) that shows `shownAs` as the name it
// was started by, with WINEPREFIX set to `prefix` when one is given, in `workingFolder`.
class NamedProcess {
public:
    NamedProcess(const wxString& program, const std::string& shownAs, const wxString& prefix,
                 const wxString& workingFolder) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!prefix.empty())
                ::setenv("WINEPREFIX", Native(prefix).c_str(), 1);
            else
                ::unsetenv("WINEPREFIX");
            if (::chdir(Native(workingFolder).c_str()) != 0)
                ::_exit(126);
            const std::string exe = Native(program);
            ::execl("/bin/bash", "bash", "-c", "exec -a \"$1\" \"$2\" 1000", "bash",
                    shownAs.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        WaitUntilNamedGame(pid_, shownAs);
    }
    ~NamedProcess() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    long pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

} // namespace

TEST(GameStartedElsewhere, OnlyTheInstallFoldersOwnProgramCounts) {
    TempDir dir;
    // A Wine prefix whose C: drive holds the game and another copy of it; a second prefix
    // without the game; a link to the first prefix's games, as a home reached through a link.
    const wxString prefix = dir / "prefix";
    MakeDirs(prefix + "/drive_c/Games/GTA San Andreas");
    MakeDirs(prefix + "/drive_c/Games/Another Copy");
    MakeDirs(prefix + "/dosdevices");
    ASSERT_EQ(0, ::symlink("../drive_c", Native(prefix + "/dosdevices/c:").c_str()));
    const wxString otherPrefix = dir / "other prefix";
    MakeDirs(otherPrefix + "/drive_c");
    MakeDirs(otherPrefix + "/dosdevices");
    ASSERT_EQ(0, ::symlink("../drive_c", Native(otherPrefix + "/dosdevices/c:").c_str()));
    const wxString install = prefix + "/drive_c/Games/GTA San Andreas";
    const wxString other = prefix + "/drive_c/Games/Another Copy";
    for (const wxString& folder : {install, other})
        WriteScript(folder + "/gta_sa.exe", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(0,
              ::symlink(Native(prefix + "/drive_c/Games").c_str(), Native(dir / "games").c_str()));
    // The stand-in: sleep under the game's name.
    MakeDirs(dir / "bin");
    ASSERT_EQ(0, ::symlink("/bin/sleep", Native(dir / "bin/gta_sa.exe").c_str()));
    const wxString standIn = dir / "bin/gta_sa.exe";

    struct Case {
        const char* what;
        std::string shownAs;
        wxString prefix;
        wxString workingFolder;
        wxString installFolder; // as the player picked it
        bool followed;
    };
    const Case cases[] = {
        {"a Windows path in its prefix", "C:\\Games\\GTA San Andreas\\gta_sa.exe", prefix,
         dir.path(), install, true},
        {"the same in other case and slashes", "c:/games/gta san andreas/GTA_SA.EXE", prefix,
         dir.path(), install, true},
        {"another copy in the same prefix", "C:\\Games\\Another Copy\\gta_sa.exe", prefix, install,
         install, false},
        {"the same Windows path in another prefix", "C:\\Games\\GTA San Andreas\\gta_sa.exe",
         otherPrefix, install, install, false},
        {"a path through a link", Native(dir / "games/GTA San Andreas/gta_sa.exe"), "", dir.path(),
         install, true},
        {"the install folder picked through a link", Native(install + "/gta_sa.exe"), "",
         dir.path(), dir / "games/GTA San Andreas", true},
        {"started by its name from the install folder", "./gta_sa.exe", "", install, install, true},
        {"started by its name from another folder", "./gta_sa.exe", "", other, install, false},
    };
    game::LaunchRoute route;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NamedProcess running(standIn, c.shownAs, c.prefix, c.workingFolder);
        platform::ProgramLookout lookout(game::GameProcessNames());
        const long found =
            game::FindGameStartedElsewhere(lookout, c.installFolder, route, dir / "home");
        EXPECT_EQ(c.followed ? running.pid() : 0, found);
    }
}

TEST(ProgramLookout, NamesTakenAfterTheFirstLookAreSeen) {
    // Each process starts under another name and takes the game's by starting it in its place
    // after the lookout has seen it a number of times: while it is young the next look sees it,
    // later the next full look does.
    TempDir dir;
    MakeDirs(dir / "bin");
    ASSERT_EQ(0, ::symlink("/bin/sleep", Native(dir / "bin/gta_sa.exe").c_str()));
    const std::string standIn = Native(dir / "bin/gta_sa.exe");
    using platform::ProgramLookout;
    struct Case {
        int looksBefore; // looks while it still has its first name
        int looksAfter;  // looks after it took the game's name until one sees it
    };
    const Case cases[] = {
        {1, 1},
        {ProgramLookout::YoungLooks, 1},
        {ProgramLookout::YoungLooks + 2,
         ProgramLookout::FullLookEvery - (1 + ProgramLookout::YoungLooks + 2) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.looksBefore);
        ProgramLookout lookout(game::GameProcessNames());
        lookout.Look(); // what runs before the first look counts as old
        const std::string go = Native(dir / "go");
        ::unlink(go.c_str());
        // Waits for the file `go`, then becomes the stand-in.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c",
                    "while [ ! -e \"$1\" ]; do sleep 0.01; done; exec \"$2\" 1000", "sh",
                    go.c_str(), standIn.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Only this process counts: another run of the tests may have stand-ins of its own.
        auto sees = [&lookout, pid]() {
            const std::vector<platform::RunningProgram> found = lookout.Look();
            return std::any_of(found.begin(), found.end(),
                               [pid](const platform::RunningProgram& p) { return p.pid == pid; });
        };
        for (int look = 0; look < c.looksBefore; ++look)
            EXPECT_FALSE(sees()) << look;
        WriteFile(dir / "go", "");
        WaitUntilNamedGame(pid);
        int looks = 0;
        bool seen = false;
        while (!seen && looks < 2 * ProgramLookout::FullLookEvery) {
            ++looks;
            seen = sees();
        }
        EXPECT_TRUE(seen);
        EXPECT_EQ(c.looksAfter, looks);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

/*
 * Probes real child processes to test whether a process lives, whether a process group has a file
 * open for writing, and where a program sits in PATH. GroupChild forks a leader, and a second
 * group member if asked, and tells the test over a pipe once their files are open. From then on
 * the children wait on a command pipe, whose end is their signal to leave. The PATH test instead
 * builds folders of its own and restores the variable through PathGuard.
 */
#include "core/platform/Links.h"
#include "core/platform/ProcessProbe.h"
#include "tests/PumpEvents.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/utils.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::TempDir;
using testing_files::WriteFile;
using testing_files::WriteScript;

namespace {

// Fills the whole buffer, since a pipe may hand over fewer bytes than asked: a 4-byte value
// arriving as 1 and then 3 takes two rounds. False on an error or if the pipe ends first, even
// when part of the data has come.
bool ReadAll(int fd, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Waits for a byte or the end of the command pipe; closes `fd` on 'c' and answers 'k'.
void ServeCommands(int commands, int answers, int fd) {
    char command = 0;
    while (ReadAll(commands, &command, 1)) {
        // A second 'c', or one sent when no file was opened, gets no answer, so a caller waiting
        // for the 'k' would hang.
        if (command == 'c' && fd >= 0) {
            ::close(fd);
            fd = -1;
            (void)!::write(answers, "k", 1);
        }
    }
}

// A child process that leads its own process group, like the started game. It can hold a
// file open itself (`leaderFlags`) or through a second process of its group (`memberFlags`);
// -1 opens nothing. It lives until the object goes.
class GroupChild {
public:
    GroupChild(const wxString& path, int leaderFlags, int memberFlags, bool withMember) {
        int commands[2], answers[2], memberReady[2];
        // On failure pid_ stays -1 and ready_ false, which the destructor copes with and the tests
        // check first.
        if (::pipe(commands) != 0 || ::pipe(answers) != 0 || ::pipe(memberReady) != 0)
            return;
        const std::string file = Native(path);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(commands[1]);
            ::close(answers[0]);
            ::setpgid(0, 0);
            pid_t member = 0;
            if (withMember) {
                // The leader has already closed its write end of the command pipe, so the member
                // inherits none. A copy left open in either process would keep the pipe from
                // ending, and the destructor would wait for ever.
                member = ::fork();
                if (member == 0) {
                    const int fd = memberFlags < 0 ? -1 : ::open(file.c_str(), memberFlags);
                    (void)!::write(memberReady[1], "m", 1);
                    ServeCommands(commands[0], -1, fd);
                    ::_exit(0);
                }
                // The member writes this byte after its open, and the leader reports only after
                // reading it and opening its own file. So once the parent has its answer, both
                // opens are done.
                char ready = 0;
                ReadAll(memberReady[0], &ready, 1);
            }
            const int fd = leaderFlags < 0 ? -1 : ::open(file.c_str(), leaderFlags);
            (void)!::write(answers[1], &member, sizeof member);
            ServeCommands(commands[0], answers[1], fd);
            // Both processes see the same end of the command pipe. Reaping the member here means
            // it is gone before the destructor's wait for the leader returns.
            if (member > 0)
                ::waitpid(member, nullptr, 0);
            ::_exit(0);
        }
        ::close(commands[0]);
        ::close(answers[1]);
        ::close(memberReady[0]);
        ::close(memberReady[1]);
        commands_ = commands[1];
        answers_ = answers[0];
        if (pid_ > 0) {
            ::setpgid(pid_, pid_); // whichever of the two runs first, the group is there
            ready_ = ReadAll(answers_, &member_, sizeof member_);
        }
    }
    ~GroupChild() {
        // This must come before the wait: the leader leaves only when the command pipe ends.
        if (commands_ >= 0)
            ::close(commands_);
        if (answers_ >= 0)
            ::close(answers_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptors and wait for the same child twice.
    GroupChild(const GroupChild&) = delete;
    GroupChild& operator=(const GroupChild&) = delete;

    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    pid_t member() const { return member_; }
    // The group leader closes its file; true once it says it has.
    bool CloseFile() {
        // The answer is written after the close, so the file is no longer open in the leader when
        // this returns. Meant for a child without a member, as both would read the same command
        // pipe.
        char answer = 0;
        return ::write(commands_, "c", 1) == 1 && ReadAll(answers_, &answer, 1) && answer == 'k';
    }

private:
    pid_t pid_ = -1;
    // Sent by the leader; 0 when there is no second process.
    pid_t member_ = 0;
    int commands_ = -1;
    int answers_ = -1;
    bool ready_ = false;
};

// The state letter from /proc, or 0 if the process has no entry there. The name in parentheses may
// itself hold spaces or ')', so the last ')' counts: in "42 (sh) Z 1" it is at 6, and the letter
// at 8 is Z.
char StateOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// Puts PATH back as it was, including not being set at all, however the test ends.
class PathGuard {
public:
    PathGuard() : had_(wxGetEnv("PATH", &old_)) {}
    ~PathGuard() {
        if (had_)
            wxSetEnv("PATH", old_);
        else
            wxUnsetEnv("PATH");
    }

private:
    // Must stay declared before had_, whose initializer writes into this string.
    wxString old_;
    bool had_;
};

} // namespace

TEST(ProcessIsAlive, LiveZombieAndReapedProcesses) {
    EXPECT_TRUE(platform::ProcessIsAlive(::getpid()));
    // System calls such as kill() read 0 and -1 as many processes, not one, so neither may pass
    // for a live process.
    EXPECT_FALSE(platform::ProcessIsAlive(0));
    EXPECT_FALSE(platform::ProcessIsAlive(-1));

    {
        GroupChild waiting("", -1, -1, false);
        ASSERT_TRUE(waiting.ready());
        EXPECT_TRUE(platform::ProcessIsAlive(waiting.pid()));
    }

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        ::_exit(0);
    // Not reaped yet: the process table still has it, as a zombie.
    ASSERT_TRUE(testing_events::WaitUntil([pid] { return StateOf(pid) == 'Z'; }))
        << "the ended child is no zombie: state " << StateOf(pid);
    EXPECT_FALSE(platform::ProcessIsAlive(pid));

    // Reaping removes the entry from the process table, so the state turns from 'Z' to 0.
    ASSERT_EQ(pid, ::waitpid(pid, nullptr, 0));
    EXPECT_EQ(0, StateOf(pid));
    EXPECT_FALSE(platform::ProcessIsAlive(pid));
}

TEST(GroupHoldsFileForWriting, SeesWritersOfTheGroupOnly) {
    struct Case {
        const char* what;
        int leaderFlags;
        int memberFlags;
        bool withMember;
        bool held;
    };
    // Flags of -1 open nothing. In the sixth case the leader holds no file and its member writes,
    // so looking at the leader alone would give the wrong answer.
    const Case cases[] = {
        {"leader writes", O_WRONLY, -1, false, true},
        {"leader reads and writes", O_RDWR, -1, false, true},
        {"leader appends", O_WRONLY | O_APPEND, -1, false, true},
        {"leader only reads", O_RDONLY, -1, false, false},
        {"leader has nothing open", -1, -1, false, false},
        {"another process of the group writes", -1, O_WRONLY, true, true},
        {"another process of the group only reads", O_RDONLY, O_RDONLY, true, false},
    };
    TempDir dir;
    const wxString save = dir / "GTASAsf1.b";
    const wxString other = dir / "GTASAsf2.b";
    WriteFile(save, "save");
    WriteFile(other, "other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupChild child(save, c.leaderFlags, c.memberFlags, c.withMember);
        ASSERT_TRUE(child.ready());
        if (c.withMember) {
            ASSERT_GT(child.member(), 0);
            ASSERT_EQ(child.pid(), ::getpgid(child.member()));
        }
        EXPECT_EQ(c.held, platform::GroupHoldsFileForWriting(child.pid(), save));
        EXPECT_FALSE(platform::GroupHoldsFileForWriting(child.pid(), other));
        // Our own group does not hold the file, whatever the child does with it.
        EXPECT_FALSE(platform::GroupHoldsFileForWriting(::getpgrp(), save));
    }
}

TEST(GroupHoldsFileForWriting, EndsWhenTheFileIsClosed) {
    TempDir dir;
    const wxString save = dir / "GTASAsf1.b";
    WriteFile(save, "save");
    GroupChild child(save, O_WRONLY, -1, false);
    ASSERT_TRUE(child.ready());
    EXPECT_TRUE(platform::GroupHoldsFileForWriting(child.pid(), save));
    ASSERT_TRUE(child.CloseFile());
    EXPECT_FALSE(platform::GroupHoldsFileForWriting(child.pid(), save));
    EXPECT_FALSE(platform::GroupHoldsFileForWriting(child.pid(), dir / "missing"));
    EXPECT_FALSE(platform::GroupHoldsFileForWriting(0, save));
}

// Opening follows the link, so the child's descriptor refers to the save itself though it was
// opened by another name.
TEST(GroupHoldsFileForWriting, SameFileUnderAnotherNameCounts) {
    TempDir dir;
    const wxString save = dir / "GTASAsf1.b";
    WriteFile(save, "save");
    ASSERT_EQ(0, ::symlink(Native(save).c_str(), Native(dir / "link").c_str()));
    GroupChild child(dir / "link", O_WRONLY, -1, false);
    ASSERT_TRUE(child.ready());
    EXPECT_TRUE(platform::GroupHoldsFileForWriting(child.pid(), save));
}

TEST(FindInPath, FindsOnlyExecutableFiles) {
    // Declared first, so it is in force before PATH changes and also when a check ends the test
    // early.
    PathGuard restorePath;
    TempDir dir;
    MakeDirs(dir / "first");
    MakeDirs(dir / "second");
    MakeDirs(dir / "third");
    const wxString name = "brimvale-probe-tool";
    WriteFile(dir / "first/" + name, "#!/bin/sh\n"); // not executable
    MakeDirs(dir / "second/" + name);                // a folder, execute bits and all
    WriteScript(dir / "third/" + name, "#!/bin/sh\n");
    WriteScript(dir / "second/other-tool", "#!/bin/sh\n");

    wxString path;
    wxGetEnv("PATH", &path);
    // The / binds tighter than +, so each piece is a full path with its colon. The search has to
    // pass over the plain file in first and the folder in second to reach the script in third.
    wxSetEnv("PATH", dir / "first:" + dir / "second:" + dir / "third:" + path);
    EXPECT_EQ(dir / "third/" + name, platform::FindInPath(name));
    EXPECT_EQ(dir / "second/other-tool", platform::FindInPath("other-tool"));

    // Without third and the old PATH, only the two unfit candidates for the name are left.
    wxSetEnv("PATH", dir / "first:" + dir / "second");
    EXPECT_EQ("", platform::FindInPath(name));
    EXPECT_EQ("", platform::FindInPath("no-such-brimvale-tool"));

    wxUnsetEnv("PATH");
    EXPECT_EQ("", platform::FindInPath(name));
}

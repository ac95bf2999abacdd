// brimvale-reaper: the small process that holds a game started by Brimvale.
//
//   brimvale-reaper [--wine-prefix FOLDER] [--wine-folder FOLDER]... [--record FILE]
//                   [--] PROGRAM [ARGUMENT...]
//
// It starts PROGRAM (found through PATH, in the working folder and environment it was given) and
// becomes the subreaper of everything the game starts: a helper that leaves its group, its
// session or its parent (a daemon that forks twice) stays below this process, and is reaped
// here when it ends, so no zombie piles up anywhere. It ends when the last process of the game
// has ended, with the game's own exit status (or its own death by the same signal), so that its
// parent learns the end of the whole game from one process. SIGTERM ends the whole game: every
// process below this one is killed, then it ends as above.
//
// With --record it makes itself known to a later Brimvale of the same user: FILE (in a folder of
// the user's own: the runtime folder, or one of the program's data) names the system's boot, this
// process and the game's by id and start time, and, just before this process ends, how the game
// ended. A Brimvale started after the one that started the game ended
// takes the game back through it.
//
// Only processes that are its own children are ever signalled: a child cannot be reaped by
// anyone else, so its id cannot have gone to an unrelated program.
//
// The game's first Wine process may start its prefix's server and Wine's own services, which
// then serve every program of the prefix (a save editor the player runs beside the game): they
// are no part of the game. They are known by what they are, not by their names: processes of the
// prefix given (--wine-prefix) whose program is in the folders of Wine's own programs
// (--wine-folder) or in the prefix's Windows folder. They are neither waited for nor ended here;
// once only they are left, the game has ended and they go on without this process.
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "WineProcesses_linux.h"

namespace {

// The ids of this process's own children, as the system lists them.
std::vector<pid_t> Children() {
    std::vector<pid_t> children;
    const std::string path = "/proc/self/task/" + std::to_string(::getpid()) + "/children";
    if (::access(path.c_str(), R_OK) == 0) {
        std::string text = proc_table::ReadWhole(path);
        char* cursor = text.data();
        char* end = nullptr;
        for (long pid = std::strtol(cursor, &end, 10); end != cursor;
             pid = std::strtol(cursor, &end, 10)) {
            children.push_back(static_cast<pid_t>(pid));
            cursor = end;
        }
        return children;
    }
    // Without the children list: every process whose parent is this one.
    const pid_t self = ::getpid();
    proc_table::ForEachProcess([&](const proc_table::Stat& stat) {
        if (stat.ppid == self)
            children.push_back(static_cast<pid_t>(stat.pid));
        return true;
    });
    return children;
}

// The Wine the game runs under, as the command line gave it: its prefix and the folders of its
// own programs, links resolved.
wine_processes::Wine wine;

bool OfThePrefix(pid_t pid) {
    return wine_processes::IsWinesOwn(pid, wine);
}

// This process's children that are the game's (not the prefix's).
std::vector<pid_t> GameChildren() {
    std::vector<pid_t> game;
    for (const pid_t child : Children()) {
        if (!OfThePrefix(child))
            game.push_back(child);
    }
    return game;
}

// Kill every process of the game below this one. A killed child's own children come to this
// process as it dies, and are killed in the next round; a round ends when a child has been
// reaped, so that orphans have arrived.
void KillEverything(pid_t game, int& gameStatus, bool& gameEnded) {
    for (;;) {
        const std::vector<pid_t> children = GameChildren();
        if (children.empty())
            return;
        for (const pid_t child : children)
            ::kill(child, SIGKILL);
        int status = 0;
        const pid_t reaped = ::waitpid(-1, &status, 0);
        if (reaped < 0 && errno == ECHILD)
            return;
        if (reaped == game) {
            gameStatus = status;
            gameEnded = true;
        }
    }
}

// The record that makes this holder known to a later Brimvale of the same user (should the one
// that started it end first): where it is (--record), and what it said when written.
std::string recordPath;
std::string recordText;

// The start time of process `pid`, or 0.
unsigned long long StartOf(pid_t pid) {
    proc_table::Stat stat;
    return proc_table::ReadStat(pid, stat) ? stat.start : 0;
}

// Puts `text` in place as the record in one step: written beside it first, then renamed.
void WriteRecord(const std::string& text) {
    const std::string temporary = recordPath + "." + std::to_string(::getpid()) + ".new";
    ::unlink(temporary.c_str());
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) == 0 && written && ::rename(temporary.c_str(), recordPath.c_str()) == 0)
        return;
    ::unlink(temporary.c_str());
}

// Made known: this holder and its game, each by id and start time.
void Record(pid_t game) {
    if (recordPath.empty())
        return;
    recordText = "brimvale-game 2\nboot " + proc_table::BootId() + "\nholder " +
                 std::to_string(::getpid()) + " " + std::to_string(StartOf(::getpid())) +
                 "\ngame " + std::to_string(game) + " " + std::to_string(StartOf(game)) + "\n";
    WriteRecord(recordText);
}

// The record says how the game ended, just before this holder ends, so that a Brimvale that
// took the game back tells its end as its own; only while it is still this holder's (a later
// game's holder may have put its own in its place).
void RecordEnd(int status) {
    if (recordPath.empty() || wine_processes::ReadWhole(recordPath) != recordText)
        return;
    WriteRecord(recordText + "status " + std::to_string(status) + "\n");
}

// Ends this process the way the game's own process ended.
[[noreturn]] void EndLike(int status) {
    RecordEnd(status);
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
        // No core file of this process: it did not crash.
        ::prctl(PR_SET_DUMPABLE, 0);
        ::raise(signal);
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace

int main(int argc, char** argv) {
    // Options before "--"; without one, the program is the first argument.
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--") != 0 && std::strncmp(argv[1], "--", 2) == 0) {
        for (; first < argc && std::strcmp(argv[first], "--") != 0; first += 2) {
            if (first + 1 >= argc)
                break;
            if (std::strcmp(argv[first], "--wine-prefix") == 0)
                wine.prefix = wine_processes::RealPath(argv[first + 1]);
            else if (std::strcmp(argv[first], "--wine-folder") == 0)
                wine.folders.push_back(wine_processes::RealPath(argv[first + 1]));
            else if (std::strcmp(argv[first], "--record") == 0)
                recordPath = argv[first + 1];
        }
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0)
        ++first;
    if (first >= argc) {
        std::fputs("usage: brimvale-reaper [--wine-prefix FOLDER] [--wine-folder FOLDER]... "
                   "[--record FILE] [--] PROGRAM [ARGUMENT...]\n",
                   stderr);
        return 2;
    }
    argv += first - 1; // the program is argv[1] from here on
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("brimvale-reaper: cannot hold the game's processes");
        return 126;
    }
    // The signals are taken one at a time in the loop below.
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGCHLD);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGHUP);
    // (SIGTERM may be held back already: a request sent before this point waits here.)
    ::sigprocmask(SIG_BLOCK, &handled, nullptr);

    const pid_t game = ::fork();
    if (game < 0) {
        std::perror("brimvale-reaper: cannot start the game");
        return 126;
    }
    if (game == 0) {
        // The game starts clean: every signal as the system gives it (one ignored by whoever
        // started this process, as a program that writes to pipes ignores SIGPIPE, would stay
        // ignored through the exec), none held back (an end request held back for this process
        // is not the game's).
        for (int signal = 1; signal < NSIG; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP)
                std::signal(signal, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "brimvale-reaper: cannot run %s: %s\n", argv[1], std::strerror(errno));
        // As the toolkit's own start ends a program it could not run.
        std::_Exit(255);
    }

    Record(game);
    int gameStatus = 0;
    bool gameEnded = false;
    for (;;) {
        // Reap whatever has ended: the game, or any process of it that came to us.
        for (;;) {
            int status = 0;
            const pid_t reaped = ::waitpid(-1, &status, WNOHANG);
            if (reaped < 0 && errno == ECHILD)
                EndLike(gameEnded ? gameStatus : 0);
            if (reaped <= 0)
                break;
            if (reaped == game) {
                gameStatus = status;
                gameEnded = true;
            }
        }
        // Only the prefix's processes are left: the game is over.
        if (gameEnded && GameChildren().empty())
            EndLike(gameStatus);
        siginfo_t info;
        const int signal = ::sigwaitinfo(&handled, &info);
        if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP) {
            KillEverything(game, gameStatus, gameEnded);
            // (A wait status that says: killed by SIGKILL.)
            EndLike(gameEnded ? gameStatus : SIGKILL);
        }
    }
}

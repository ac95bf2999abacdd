/*
 * Starts one game as a child process, lets the caller sleep until something happens, and reports
 * how the game ended. StartWaitedGame spawns the child and hands its pid to the probe;
 * WaitedGameEnd asks the probe whether the game still runs and reaps the child once it does not;
 * EndLike can then end this process the same way. Meanwhile Wakeups turns signals into bytes in a
 * pipe that Sleep polls. The pipe and the end flag are globals because signal handlers receive no
 * object, so a second Wakeups would overwrite the first one's descriptors.
 */
#include "core/platform/WaitedGame.h"

#include "core/platform/OwnedGame.h"

#include <wx/log.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {
// The one set of Wakeups there is: a pipe that the signals' handlers and Wake write a byte to.
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t endAsked = 0;

void WriteWake() {
    const char byte = 0;
    // (A full pipe wakes the sleep already.)
    (void)!::write(wakePipe[1], &byte, 1);
}

void OnEndRequest(int) {
    endAsked = 1;
    // The handler can interrupt code between a failed call and its look at errno, and write may
    // change errno.
    const int saved = errno;
    WriteWake();
    errno = saved;
}

void OnChildEnded(int) {
    const int saved = errno;
    WriteWake();
    errno = saved;
}

constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// `name` through `path` (folders between ':'), as a shell finds a program.
std::string FindThrough(const std::string& name, const std::string& path) {
    size_t begin = 0;
    // The `<=` lets a trailing ':' count as an empty last folder, which means the current one:
    // "/usr/bin:" has size 9, so begin = 9 still gets a pass and tries "./name".
    while (begin <= path.size()) {
        size_t end = path.find(':', begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string folder = end > begin ? path.substr(begin, end - begin) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return std::string();
}
} // namespace

struct Wakeups::Means {
    // What each signal did before: 0 to 2 in the order of EndSignals, 3 for SIGCHLD, 4 for
    // SIGPIPE.
    struct sigaction before[5];
};

Wakeups::Wakeups() : means_(std::make_unique<Means>()) {
    // The pipe comes before the handlers that write to it. Non-blocking, so that a handler never
    // hangs on a full pipe and Sleep's draining loop ends when it is empty.
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnEndRequest;
    for (int i = 0; i < 3; ++i)
        ::sigaction(EndSignals[i], &action, &means_->before[i]);
    action.sa_handler = OnChildEnded;
    // SA_NOCLDSTOP: a child that is merely stopped or continued wakes nobody.
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &action, &means_->before[3]);
    // A line written to a launcher's log that is gone fails instead of ending this program (the
    // game, started with every signal at its default, is not touched by it).
    action.sa_handler = SIG_IGN;
    action.sa_flags = 0;
    ::sigaction(SIGPIPE, &action, &means_->before[4]);
}

Wakeups::~Wakeups() {
    // The old handlers return before the pipe closes, so no signal writes to a closed descriptor
    // or to one reused for another file.
    for (int i = 0; i < 3; ++i)
        ::sigaction(EndSignals[i], &means_->before[i], nullptr);
    ::sigaction(SIGCHLD, &means_->before[3], nullptr);
    ::sigaction(SIGPIPE, &means_->before[4], nullptr);
    for (int& fd : wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    endAsked = 0;
}

bool Wakeups::EndAsked() const {
    return endAsked != 0;
}

void Wakeups::Sleep(int ms) {
    if (wakePipe[0] < 0) {
        ::usleep(static_cast<useconds_t>(ms) * 1000);
        return;
    }
    pollfd woken{wakePipe[0], POLLIN, 0};
    // A signal handled in this thread makes poll fail with EINTR despite SA_RESTART. Sleep returns
    // then too, and the byte left in the pipe ends the next Sleep at once.
    if (::poll(&woken, 1, ms) > 0) {
        char bytes[64];
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
    }
}

void Wakeups::Wake() {
    if (wakePipe[1] >= 0)
        WriteWake();
}

Result StartWaitedGame(ProcessProbe& probe, const std::vector<wxString>& argv, long& pid) {
    pid = 0;
    if (argv.empty())
        return Result::Failure(EINVAL, wxSysErrorMsgStr(EINVAL));
    std::vector<wxString> game = argv;
    if (!game[0].Contains("/")) {
        const char* path = std::getenv("PATH");
        const std::string found = FindThrough(
            std::string(game[0].fn_str()), path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
        if (found.empty())
            return Result::Failure(ENOENT, game[0] + ": " + wxSysErrorMsgStr(ENOENT));
        game[0] = wxString(found.c_str(), wxConvFile);
    }
    if (const Result runnable = CanRun(game[0]); !runnable)
        return Result::Failure(runnable.Code(), game[0] + ": " + runnable.Words());
    bool contained = false;
    const std::vector<wxString> command = ContainedCommand(game, WineOfTheGame(), contained);

    std::vector<std::string> texts;
    for (const wxString& argument : command)
        texts.emplace_back(argument.fn_str());
    // The pointers are taken only once `texts` is complete: a growing vector moves its strings and
    // would leave earlier pointers dangling.
    std::vector<char*> args;
    for (std::string& text : texts)
        args.push_back(text.data());
    args.push_back(nullptr);

    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // Every signal starts at its default; the holder takes no end request before it holds the
    // game (it lets the game take them), and a game with no holder leads a group of its own.
    sigset_t all;
    sigfillset(&all);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t mask;
    sigemptyset(&mask);
    if (contained)
        sigaddset(&mask, SIGTERM);
    ::posix_spawnattr_setsigmask(&attributes, &mask);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (!contained) {
        flags |= POSIX_SPAWN_SETPGROUP;
        ::posix_spawnattr_setpgroup(&attributes, 0);
    }
    ::posix_spawnattr_setflags(&attributes, flags);
    pid_t child = 0;
    // posix_spawn returns the error number itself and does no search through PATH, hence the
    // lookup above.
    const int failed = ::posix_spawn(&child, args[0], nullptr, &attributes, args.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return Result::Failure(static_cast<unsigned long>(failed),
                               command[0] + ": " + wxSysErrorMsgStr(failed));
    pid = child;
    // The way of holding must match how the child was spawned: its own group exists only where the
    // flag above was set.
    probe.Hold(pid, contained ? ProcessProbe::Holding::Contained : ProcessProbe::Holding::OwnGroup);
    return Result::Success();
}

std::optional<ProgramEnd> WaitedGameEnd(ProcessProbe& probe, long pid) {
    probe.Refresh(pid);
    if (probe.IsRunning(pid))
        return std::nullopt;
    // The status can be collected only once. If waitpid fails, as it does for a child already
    // reaped, the result stays at code 0 and signal 0.
    int status = 0;
    pid_t reaped;
    do
        reaped = ::waitpid(static_cast<pid_t>(pid), &status, 0);
    while (reaped < 0 && errno == EINTR);
    // An exit with 3 gives code 3, signal 0; a death by SIGTERM gives code 0, signal 15.
    ProgramEnd end;
    if (reaped == pid && WIFEXITED(status))
        end.code = WEXITSTATUS(status);
    else if (reaped == pid && WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    return end;
}

void EndLike(const ProgramEnd& end) {
    // Neither a deadly signal nor _Exit writes out buffered output, so it is flushed first.
    std::fflush(nullptr);
    if (end.signal != 0) {
        // A handler still installed, or a blocked signal, would keep raise from ending the
        // process, so both are undone before it.
        std::signal(end.signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, end.signal);
        ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
        // No core file of this process: it did not crash.
        ::prctl(PR_SET_DUMPABLE, 0);
        ::raise(end.signal);
    }
    // Reached without a signal, or when the signal's default action does not end a process.
    std::_Exit(end.code);
}

} // namespace platform

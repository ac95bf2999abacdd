#include "core/platform/Rclone.h"

#include "core/platform/HeldProcesses_linux.h"
#include "core/platform/Links.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

const char* const installedProgram = "/usr/bin/rclone";
// What is kept of rclone's standard error: enough to hold its last lines.
const size_t errorTail = 16384;
// How long the pipes are still read once rclone has ended, for a process it left behind.
const std::chrono::milliseconds drainAfterEnd(1000);
// How often a child is looked at where the system gives no descriptor for its end.
const std::chrono::milliseconds lookEvery(50);

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

struct Child {
    pid_t pid = -1;
    Descriptor out;
    Descriptor err;
    Descriptor ended; // a pidfd, readable once the child has ended; none on older systems
};

Result SpawnFailure(int error) {
    return Result::Failure(error, wxSysErrorMsgStr(error));
}

// Starts `program` with `arguments`, its input from /dev/null, its output and error into pipes
// of ours, no other descriptor of ours, the signals as a new program expects them.
Result Spawn(const wxString& program, const std::vector<wxString>& arguments, Child* child) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return Result::LastSystemFailure();
    Descriptor outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return Result::LastSystemFailure();
    Descriptor errRead(errPipe[0]), errWrite(errPipe[1]);

    std::vector<std::string> texts;
    texts.emplace_back(program.fn_str());
    for (const wxString& argument : arguments)
        texts.emplace_back(argument.utf8_str());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own: ended with whatever it starts, and out of reach of a terminal's ^C.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const int error =
        ::posix_spawn(&pid, texts.front().c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return SpawnFailure(error);

    child->pid = pid;
    child->out.Reset(outRead.Release());
    child->err.Reset(errRead.Release()); // the write ends are closed here
    child->ended.Reset(held::PidfdOpen(pid));
    for (int fd : {child->out.get(), child->err.get()})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return Result::Success();
}

// Whether the child has ended, reaping it if so. `lost` is set when it was no longer ours to
// reap (something else in the process reaped it), so its status is unknown.
bool Reaped(pid_t pid, int* status, bool* lost) {
    for (;;) {
        const pid_t done = ::waitpid(pid, status, WNOHANG);
        if (done == pid)
            return true;
        if (done < 0 && errno == EINTR)
            continue;
        *lost = done < 0;
        return *lost;
    }
}

// Ends the child (not reaped yet, so its id is still its own) with its group, and reaps it.
void EndAndReap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The last line rclone wrote on its standard error, without the date and time it starts with.
wxString LastLine(const std::string& error) {
    size_t end = error.find_last_not_of(" \r\n\t");
    if (end == std::string::npos)
        return wxString();
    const size_t start = error.rfind('\n', end);
    std::string line = error.substr(start == std::string::npos ? 0 : start + 1,
                                    end + 1 - (start == std::string::npos ? 0 : start + 1));
    // "2027/01/03 13:59:27 " as rclone's log lines begin.
    if (line.size() > 20 && line[4] == '/' && line[7] == '/' && line[10] == ' ' &&
        line[13] == ':' && line[16] == ':' && line[19] == ' ')
        line.erase(0, 20);
    wxString words = wxString::FromUTF8(line.data(), line.size());
    return words.empty() ? wxString(line.data(), wxConvLibc, line.size()) : words;
}

wxString WithLine(const wxString& what, const wxString& line) {
    return line.empty() ? what : what + ": " + line;
}

} // namespace

wxString RcloneProgram() {
    const wxString found = FindInPath("rclone");
    if (!found.empty())
        return found;
    return ::access(installedProgram, X_OK) == 0 ? wxString(installedProgram) : wxString();
}

Result RunRclone(const RcloneRun& run, std::string* output) {
    const wxString program = RcloneProgram();
    if (program.empty())
        return Result::Failure(ENOENT, wxString::Format(_("rclone is not installed: it is "
                                                          "neither on PATH nor at %s."),
                                                        installedProgram));
    Child child;
    const Result spawned = Spawn(program, run.arguments, &child);
    if (!spawned)
        return Result::Failure(spawned.Code(),
                               WithLine(_("rclone could not be started"), spawned.Words()));
    if (run.started)
        run.started(child.pid);

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(run.timeoutMs);
    std::optional<Clock::time_point> drainUntil;
    std::string error;
    bool exited = false, timedOut = false, refused = false, lost = false;
    int status = 0;
    char buffer[65536];

    // Reads what is there on `fd` now, and closes it once the other end has closed.
    auto readFrom = [&](Descriptor& fd, bool isOutput) {
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (got <= 0) {
                fd.Close();
                return;
            }
            const size_t size = static_cast<size_t>(got);
            if (!isOutput) {
                error.append(buffer, size);
                if (error.size() > 2 * errorTail)
                    error.erase(0, error.size() - errorTail);
            } else if (run.takeOutput) {
                if (!refused && !run.takeOutput(buffer, size))
                    refused = true;
            } else if (output) {
                output->append(buffer, size);
            }
        }
    };

    for (;;) {
        if (!exited)
            exited = Reaped(child.pid, &status, &lost);
        if (refused && !exited) {
            EndAndReap(child.pid);
            exited = true;
        }
        if (exited && (refused || (!child.out.open() && !child.err.open())))
            break;
        const Clock::time_point now = Clock::now();
        if (exited && !drainUntil)
            drainUntil = now + drainAfterEnd;
        if (exited && now >= *drainUntil) {
            // Something rclone started still holds its output: ended with rclone's group (whose
            // id no new process takes while any of the group is left).
            ::kill(-child.pid, SIGKILL);
            break;
        }
        if (!exited && now >= deadline) {
            EndAndReap(child.pid);
            exited = timedOut = true;
            break;
        }

        std::vector<pollfd> watched;
        if (child.out.open())
            watched.push_back({child.out.get(), POLLIN, 0});
        if (child.err.open())
            watched.push_back({child.err.get(), POLLIN, 0});
        if (!exited && child.ended.open())
            watched.push_back({child.ended.get(), POLLIN, 0});
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            (exited ? *drainUntil : deadline) - now);
        if (!exited && !child.ended.open())
            wait = std::min(wait, lookEvery);
        const int ready = ::poll(watched.data(), watched.size(),
                                 static_cast<int>(std::max<long long>(wait.count(), 1)));
        if (ready < 0 && errno != EINTR)
            wxMilliSleep(static_cast<unsigned long>(lookEvery.count())); // not expected
        if (child.out.open())
            readFrom(child.out, true);
        if (child.err.open())
            readFrom(child.err, false);
    }

    const wxString line = LastLine(error);
    if (timedOut)
        return Result::Failure(
            WithLine(wxString::Format(_("rclone did not finish within %d s and was stopped"),
                                      std::max(1, run.timeoutMs / 1000)),
                     line));
    if (refused)
        return Result::Failure(_("rclone was stopped: its output was not what was expected."));
    if (lost)
        return Result::Failure(WithLine(_("How rclone ended could not be learned"), line));
    if (WIFSIGNALED(status))
        return Result::Failure(
            WithLine(wxString::Format(_("rclone was ended by signal %d"), WTERMSIG(status)), line));
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    if (exitStatus != 0)
        return Result::Failure(
            static_cast<unsigned long>(exitStatus),
            WithLine(wxString::Format(_("rclone failed (exit status %d)"), exitStatus), line));
    return Result::Success();
}

} // namespace platform

#include "core/platform/OwnedGame.h"

#include "core/platform/HeldProcesses_linux.h"
#include "core/platform/ProcTable_linux.h"

#include <wx/log.h>

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
// The holder of the games started here, beside this program (as built) or in the folder for
// helper programs (as installed: BRIMVALE_LIBEXECDIR, below the prefix unless absolute); empty
// when there is none.
std::string ReaperPath() {
    const std::string self = proc_table::RealPath("/proc/self/exe");
    const std::string folder = self.substr(0, self.rfind('/'));
    const std::string libexec = BRIMVALE_LIBEXECDIR;
    const std::string installed =
        (libexec.rfind('/', 0) == 0 ? libexec : folder + "/../" + libexec) +
        "/brimvale/brimvale-reaper";
    for (const std::string& candidate : {folder + "/brimvale-reaper", installed}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

void IgnoreQuietly(int) {}
} // namespace

Result CanRun(const wxString& program) {
    const std::string native(program.fn_str());
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0)
        return Result::LastSystemFailure();
    if (S_ISDIR(info.st_mode))
        return Result::Failure(EISDIR, wxSysErrorMsgStr(EISDIR));
    // (Root may run a file only when someone may.)
    if (::access(native.c_str(), X_OK) != 0)
        return Result::LastSystemFailure();
    return Result::Success();
}

void StartChildrenWithDefaultSignals() {
    struct sigaction now {};
    if (::sigaction(SIGPIPE, nullptr, &now) != 0 || now.sa_handler != SIG_IGN)
        return;
    // A write to a closed pipe fails with EPIPE either way; the signal comes only to the thread
    // that wrote, in that write, so no other call is cut short by it.
    struct sigaction quiet {};
    quiet.sa_handler = IgnoreQuietly;
    quiet.sa_flags = SA_RESTART;
    sigemptyset(&quiet.sa_mask);
    ::sigaction(SIGPIPE, &quiet, nullptr);
}

// The thread's signal mask as it was; a child started meanwhile inherits SIGTERM blocked.
struct HoldEndRequests::Before {
    sigset_t mask;
};

HoldEndRequests::HoldEndRequests() : before_(std::make_unique<Before>()) {
    sigset_t end;
    sigemptyset(&end);
    sigaddset(&end, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &end, &before_->mask);
}

HoldEndRequests::~HoldEndRequests() {
    ::pthread_sigmask(SIG_SETMASK, &before_->mask, nullptr);
}

std::vector<wxString> ContainedCommand(const std::vector<wxString>& argv, const WineOfTheGame& wine,
                                       bool& contained) {
    const std::string reaper = ReaperPath();
    contained = !reaper.empty() && !argv.empty();
    if (!contained)
        return argv;
    std::vector<wxString> command{wxString(reaper.c_str(), wxConvFile)};
    if (!wine.prefix.empty()) {
        command.insert(command.end(), {"--wine-prefix", wine.prefix});
        for (const wxString& folder : wine.folders)
            command.insert(command.end(), {"--wine-folder", folder});
    }
    if (const std::string record = held::RecordPathForNewGame(); !record.empty())
        command.insert(command.end(), {"--record", wxString(record.c_str(), wxConvFile)});
    command.push_back("--");
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

Result ConfirmPriority(long, int) {
    return Result::Success();
}

void RemindOfEndedChildren() {
    ::raise(SIGCHLD);
}

} // namespace platform

#include "core/platform/HeldProcesses_linux.h"

#include "core/platform/FileOps.h"

#include <wx/string.h>
#include <wx/utils.h>

#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

ProcessInHand::ProcessInHand(int pidfd, unsigned long long start) : pidfd_(pidfd), start_(start) {}

ProcessInHand::~ProcessInHand() {
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

namespace held {

int PidfdOpen(long pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

bool PidfdSignal(int pidfd, int signal) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

bool PidfdEnded(int pidfd) {
    pollfd ended{pidfd, POLLIN, 0};
    return ::poll(&ended, 1, 0) > 0;
}

std::string RecordPath() {
    wxString runtime;
    if (!wxGetEnv("XDG_RUNTIME_DIR", &runtime) || !runtime.StartsWith("/"))
        return std::string();
    const std::string folder(runtime.fn_str());
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return std::string();
    return folder + "/brimvale-game";
}

bool ReadRecord(const std::string& path, Record& record) {
    std::string text;
    if (path.empty() || !ReadSmallFile(wxString(path.c_str(), wxConvFile), 4096, text))
        return false;
    std::istringstream in(text);
    std::string word;
    int version = 0;
    if (!(in >> word >> version) || word != "brimvale-game" || version != 1)
        return false;
    if (!(in >> word >> record.holder >> record.holderStart) || word != "holder")
        return false;
    if (!(in >> word >> record.game >> record.gameStart) || word != "game")
        return false;
    record.ended = static_cast<bool>(in >> word >> record.status) && word == "status";
    return record.holder > 0;
}

} // namespace held
} // namespace platform

#include "core/platform/HeldProcesses_linux.h"

#include "core/platform/FileOps.h"
#include "core/platform/UserPaths.h"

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

Result PidfdSignal(int pidfd, int signal) {
    if (::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) != 0)
        return Result::LastSystemFailure();
    return Result::Success();
}

bool PidfdEnded(int pidfd) {
    pollfd ended{pidfd, POLLIN, 0};
    return ::poll(&ended, 1, 0) > 0;
}

namespace {
const char* const recordName = "/brimvale-game";

// Whether `folder` is a folder (not a link to one) of this user's own, closed to everyone else.
bool IsPrivateFolder(const std::string& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The runtime folder the session gives, where it is one of this user's own.
std::string RuntimeFolder() {
    wxString runtime;
    if (!wxGetEnv("XDG_RUNTIME_DIR", &runtime) || !runtime.StartsWith("/"))
        return std::string();
    const std::string folder(runtime.fn_str());
    return IsPrivateFolder(folder) ? folder : std::string();
}

// The folder of the program's data kept for records, as a path (there or not).
std::string LastingFolder() {
    const wxString data = ProgramDataFolder();
    return data.StartsWith("/") ? std::string((data + "/running").fn_str()) : std::string();
}

// Makes the folders leading to `folder` (as any folder is made) and `folder` itself (mode
// 0700) where they are missing; what is there already is left as it is.
void MakePrivateFolder(const std::string& folder) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0777);
    ::mkdir(folder.c_str(), 0700);
}
} // namespace

std::vector<std::string> RecordPaths() {
    std::vector<std::string> paths;
    if (const std::string runtime = RuntimeFolder(); !runtime.empty())
        paths.push_back(runtime + recordName);
    if (const std::string lasting = LastingFolder(); !lasting.empty() && IsPrivateFolder(lasting))
        paths.push_back(lasting + recordName);
    return paths;
}

std::string RecordPathForNewGame() {
    if (const std::string runtime = RuntimeFolder(); !runtime.empty())
        return runtime + recordName;
    const std::string lasting = LastingFolder();
    if (lasting.empty())
        return std::string();
    MakePrivateFolder(lasting);
    return IsPrivateFolder(lasting) ? lasting + recordName : std::string();
}

bool ReadRecord(const std::string& path, Record& record) {
    if (path.empty())
        return false;
    const SmallFile file = ReadSmallFile(wxString(path.c_str(), wxConvFile), 4096);
    if (!file.read)
        return false;
    std::istringstream in(file.bytes);
    std::string word;
    int version = 0;
    if (!(in >> word >> version) || word != "brimvale-game" || version != 2)
        return false;
    if (!(in >> word >> record.boot) || word != "boot")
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

#include "core/platform/InstanceLock.h"

#include "core/platform/Paths.h"

#include <wx/utils.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

InstanceLock::InstanceLock(const wxString& name) {
    const std::string path(JoinPath(wxGetHomeDir(), name).fn_str());
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return;
    int locked;
    do
        locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        anotherRunning_ = errno == EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // The holder's process id, for a person who looks; the lock itself is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0)
        (void)!::pwrite(fd_, pid.data(), pid.size(), 0);
}

InstanceLock::~InstanceLock() {
    Release();
}

void InstanceLock::Release() {
    // The file stays: removing it could let a second program lock a name nobody else sees.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace platform

#include "core/platform/InstanceLock.h"

#include "core/platform/Paths.h"

#include <wx/utils.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

// The lock file, open and locked. The file stays when it is let go: removing it could let a
// second program lock a name nobody else sees.
struct InstanceLock::Held {
    int fd = -1;

    ~Held() {
        if (fd >= 0)
            ::close(fd);
    }
};

InstanceLock::InstanceLock(const wxString& name) {
    const std::string path(JoinPath(wxGetHomeDir(), name).fn_str());
    auto held = std::make_unique<Held>();
    held->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (held->fd < 0)
        return;
    int locked;
    do
        locked = ::flock(held->fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        anotherRunning_ = errno == EWOULDBLOCK;
        return;
    }
    // The holder's process id, for a person who looks; the lock itself is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(held->fd, 0) == 0)
        (void)!::pwrite(held->fd, pid.data(), pid.size(), 0);
    held_ = std::move(held);
}

InstanceLock::~InstanceLock() = default;

void InstanceLock::Release() {
    held_.reset();
}

} // namespace platform

#include "core/platform/FolderChanges.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

FolderChanges::~FolderChanges() {
    Stop();
}

void FolderChanges::Stop() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    watch_ = -1;
    folder_.clear();
}

bool FolderChanges::MaybeChanged(const wxString& folder) {
    if (folder != folder_ || fd_ < 0) {
        Stop();
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0)
            return true;
        watch_ =
            ::inotify_add_watch(fd_, folder.fn_str(),
                                IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF);
        if (watch_ < 0) {
            Stop();
            return true;
        }
        folder_ = folder;
        return true;
    }
    bool changed = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, events, sizeof events);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        changed = true;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + offset);
            // The folder itself went away or the queue overflowed: watch again next time.
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                folder_.clear();
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

} // namespace platform

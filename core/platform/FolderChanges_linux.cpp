/*
 * Keeps one inotify watch on the folder last asked about and drains its queue at each call; any
 * event read means a change. Asking about another folder drops the old watch and starts a new one.
 */
#include "core/platform/FolderChanges.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

struct FolderChanges::Watch {
    int fd = -1;
    wxString folder; // empty when it must be watched again

    ~Watch() {
        if (fd >= 0)
            ::close(fd);
    }
};

FolderChanges::FolderChanges() = default;
FolderChanges::~FolderChanges() = default;

bool FolderChanges::MaybeChanged(const wxString& folder) {
    // Also taken after the stored name was cleared below, which is how a lost watch is rebuilt.
    if (!watch_ || folder != watch_->folder) {
        watch_.reset();
        // Held locally until both calls succeed, so a failed attempt leaves watch_ null and the
        // next call tries again.
        auto watch = std::make_unique<Watch>();
        watch->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch->fd < 0)
            return true;
        if (::inotify_add_watch(watch->fd, folder.fn_str(),
                                IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF) < 0)
            return true;
        watch->folder = folder;
        watch_ = std::move(watch);
        return true;
    }
    bool changed = false;
    alignas(inotify_event) char events[4096];
    // Read until the queue is empty, or leftover events would report the same change again next
    // time.
    for (;;) {
        const ssize_t got = ::read(watch_->fd, events, sizeof events);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        changed = true;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + offset);
            // The folder itself went away or the queue overflowed: watch again next time.
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                watch_->folder.clear();
            // Events vary in length: a fixed header, then len bytes of name.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

} // namespace platform

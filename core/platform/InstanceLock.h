// One running program per login name: a lock (a file in the home folder, a named mutex on
// Windows) that the system drops with the process holding it, so a crash or a reboot never
// leaves a stale lock.
#pragma once

#include <wx/string.h>

#include <memory>

namespace platform {

class InstanceLock {
public:
    // Try to take the lock named `name` in the home folder.
    explicit InstanceLock(const wxString& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another live process holds the lock. A lock file that cannot be opened at all
    // (no home folder) lets the program start.
    bool IsAnotherRunning() const { return anotherRunning_; }
    // Let go of the lock now.
    void Release();

private:
    struct Held; // what the system keeps while the lock is ours
    std::unique_ptr<Held> held_;
    bool anotherRunning_ = false;
};

} // namespace platform

// One running program per login name: a lock (a file in the home folder with a name of this
// user's beside it, a named mutex on Windows) that the system drops with the process holding it,
// so a crash or a reboot never leaves a stale lock.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <memory>

namespace platform {

// The name of this user's lock: "BrimvaleInstance", the login name, "_Guard".
wxString InstanceLockName();

class InstanceLock {
public:
    // Try to take the lock named `name` in the home folder.
    explicit InstanceLock(const wxString& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another live process of this user holds the lock, whatever lies at the lock's
    // path (a folder, a link, a file this user may not write).
    bool IsAnotherRunning() const { return anotherRunning_; }
    // Success when the lock is held here. Otherwise the system's reason why it could not be
    // taken at all (so that nothing tells whether another instance runs), or, while another
    // process holds it (IsAnotherRunning), that this is so.
    const Result& Taken() const { return taken_; }
    // Let go of the lock now.
    void Release();

    // The lock's channel. A program of this user that found the lock named `name` held
    // (a window opening while `brimvale --wrap` runs a game) asks the holder to let go of it, and
    // waits for it: success once the holder has let go (the lock may be taken then); a failure
    // when no holder agrees within `ackMs` (a window does not) or lets go within `waitMs`.
    static Result AskHolderToLetGo(const wxString& name, int ackMs, int waitMs);
    // Opens the channel to askers, for a holder that lets go when asked (a window never does, so
    // an asker finds no one to wait for): AskedToLetGo hears nothing before.
    void Listen();
    // Whether a program of this user has asked, since the last look, that this holder let go;
    // never waits. The request is agreed to at once, and answered when the lock is released.
    bool AskedToLetGo();

private:
    struct Held; // what the system keeps while the lock is ours
    std::unique_ptr<Held> held_;
    bool anotherRunning_ = false;
    Result taken_ = Result::Success();
};

} // namespace platform

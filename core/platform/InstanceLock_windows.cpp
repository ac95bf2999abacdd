// A named mutex of this login's session: the system drops it with the process holding it.
#include "core/platform/InstanceLock.h"

#include <wx/log.h>
#include <wx/utils.h>

#include <windows.h>

namespace platform {

wxString InstanceLockName() {
    return "BrimvaleInstance" + wxGetUserId() + "_Guard";
}

struct InstanceLock::Held {
    HANDLE mutex = nullptr;

    ~Held() {
        if (mutex)
            ::CloseHandle(mutex);
    }
};

InstanceLock::InstanceLock(const wxString& name) {
    // Backslashes would name a namespace of mutexes; the name is one plain word.
    wxString plain = name;
    plain.Replace("\\", "_");
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, plain.wc_str());
    if (!mutex) {
        // One made by an instance running with other rights may not be opened, but it is there.
        const DWORD error = ::GetLastError();
        anotherRunning_ = error == ERROR_ACCESS_DENIED;
        if (!anotherRunning_)
            whyNotTaken_ = wxSysErrorMsgStr(error);
        return;
    }
    anotherRunning_ = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (anotherRunning_) {
        ::CloseHandle(mutex);
        return;
    }
    held_ = std::make_unique<Held>();
    held_->mutex = mutex;
}

InstanceLock::~InstanceLock() = default;

void InstanceLock::Release() {
    held_.reset();
}

} // namespace platform

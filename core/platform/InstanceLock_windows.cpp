// Two locks of the same name: a file in the program's data folder (%LOCALAPPDATA%\Brimvale),
// held open with no sharing, which is what the lock rests on (only this user and the machine's
// administrators may make or open a file there; an instance running with other rights, elevated,
// uses the same folder); and a named mutex of the login's session, which the installer looks for
// and which carries the lock where the file cannot be had. Any process in the session may make a
// mutex of a free name first, whoever runs it: one that is there already counts as another
// instance only when this user owns it. The system drops both with the process holding them.
#include "core/platform/InstanceLock.h"

#include "core/platform/UserPaths.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <vector>

#include <windows.h>

#include <aclapi.h>

namespace platform {

wxString InstanceLockName() {
    return "BrimvaleInstance" + wxGetUserId() + "_Guard";
}

struct InstanceLock::Held {
    HANDLE file = nullptr;
    HANDLE mutex = nullptr;

    ~Held() {
        if (file)
            ::CloseHandle(file);
        if (mutex)
            ::CloseHandle(mutex);
    }
};

namespace {
// Result of one lock: taken, held by another instance of this user, or not to be had (with the
// system's error).
enum class Outcome { Taken, HeldElsewhere, Unavailable };

// The file at `path`, opened with no sharing: while it is open no one else opens it. Made when
// missing; whatever lies there is opened as far as this user may (a read-only file, a folder).
Outcome LockFile(const wxString& path, HANDLE& file, DWORD& error) {
    {
        const wxLogNull quiet; // a folder that cannot be made shows as the file's error
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    struct Try {
        DWORD access;
        DWORD flags;
    };
    for (const Try& open : {Try{GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL},
                            Try{GENERIC_READ, FILE_ATTRIBUTE_NORMAL},
                            Try{GENERIC_READ, FILE_FLAG_BACKUP_SEMANTICS}}) {
        file =
            ::CreateFileW(path.wc_str(), open.access, 0, nullptr, OPEN_ALWAYS, open.flags, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return Outcome::Taken;
        file = nullptr;
        error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION)
            return Outcome::HeldElsewhere;
        if (error != ERROR_ACCESS_DENIED)
            return Outcome::Unavailable;
    }
    return Outcome::Unavailable;
}

// This process's user, as the system names it (empty where it cannot be asked).
std::vector<unsigned char> ThisUser() {
    std::vector<unsigned char> user;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return user;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user.resize(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, user.data(), size, &size))
        user.clear();
    ::CloseHandle(token);
    return user;
}

PSID SidOf(std::vector<unsigned char>& user) {
    return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

bool OwnedBy(HANDLE object, PSID user) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!user || ::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                   nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool ours = owner && ::EqualSid(owner, user);
    ::LocalFree(descriptor);
    return ours;
}

// The mutex named `name` in the session, made here (owned by this user, whatever the default
// owner of this process's objects is; let in as by default), or found: another instance's when
// this user owns it, as no other user's process can make it so. One that cannot be opened (made
// with other rights, or by another user) tells nothing.
Outcome LockMutex(const wxString& name, HANDLE& mutex, DWORD& error) {
    // Backslashes would name a namespace of mutexes; the name is one plain word.
    wxString plain = name;
    plain.Replace("\\", "_");
    std::vector<unsigned char> user = ThisUser();
    SECURITY_DESCRIPTOR descriptor;
    ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    if (SidOf(user))
        ::SetSecurityDescriptorOwner(&descriptor, SidOf(user), FALSE);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    mutex = ::CreateMutexW(&attributes, FALSE, plain.wc_str());
    error = ::GetLastError();
    if (!mutex)
        return Outcome::Unavailable;
    if (error != ERROR_ALREADY_EXISTS) {
        error = 0;
        return Outcome::Taken;
    }
    const bool ours = OwnedBy(mutex, SidOf(user));
    ::CloseHandle(mutex);
    mutex = nullptr;
    return ours ? Outcome::HeldElsewhere : Outcome::Unavailable;
}
} // namespace

InstanceLock::InstanceLock(const wxString& name) {
    auto held = std::make_unique<Held>();
    const wxString path = ProgramDataFolder() + "\\" + name;
    DWORD fileError = 0;
    const Outcome file = LockFile(path, held->file, fileError);
    DWORD mutexError = 0;
    const Outcome named = LockMutex(name, held->mutex, mutexError);
    anotherRunning_ = file == Outcome::HeldElsewhere || named == Outcome::HeldElsewhere;
    if (anotherRunning_) {
        taken_ = Result::Failure(_("Another instance is running."));
        return;
    }
    if (file != Outcome::Taken && named != Outcome::Taken) {
        wxString why = path + ": " + wxSysErrorMsgStr(fileError);
        if (mutexError != 0 && mutexError != ERROR_ALREADY_EXISTS)
            why += "\n" + wxSysErrorMsgStr(mutexError);
        taken_ = Result::Failure(fileError, why);
        return;
    }
    held_ = std::move(held);
}

InstanceLock::~InstanceLock() = default;

void InstanceLock::Release() {
    held_.reset();
}

Result InstanceLock::AskHolderToLetGo(const wxString&, int, int) {
    // (No channel beside the lock here yet: the holder is never asked.)
    return Result::Failure(_("Another instance is running."));
}

bool InstanceLock::AskedToLetGo() {
    return false;
}

} // namespace platform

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

#include <cstring>
#include <string>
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
    // The lock's channel: a pipe of the lock's name, its connection awaited through `connected`;
    // `asked` once a program has asked this holder to let go, which the pipe's end then tells.
    wxString name;
    HANDLE pipe = INVALID_HANDLE_VALUE; // opened by Listen
    HANDLE connected = nullptr;
    OVERLAPPED connecting{};
    bool asked = false;

    ~Held() {
        if (file)
            ::CloseHandle(file);
        if (mutex)
            ::CloseHandle(mutex);
        if (pipe != INVALID_HANDLE_VALUE) {
            // A connection still awaited is given up, and its end awaited, before what it
            // writes to goes.
            if (!asked && ::CancelIo(pipe)) {
                DWORD unused = 0;
                ::GetOverlappedResult(pipe, &connecting, &unused, TRUE);
            }
            ::CloseHandle(pipe);
        }
        if (connected)
            ::CloseHandle(connected);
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
// The channel's pipe for the lock `name`: this session's, of this machine only.
std::wstring PipeName(const wxString& name) {
    wxString plain = name;
    plain.Replace("\\", "_");
    return (L"\\\\.\\pipe\\lab.quenlyn.Brimvale." + plain).ToStdWstring();
}

// What an asker sends, and the holder's agreement.
const char LetGoRequest[] = "let go\n";
const char LetGoAgreed[] = "letting go\n";

// Reads what `handle` (opened for overlapped work) gives within `ms`: the bytes, or an error
// (ERROR_BROKEN_PIPE once the other end is closed; WAIT_TIMEOUT when nothing came in time).
DWORD ReadWithin(HANDLE handle, char* bytes, DWORD size, int ms, DWORD& got) {
    got = 0;
    OVERLAPPED reading{};
    reading.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD error = 0;
    if (!::ReadFile(handle, bytes, size, nullptr, &reading)) {
        error = ::GetLastError();
        if (error == ERROR_IO_PENDING) {
            error = 0;
            if (::WaitForSingleObject(reading.hEvent, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
                ::CancelIo(handle);
                error = WAIT_TIMEOUT;
            }
        }
    }
    if (error != WAIT_TIMEOUT && !::GetOverlappedResult(handle, &reading, &got, TRUE))
        error = ::GetLastError();
    ::CloseHandle(reading.hEvent);
    return error;
}

// Writes `size` bytes to the overlapped `handle`, waiting at most `ms` for the write to be taken
// (an end that never reads must not hold this side up); true when all of them were written.
bool WriteWithin(HANDLE handle, const char* bytes, DWORD size, int ms) {
    OVERLAPPED writing{};
    writing.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD written = 0;
    bool done = ::WriteFile(handle, bytes, size, nullptr, &writing) != 0;
    if (!done && ::GetLastError() == ERROR_IO_PENDING) {
        if (::WaitForSingleObject(writing.hEvent, static_cast<DWORD>(ms)) == WAIT_OBJECT_0) {
            done = true;
        } else {
            ::CancelIo(handle);
            ::GetOverlappedResult(handle, &writing, &written, TRUE); // the cancel has ended it
            ::CloseHandle(writing.hEvent);
            return false;
        }
    }
    const bool all =
        done && ::GetOverlappedResult(handle, &writing, &written, TRUE) && written == size;
    ::CloseHandle(writing.hEvent);
    return all;
}

// Awaits a connection to the holder's end of the channel, `pipe`, never waiting itself:
// `connected` is set once one has come.
void AwaitAsker(HANDLE pipe, HANDLE connected, OVERLAPPED& connecting) {
    ::ResetEvent(connected);
    connecting = OVERLAPPED{};
    connecting.hEvent = connected;
    if (!::ConnectNamedPipe(pipe, &connecting) && ::GetLastError() == ERROR_PIPE_CONNECTED)
        ::SetEvent(connected);
}

// Opens the holder's end of the channel for the lock `name`.
HANDLE OpenChannel(const wxString& name) {
    return ::CreateNamedPipeW(
        PipeName(name).c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_REJECT_REMOTE_CLIENTS, 1, 64, 64, 0, nullptr);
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
    held->name = name;
    held_ = std::move(held);
}

void InstanceLock::Listen() {
    if (!held_ || held_->pipe != INVALID_HANDLE_VALUE)
        return;
    held_->pipe = OpenChannel(held_->name);
    if (held_->pipe != INVALID_HANDLE_VALUE) {
        held_->connected = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        AwaitAsker(held_->pipe, held_->connected, held_->connecting);
    }
}

InstanceLock::~InstanceLock() = default;

void InstanceLock::Release() {
    held_.reset();
}

Result InstanceLock::AskHolderToLetGo(const wxString& name, int ackMs, int waitMs) {
    const HANDLE pipe = ::CreateFileW(PipeName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return Result::LastSystemFailure();
    Result outcome = Result::Failure(_("Another instance is running."));
    const bool sent = WriteWithin(pipe, LetGoRequest, sizeof LetGoRequest - 1, ackMs);
    char answer[sizeof LetGoAgreed] = {};
    DWORD got = 0;
    if (sent && ReadWithin(pipe, answer, sizeof answer - 1, ackMs, got) == 0 &&
        got == sizeof LetGoAgreed - 1 && std::strcmp(answer, LetGoAgreed) == 0) {
        // Agreed: the end of the pipe says that it let go.
        char rest;
        const DWORD ended = ReadWithin(pipe, &rest, 1, waitMs, got);
        if (ended == ERROR_BROKEN_PIPE || ended == ERROR_PIPE_NOT_CONNECTED)
            outcome = Result::Success();
    }
    ::CloseHandle(pipe);
    return outcome;
}

bool InstanceLock::AskedToLetGo() {
    if (!held_ || held_->asked || !held_->connected ||
        ::WaitForSingleObject(held_->connected, 0) != WAIT_OBJECT_0)
        return false;
    char request[sizeof LetGoRequest] = {};
    DWORD got = 0;
    if (ReadWithin(held_->pipe, request, sizeof request - 1, 200, got) == 0 &&
        got == sizeof LetGoRequest - 1 && std::strcmp(request, LetGoRequest) == 0) {
        const bool agreed = WriteWithin(held_->pipe, LetGoAgreed, sizeof LetGoAgreed - 1, 200);
        if (agreed) {
            held_->asked = true;
            return true;
        }
    }
    // Anything else: the next asker is awaited.
    ::DisconnectNamedPipe(held_->pipe);
    AwaitAsker(held_->pipe, held_->connected, held_->connecting);
    return false;
}

} // namespace platform

#include "core/platform/InstanceLock.h"

#include "core/platform/Paths.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform {

wxString InstanceLockName() {
    return "BrimvaleInstance" + wxGetUserId() + "_Guard";
}

// Two locks of the same name: the file in the home folder (locked whatever it is: a file this
// user may only read, a folder), which is what the lock rests on, and a name in the system's
// abstract socket space, which carries it where nothing can be locked at the file's path (a
// dangling link, a socket, a missing home). Another process of this user holding either one
// refuses the start; a name held by anyone else counts for nothing.
struct InstanceLock::Held {
    int fd = -1;
    int socket = -1;
    // Those who asked this holder to let go, told by the end of their connection that it did.
    std::vector<int> askers;

    ~Held() {
        if (fd >= 0)
            ::close(fd);
        if (socket >= 0)
            ::close(socket);
        for (const int asker : askers)
            ::close(asker);
    }
};

namespace {
wxString SystemWords(int error) {
    return wxString(std::strerror(error), wxConvLibc);
}

// The file at `path`, opened so that a lock can be taken on it without writing to it where it
// cannot be written: created when missing, never followed when it is a link, never waited on.
int OpenLockFile(const std::string& path, int& error) {
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0600);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == EISDIR ||
                   errno == ETXTBSY))
        fd = ::open(path.c_str(), O_RDONLY | flags);
    error = fd < 0 ? errno : 0;
    return fd;
}

// Result of one lock: taken, held by another, or not to be had (with the system's error).
enum class Outcome { Taken, HeldElsewhere, Unavailable };

Outcome LockFile(int fd, int& error) {
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    error = locked == 0 ? 0 : errno;
    if (locked == 0)
        return Outcome::Taken;
    return error == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Unavailable;
}

// The lock's name in the abstract socket space, and the size of its address.
socklen_t AddressOf(const wxString& name, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    const std::string text =
        "lab.quenlyn.Brimvale/" + std::to_string(::getuid()) + "/" + std::string(name.utf8_str());
    const size_t length = std::min(text.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, text.data(), length); // sun_path[0] == 0: abstract
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Whether the other end of the connection `fd` is a process of this user.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 &&
           peer.uid == ::getuid();
}

// What an asker sends, and the holder's agreement.
const char LetGoRequest[] = "let go\n";
const char LetGoAgreed[] = "letting go\n";

// Waits up to `ms` for `fd` to have something to read (or its end); false when time ran out.
bool Readable(int fd, int ms) {
    pollfd ready{fd, POLLIN, 0};
    int polled;
    do
        polled = ::poll(&ready, 1, ms);
    while (polled < 0 && errno == EINTR);
    return polled > 0;
}

// The name in the abstract socket space: bound by one socket at a time, dropped with it.
Outcome LockName(const wxString& name, int& socketFd, int& error) {
    socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) {
        error = errno;
        return Outcome::Unavailable;
    }
    sockaddr_un address;
    const socklen_t size = AddressOf(name, address);
    if (::bind(socketFd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::listen(socketFd, SOMAXCONN) == 0) {
        error = 0;
        return Outcome::Taken;
    }
    error = errno;
    ::close(socketFd);
    socketFd = -1;
    if (error != EADDRINUSE)
        return Outcome::Unavailable;
    // Bound already: by this user's instance, or by anyone at all (every user of the network
    // namespace sees this space, and may bind any free name in it). Only a name that answers and
    // is this user's is another instance; one that refuses (bound, not listening), does not
    // answer (a full queue: never waited on) or is another user's is none.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return Outcome::Unavailable;
    Outcome outcome = Outcome::Unavailable;
    if (::connect(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 && PeerIsThisUser(probe))
        outcome = Outcome::HeldElsewhere;
    ::close(probe);
    return outcome;
}
} // namespace

InstanceLock::InstanceLock(const wxString& name) {
    auto held = std::make_unique<Held>();
    const std::string path(JoinPath(wxGetHomeDir(), name).fn_str());
    int fileError = 0;
    held->fd = OpenLockFile(path, fileError);
    Outcome file = held->fd < 0 ? Outcome::Unavailable : LockFile(held->fd, fileError);
    if (file != Outcome::Taken && held->fd >= 0) {
        ::close(held->fd);
        held->fd = -1;
    }
    int nameError = 0;
    const Outcome named = LockName(name, held->socket, nameError);
    anotherRunning_ = file == Outcome::HeldElsewhere || named == Outcome::HeldElsewhere;
    if (anotherRunning_) {
        taken_ = Result::Failure(_("Another instance is running."));
        return;
    }
    if (file != Outcome::Taken && named != Outcome::Taken) {
        wxString why = wxString::FromUTF8(path.c_str()) + ": " + SystemWords(fileError);
        if (nameError != 0)
            why += "\n" + SystemWords(nameError);
        taken_ = Result::Failure(static_cast<unsigned long>(fileError), why);
        return;
    }
    if (file == Outcome::Taken) {
        // The holder's process id, for a person who looks; the lock itself is what counts.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(held->fd, 0) == 0)
            (void)!::pwrite(held->fd, pid.data(), pid.size(), 0);
    }
    held_ = std::move(held);
}

InstanceLock::~InstanceLock() = default;

void InstanceLock::Release() {
    held_.reset();
}

void InstanceLock::Listen() {
    // The lock's socket is its channel too: askers reach it whenever it is held.
}

Result InstanceLock::AskHolderToLetGo(const wxString& name, int ackMs, int waitMs) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Result::LastSystemFailure();
    sockaddr_un address;
    const socklen_t size = AddressOf(name, address);
    Result outcome = Result::Failure(_("Another instance is running."));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        outcome = Result::LastSystemFailure();
    } else if (PeerIsThisUser(fd) &&
               ::send(fd, LetGoRequest, sizeof LetGoRequest - 1, MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(sizeof LetGoRequest - 1) &&
               Readable(fd, ackMs)) {
        char answer[sizeof LetGoAgreed] = {};
        const ssize_t got = ::recv(fd, answer, sizeof answer - 1, 0);
        // Agreed: the end of the connection says that it let go.
        if (got == static_cast<ssize_t>(sizeof LetGoAgreed - 1) &&
            std::strcmp(answer, LetGoAgreed) == 0 && Readable(fd, waitMs)) {
            char rest;
            if (::recv(fd, &rest, 1, 0) == 0)
                outcome = Result::Success();
        }
    }
    ::close(fd);
    return outcome;
}

bool InstanceLock::AskedToLetGo() {
    bool asked = false;
    while (held_ && held_->socket >= 0 && Readable(held_->socket, 0)) {
        const int fd = ::accept4(held_->socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            break;
        // (A program that only looked whether an instance runs says nothing and goes.)
        char request[sizeof LetGoRequest] = {};
        if (PeerIsThisUser(fd) && Readable(fd, 200) &&
            ::recv(fd, request, sizeof request - 1, 0) ==
                static_cast<ssize_t>(sizeof LetGoRequest - 1) &&
            std::strcmp(request, LetGoRequest) == 0 &&
            ::send(fd, LetGoAgreed, sizeof LetGoAgreed - 1, MSG_NOSIGNAL) ==
                static_cast<ssize_t>(sizeof LetGoAgreed - 1)) {
            held_->askers.push_back(fd);
            asked = true;
        } else {
            ::close(fd);
        }
    }
    return asked;
}

} // namespace platform

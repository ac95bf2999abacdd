#include "core/platform/FileOps.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <wx/filename.h>

namespace platform {
namespace {

std::string Native(const wxString& path) {
    return std::string(path.fn_str());
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Close now and say whether the close itself succeeded (late write errors show here).
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CopyContents(int in, int out) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /*NOREPLACE*/) ==
        0)
        return true;
    if (errno != ENOSYS && errno != EINVAL)
        return false;
#endif
    // The file system cannot rename without replacing: a hard link fails if the target
    // exists, and only then is the old name removed.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

void SyncFolderOf(const std::string& path) {
    wxString folder = wxFileName(wxString(path)).GetPath();
    int fd = ::open(folder.empty() ? "." : Native(folder).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

wxString TemporaryNameBeside(const wxString& path, const wxString& purpose) {
    static unsigned counter = 0;
    wxFileName name(path);
    for (;;) {
        wxFileName candidate(name.GetPath(),
                             wxString::Format(".%s.%s-%ld-%u", name.GetFullName(), purpose,
                                              (long)::getpid(), ++counter));
        if (!wxFileName::Exists(candidate.GetFullPath(),
                                wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
            return candidate.GetFullPath();
    }
}

bool CopyFileNoReplace(const wxString& from, const wxString& to) {
    const std::string source = Native(from);
    const std::string target = Native(to);
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.ok())
        return false;
    struct stat info {};
    if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Refuse early when the target is there, so nothing is written for nothing.
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0)
        return false;

    const std::string temporary = Native(TemporaryNameBeside(to, "copy"));
    Fd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.ok())
        return false;
    bool ok = CopyContents(in.get(), out.get());
    if (ok) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::futimens(out.get(), times);
        ::fchmod(out.get(), info.st_mode & 07777);
        ok = ::fsync(out.get()) == 0;
    }
    ok = out.close() && ok;
    // Put in place without ever replacing: if someone made the target meanwhile, the copy
    // fails here.
    if (ok)
        ok = RenameNoReplace(temporary, target);
    if (!ok)
        ::unlink(temporary.c_str());
    if (ok)
        SyncFolderOf(target);
    return ok;
}

bool MoveFileNoReplace(const wxString& from, const wxString& to) {
    const std::string source = Native(from);
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return false;
    if (!RenameNoReplace(source, Native(to)))
        return false;
    SyncFolderOf(Native(to));
    return true;
}

bool ExchangeFiles(const wxString& a, const wxString& b) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, Native(a).c_str(), AT_FDCWD, Native(b).c_str(),
                  2u /*EXCHANGE*/) != 0)
        return false;
    SyncFolderOf(Native(a));
    return true;
#else
    return false;
#endif
}

bool IsTemporaryName(const wxString& name) {
    return name.StartsWith(".") &&
           (name.Contains(".copy-") || name.Contains(".restore-") || name.Contains(".old-"));
}

bool RemoveFile(const wxString& path) {
    const std::string native = Native(path);
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    return ::unlink(native.c_str()) == 0;
}

void SleepMilliseconds(int milliseconds) {
    // std::this_thread::sleep_for resumes after a signal until the whole time has passed.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform

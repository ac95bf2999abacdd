#include "core/platform/FileOps.h"
#include "core/platform/SmallFiles.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace platform {
namespace {

// Returns an owning string, so c_str() on the result stays valid to the end of the full expression
// it is used in.
std::string Native(const wxString& path) {
    return std::string(path.fn_str());
}

// Owns one descriptor and closes it on every early return. Copying is forbidden because two owners
// would close the same number twice.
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
        // Cleared before closing, so the destructor cannot close the number again after another
        // open has been given it.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// write may take fewer bytes than asked, so the rest is offered again: if 40960 of 65536 bytes are
// taken, data moves on by 40960 and 25536 remain.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal came before anything was written, so the same bytes are simply tried again.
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
        // Zero bytes means end of file, so an empty source counts as a successful copy.
        if (n == 0)
            return true;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

// The failure of the system call that has just failed, read before anything else can call.
Result Failed() {
    return Result::LastSystemFailure();
}

// A failure with the error code `code` in the system's words.
Result FailedWith(int code) {
    return Result::Failure(static_cast<unsigned long>(code), wxSysErrorMsgStr(code));
}

Result RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /*NOREPLACE*/) ==
        0)
        return Result::Success();
    if (errno != ENOSYS && errno != EINVAL)
        return Failed();
#endif
    // The file system cannot rename without replacing: a hard link fails if the target
    // exists, and only then is the old name removed.
    if (::link(from.c_str(), to.c_str()) != 0)
        return Failed();
    ::unlink(from.c_str());
    return Result::Success();
}

void SyncFolderOf(const std::string& path) {
    wxString folder = wxFileName(wxString(path)).GetPath();
    // A bare file name has an empty folder part, which means the current directory. Failure here
    // is ignored, since the change of name has already happened.
    int fd = ::open(folder.empty() ? "." : Native(folder).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

Result CopyFileNoReplace(const wxString& from, const wxString& to, Result* kept) {
    const std::string source = Native(from);
    const std::string target = Native(to);
    // Opened without blocking, so that a pipe in the place of a file cannot hold the program
    // up; only a regular file is copied.
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.ok())
        return Failed();
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        return Failed();
    if (!S_ISREG(info.st_mode))
        return FailedWith(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    // Refuse early when the target is there, so nothing is written for nothing.
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0)
        return FailedWith(EEXIST);

    const std::string temporary = Native(TemporaryNameBeside(to, TemporaryPurpose::Copy));
    Fd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.ok())
        return Failed();
    Result result = CopyContents(in.get(), out.get()) ? Result::Success() : Failed();
    if (result) {
        // The bytes are what a backup is: a time or permission bits the file system refuses
        // (a FAT stick keeps no permission bits) are told, and the copy goes on.
        Result attributes = Result::Success();
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::futimens(out.get(), times) != 0)
            attributes = Failed();
        if (::fchmod(out.get(), info.st_mode & 07777) != 0 && attributes)
            attributes = Failed();
        if (kept)
            *kept = attributes;
        if (::fsync(out.get()) != 0)
            result = Failed();
    }
    if (!out.close() && result)
        result = Failed();
    // Put in place without ever replacing: if someone made the target meanwhile, the copy
    // fails here.
    if (result)
        result = RenameNoReplace(temporary, target);
    // The failure told is the copy's own. A temporary that cannot go either is a hidden name
    // of this process, which the next start clears beside the saves and in the backups.
    if (!result)
        ::unlink(temporary.c_str());
    else
        SyncFolderOf(target);
    return result;
}

Result PatchByteByCopy(const wxString& path, long offset, unsigned char value) {
    // A link is followed: the file it names is the one patched, in its own folder.
    char resolved[PATH_MAX];
    if (!::realpath(Native(path).c_str(), resolved))
        return Failed();
    const std::string target = resolved;
    Fd in(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.ok())
        return Failed();
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        return Failed();
    if (!S_ISREG(info.st_mode) || info.st_size <= offset)
        return FailedWith(ENOEXEC);
    // Only a file we may write is patched, as writing it in place would require.
    if (::access(target.c_str(), W_OK) != 0)
        return Failed();
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    const std::string temporary =
        Native(TemporaryNameBeside(wxString(target), TemporaryPurpose::Patch));
    Fd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.ok())
        return Failed();
    Result result = CopyContents(in.get(), out.get()) &&
                            ::pwrite(out.get(), &value, 1, static_cast<off_t>(offset)) == 1
                        ? Result::Success()
                        : Failed();
    if (result) {
        // Owner first: changing it clears the set-id bits, which the mode then puts back. An
        // owner that cannot be given (the file was another user's) leaves the copy ours; the
        // permission bits must come along, or the executable would lose them.
        (void)!::fchown(out.get(), info.st_uid, info.st_gid);
        if (::fchmod(out.get(), info.st_mode & 07777) != 0 || ::fsync(out.get()) != 0)
            result = Failed();
    }
    if (!out.close() && result)
        result = Failed();
    // The patched copy takes the name in one step; the old bytes stay with any other name
    // (a hard link) the file had.
    if (result && ::rename(temporary.c_str(), target.c_str()) != 0)
        result = Failed();
    if (!result)
        ::unlink(temporary.c_str());
    else
        SyncFolderOf(target);
    return result;
}

Result MoveFileNoReplace(const wxString& from, const wxString& to) {
    const std::string source = Native(from);
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return Failed();
    const Result moved = RenameNoReplace(source, Native(to));
    if (moved)
        SyncFolderOf(Native(to));
    return moved;
}

Result LinkOrCopyNoReplace(const wxString& from, const wxString& to, Result* kept) {
    if (::link(Native(from).c_str(), Native(to).c_str()) == 0) {
        SyncFolderOf(Native(to));
        return Result::Success();
    }
    if (errno == EEXIST)
        return Failed();
    return CopyFileNoReplace(from, to, kept);
}

Result MoveReplacing(const wxString& from, const wxString& to) {
    struct stat info {};
    if (::lstat(Native(from).c_str(), &info) != 0)
        return Failed();
    if (S_ISDIR(info.st_mode))
        return FailedWith(EISDIR);
    if (::rename(Native(from).c_str(), Native(to).c_str()) != 0)
        return Failed();
    SyncFolderOf(Native(to));
    return Result::Success();
}

Result CreateMarker(const wxString& path, const std::string& contents) {
    const std::string native = Native(path);
    Fd fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.ok())
        return Failed();
    if (!contents.empty() &&
        (!WriteAll(fd.get(), contents.data(), contents.size()) || ::fdatasync(fd.get()) != 0)) {
        const Result failed = Failed();
        fd.close();
        ::unlink(native.c_str()); // a marker it made itself, that holds less than it should
        return failed;
    }
    if (!fd.close()) {
        const Result failed = Failed();
        ::unlink(native.c_str());
        return failed;
    }
    SyncFolderOf(native);
    return Result::Success();
}

// Gives back the path unchanged when its last part is no link or nothing is there, and an empty
// string when the link cannot be resolved, for instance because it dangles.
wxString FileLinkLeadsTo(const wxString& path) {
    struct stat info {};
    if (::lstat(Native(path).c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (!::realpath(Native(path).c_str(), resolved))
        return wxString();
    return wxString(resolved, *wxConvFileName);
}

bool SameFileOrBytes(const wxString& a, const wxString& b) {
    struct stat first {
    }, second{};
    if (::stat(Native(a).c_str(), &first) != 0 || ::stat(Native(b).c_str(), &second) != 0 ||
        !S_ISREG(first.st_mode) || !S_ISREG(second.st_mode))
        return false;
    // Device and inode together name one file, so hard links and links to the same file match
    // without reading anything.
    if (first.st_dev == second.st_dev && first.st_ino == second.st_ino)
        return true;
    if (first.st_size != second.st_size)
        return false;
    Fd one(::open(Native(a).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    Fd two(::open(Native(b).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!one.ok() || !two.ok())
        return false;
    std::vector<char> left(1 << 16), right(1 << 16);
    for (;;) {
        const ssize_t got = ::read(one.get(), left.data(), left.size());
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        size_t have = 0;
        // The second file may return shorter pieces, so it is read until it matches the first
        // block's length; running out early means the files differ.
        while (have < static_cast<size_t>(got)) {
            const ssize_t more = ::read(two.get(), right.data() + have, got - have);
            if (more <= 0)
                return false;
            have += static_cast<size_t>(more);
        }
        if (std::memcmp(left.data(), right.data(), static_cast<size_t>(got)) != 0)
            return false;
    }
}

Result RemoveFile(const wxString& path) {
    const std::string native = Native(path);
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0)
        return Failed();
    if (S_ISDIR(info.st_mode))
        return FailedWith(EISDIR);
    return ::unlink(native.c_str()) == 0 ? Result::Success() : Failed();
}

// Returns fewer bytes than asked when the file ends or a read fails: offset 10 and most 8 on a
// 14-byte file give 4 bytes, then 0, and the result is cut to 4.
std::vector<unsigned char> ReadFilePart(const wxString& path, long offset, size_t most) {
    std::vector<unsigned char> bytes(most);
    Fd in(::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!in.ok() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    size_t got = 0;
    while (got < most) {
        const ssize_t n =
            ::pread(in.get(), bytes.data() + got, most - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

Result CanRead(const wxString& path) {
    Fd in(::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!in.ok() || ::fstat(in.get(), &info) != 0)
        return Failed();
    return S_ISDIR(info.st_mode) ? FailedWith(EISDIR) : Result::Success();
}

SmallFile ReadSmallFile(const wxString& path, size_t limit) {
    SmallFile file;
    Fd in(::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!in.ok() || ::fstat(in.get(), &info) != 0) {
        file.read = Result::LastSystemFailure();
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.read = Result::Failure(_("It is no file."));
        return file;
    }
    if (static_cast<uintmax_t>(info.st_size) > limit) {
        file.read = TooLarge(limit);
        return file;
    }
    return ReadInBlocks(limit, static_cast<size_t>(info.st_size), [&in](char* block, size_t size) {
        Block got;
        ssize_t read;
        do
            read = ::read(in.get(), block, size);
        while (read < 0 && errno == EINTR);
        if (read < 0)
            got.read = Result::LastSystemFailure();
        else
            got.got = static_cast<size_t>(read);
        return got;
    });
}

} // namespace platform

#include "core/platform/PlaceFiles.h"

#include "core/platform/FileOps.h"

#include <wx/log.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string Native(const wxString& path) {
    return std::string(path.fn_str());
}

// Writes the regular file `from` to the new file `to`, flushed; nothing is left at `to` when it
// fails.
Result WriteNew(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return Result::LastSystemFailure();
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const Result failed = Result::LastSystemFailure();
        ::close(in);
        return failed;
    }
    Result result = Result::Success();
    std::vector<char> block(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result = Result::LastSystemFailure();
            break;
        }
        if (got == 0)
            break;
        for (ssize_t written = 0; written < got;) {
            const ssize_t n = ::write(out, block.data() + written, got - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = Result::LastSystemFailure();
                break;
            }
            written += n;
        }
        if (!result)
            break;
    }
    if (result && ::fsync(out) != 0)
        result = Result::LastSystemFailure();
    if (::close(out) != 0 && result)
        result = Result::LastSystemFailure();
    ::close(in);
    if (!result)
        ::unlink(to.c_str());
    return result;
}

// Errors that say the file system has neither a rename that refuses to replace nor hard links.
bool NoWayToRefuse(unsigned long code) {
    return code == EPERM || code == EOPNOTSUPP || code == ENOSYS || code == EINVAL || code == EXDEV;
}

} // namespace

Result CopyIntoPlace(const wxString& from, const wxString& to) {
    const Result copied = CopyFileNoReplace(from, to);
    if (copied || !NoWayToRefuse(copied.Code()))
        return copied;
    // A file system with neither (FAT through FUSE, fusefat): the copy is written whole under
    // a temporary name and renamed only when nothing is at `to`. In a place of the second copy
    // only this computer's one thread writes its folder, so nobody comes between the look and
    // the rename.
    const std::string target = Native(to);
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0)
        return Result::Failure(EEXIST, wxSysErrorMsgStr(EEXIST));
    const std::string temporary = Native(TemporaryNameBeside(to, TemporaryPurpose::Copy));
    if (const Result written = WriteNew(Native(from), temporary); !written)
        return written;
    if (::lstat(target.c_str(), &existing) == 0) {
        ::unlink(temporary.c_str());
        return Result::Failure(EEXIST, wxSysErrorMsgStr(EEXIST));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const Result failed = Result::LastSystemFailure();
        ::unlink(temporary.c_str());
        return failed;
    }
    return Result::Success();
}

void ForgetCachedBytes(const wxString& path) {
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    // The copy was flushed before its rename: the pages are clean and may go.
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace platform

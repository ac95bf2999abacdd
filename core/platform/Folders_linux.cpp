#include "core/platform/Folders.h"

#include "core/platform/FileOps.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

namespace platform {
namespace {

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An entry of the folder open as `parent` that is a folder, or a link to one.
bool IsFolder(int parent, const dirent* entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    return ::fstatat(parent, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

long long ModifiedMsOf(const struct stat& info) {
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

// The size and times of a regular file.
void NoteDetails(const struct stat& info, Subfolder& subfolder) {
    subfolder.entrySize = static_cast<long long>(info.st_size);
    subfolder.entryModifiedMs = ModifiedMsOf(info);
    subfolder.entryChangeKey =
        static_cast<unsigned long long>(info.st_ino) * 1000000007ull ^
        (static_cast<unsigned long long>(info.st_ctim.tv_sec) * 1000000000ull +
         static_cast<unsigned long long>(info.st_ctim.tv_nsec));
}

// Of the entry `name` of the folder open as `fd`: with `headBytes`, its size, times and first
// `headBytes` bytes when it is a file; else with `details`, its size and times alone.
void ReadEntry(int fd, const char* name, size_t headBytes, bool details, Subfolder& subfolder) {
    if (headBytes == 0) {
        struct stat info {};
        if (details && ::fstatat(fd, name, &info, 0) == 0 && S_ISREG(info.st_mode))
            NoteDetails(info, subfolder);
        return;
    }
    // Never waits on something that is not a file (a pipe put in a backup's place).
    const int file = ::openat(fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
        NoteDetails(info, subfolder);
        subfolder.entryHead.resize(headBytes);
        ssize_t got;
        do
            got = ::pread(file, subfolder.entryHead.data(), headBytes, 0);
        while (got < 0 && errno == EINTR);
        subfolder.entryHead.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    if (file >= 0)
        ::close(file);
}

// The entry that stands for the folder `path` (as the listing yields it, temporaries left out):
// its name, and when `headBytes` is not 0, of a file its size, times and first `headBytes` bytes
// (with `details` its size and times alone); with `noteTemporaries`, whether temporaries are
// there too; with `names`, the entry it picks and the marks of the others.
// The folder is `path` in the folder open as `parent` (or AT_FDCWD), opened from there, so that
// a listing of thousands looks up one name for each rather than its whole path.
void ReadFolderEntry(int parent, const char* path, size_t headBytes, bool noteTemporaries,
                     bool details, const EntryNames* names, Subfolder& subfolder) {
    const int opened = ::openat(parent, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return;
    DIR* listing = ::fdopendir(opened);
    if (!listing) {
        ::close(opened);
        return;
    }
    const int fd = ::dirfd(listing);
    // To know of temporaries, or of what `names` looks for, the listing is read to its end (for
    // a backup, one more call); otherwise it ends at the first entry.
    const bool wholeListing = noteTemporaries || names;
    bool picked = false;    // the entry is the one that stands for the folder, read already
    int partner = -1;       // the mark that goes with it
    std::string firstFound; // the first entry, while no picked one is found
    while (const dirent* entry = ::readdir(listing)) {
        if (IsDotEntry(entry->d_name))
            continue;
        // A copy being made (or left by a program that stopped half-way) is no backup's file.
        if (platform::IsTemporaryName(entry->d_name)) {
            subfolder.holdsTemporaries = true;
            continue;
        }
        if (!names) {
            if (!subfolder.entry.empty())
                continue;
            subfolder.entry = wxString(entry->d_name, *wxConvFileName);
            ReadEntry(fd, entry->d_name, headBytes, details, subfolder);
            picked = true;
            if (!wholeListing)
                break;
            continue;
        }
        const std::string_view name(entry->d_name);
        if (names->mark) {
            const int mark = names->mark(name);
            if (mark >= 0 && mark < 32)
                subfolder.marks |= uint32_t{1} << mark;
        }
        if (!picked && names->main && names->main(name)) {
            subfolder.entry = wxString(entry->d_name, *wxConvFileName);
            ReadEntry(fd, entry->d_name, headBytes, details, subfolder);
            picked = true;
            partner = names->partner ? names->partner(name) : -1;
        } else if (!picked && firstFound.empty()) {
            firstFound = entry->d_name;
        }
        // The main entry and its partner found: nothing else is looked for.
        if (picked && !noteTemporaries && partner >= 0 && partner < 32 &&
            (subfolder.marks >> partner & 1u) != 0)
            break;
    }
    // No entry was picked: the first one stands for the folder.
    if (!picked && !firstFound.empty()) {
        subfolder.entry = wxString(firstFound.c_str(), *wxConvFileName);
        ReadEntry(fd, firstFound.c_str(), headBytes, details, subfolder);
    }
    ::closedir(listing);
}

// Remove the folder `name` in the folder open as `parent`, with everything in it, links
// removed and never followed. A folder where another file system is mounted (a mount of its
// own or a bind mount of a folder from elsewhere) is left whole. Goes on after a failure, so
// that as much as possible is removed; false if anything is left.
// False after keeping the error of the first failure in `firstError`, if none is kept yet.
bool Failed(int& firstError, int error = errno) {
    if (firstError == 0)
        firstError = error;
    return false;
}

bool RemoveTreeAt(int parent, const char* name, int& firstError) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Failed(firstError);
    struct statx mount {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &mount) == 0 &&
        (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
        (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT)) {
        ::close(fd);
        return Failed(firstError, EBUSY);
    }
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        Failed(firstError);
        ::close(fd);
        return false;
    }
    bool removed = true;
    while (const dirent* entry = ::readdir(listing)) {
        if (IsDotEntry(entry->d_name))
            continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            removed = Failed(firstError);
            continue;
        }
        if (S_ISDIR(info.st_mode))
            removed = RemoveTreeAt(fd, entry->d_name, firstError) && removed;
        else if (::unlinkat(fd, entry->d_name, 0) != 0)
            removed = Failed(firstError);
    }
    ::closedir(listing);
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0)
        return Failed(firstError);
    return removed;
}

} // namespace

void ForEachSubfolder(const wxString& folder, size_t headBytes, bool noteTemporaries, bool details,
                      const std::function<bool(Subfolder&)>& visit, const EntryNames* names) {
    // Straight on the system's listing: this runs over every backup.
    const std::string base(folder.fn_str());
    DIR* listing = ::opendir(base.c_str());
    if (!listing)
        return;
    const int fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (IsDotEntry(entry->d_name) || !IsFolder(fd, entry))
            continue;
        Subfolder subfolder;
        subfolder.name = wxString(entry->d_name, *wxConvFileName);
        ReadFolderEntry(fd, entry->d_name, headBytes, noteTemporaries, details, names, subfolder);
        if (!visit(subfolder))
            break;
    }
    ::closedir(listing);
}

Subfolder ReadSubfolder(const wxString& folder, const wxString& name, size_t headBytes,
                        const EntryNames* names) {
    Subfolder subfolder;
    subfolder.name = name;
    const std::string path = std::string(folder.fn_str()) + "/" + std::string(name.fn_str());
    ReadFolderEntry(AT_FDCWD, path.c_str(), headBytes, false, true, names, subfolder);
    return subfolder;
}

std::vector<wxString> ListSubfolderNames(const wxString& folder) {
    std::vector<wxString> names;
    DIR* listing = ::opendir(folder.fn_str());
    if (!listing)
        return names;
    const int fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsDotEntry(entry->d_name) && IsFolder(fd, entry))
            names.emplace_back(entry->d_name, *wxConvFileName);
    }
    ::closedir(listing);
    return names;
}

Result RemoveFolderTree(const wxString& folder) {
    const std::string path(folder.fn_str());
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return Result::LastSystemFailure();
    if (!S_ISDIR(info.st_mode)) // a link to a folder: remove the link alone
        return ::unlink(path.c_str()) == 0 ? Result::Success() : Result::LastSystemFailure();
    int firstError = 0;
    RemoveTreeAt(AT_FDCWD, path.c_str(), firstError);
    if (::lstat(path.c_str(), &info) != 0)
        return Result::Success();
    const int why = firstError != 0 ? firstError : ENOTEMPTY;
    return Result::Failure(static_cast<unsigned long>(why), wxSysErrorMsgStr(why));
}

Result RemoveFolderIfEmpty(const wxString& folder) {
    if (::rmdir(folder.fn_str()) != 0)
        return Result::LastSystemFailure();
    return Result::Success();
}

FileFacts FactsOfFile(const wxString& path) {
    struct stat info {};
    if (::lstat(path.fn_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileFacts();
    return {static_cast<long long>(info.st_size), ModifiedMsOf(info)};
}

Result MakeFolder(const wxString& folder) {
    if (::mkdir(folder.fn_str(), 0777) != 0)
        return Result::LastSystemFailure();
    return Result::Success();
}

} // namespace platform

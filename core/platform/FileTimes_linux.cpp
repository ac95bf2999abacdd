/*
 * Takes the modification time and an identity string from stat, which follows links, so a link
 * reports the file it leads to.
 */
#include "core/platform/FileTimes.h"

#include <sys/stat.h>

namespace platform {

wxDateTime ModificationTime(const wxString& path, bool* exists) {
    struct stat info {};
    const bool found = ::stat(path.fn_str(), &info) == 0;
    if (exists)
        *exists = found;
    if (!found)
        return wxDateTime();
    // Nanoseconds are cut down, not rounded: 5 s and 123999999 ns give 5123 ms.
    const wxLongLong ms = wxLongLong(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return wxDateTime(ms);
}

wxString FileIdentity(const wxString& path) {
    struct stat info {};
    if (::stat(path.fn_str(), &info) != 0)
        return wxString();
    return wxString::Format("%llu:%llu:%lld:%lld.%09ld", (unsigned long long)info.st_dev,
                            (unsigned long long)info.st_ino, (long long)info.st_size,
                            (long long)info.st_mtim.tv_sec, (long)info.st_mtim.tv_nsec);
}

} // namespace platform

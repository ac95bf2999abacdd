/*
 * Reads a file's last write time from its attributes, and builds its identity from an open handle,
 * which alone gives the volume and file index.
 */
#include "core/platform/FileTimes.h"

#include <windows.h>

namespace platform {
namespace {
// Milliseconds since 1970 of a file time (100 ns steps since 1601).
wxLongLong Milliseconds(const FILETIME& time) {
    const unsigned long long ticks =
        (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // Ticks become milliseconds before the years from 1601 to 1970 are taken off:
    // 116444736000000000 ticks give 11644473600000 ms, and so 0.
    return wxLongLong(static_cast<wxInt64>(ticks / 10000ULL) - 11644473600000LL);
}
} // namespace

wxDateTime ModificationTime(const wxString& path, bool* exists) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    const bool found = ::GetFileAttributesExW(path.wc_str(), GetFileExInfoStandard, &info) != 0;
    if (exists)
        *exists = found;
    if (!found)
        return wxDateTime();
    return wxDateTime(Milliseconds(info.ftLastWriteTime));
}

wxString FileIdentity(const wxString& path) {
    // No access rights are needed to query a handle, full sharing avoids blocking other programs,
    // and the backup flag is what lets a folder be opened too.
    HANDLE file =
        ::CreateFileW(path.wc_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return wxString();
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!read)
        return wxString();
    return wxString::Format("%lu:%lu.%lu:%lu.%lu:%lu.%lu", info.dwVolumeSerialNumber,
                            info.nFileIndexHigh, info.nFileIndexLow, info.nFileSizeHigh,
                            info.nFileSizeLow, info.ftLastWriteTime.dwHighDateTime,
                            info.ftLastWriteTime.dwLowDateTime);
}

} // namespace platform

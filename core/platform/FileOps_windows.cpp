#include "core/platform/FileOps.h"
#include "core/platform/WindowsHandle.h"

#include <wx/filename.h>

#include <cstring>
#include <vector>

#include <windows.h>

namespace platform {
namespace {

using Handle = WindowsHandle;

const DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Open a regular file for reading; anything else (a folder, a device, a pipe) gives an invalid
// handle.
HANDLE OpenRegularForReading(const wxString& path) {
    HANDLE handle = ::CreateFileW(path.wc_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        ::SetLastError(ERROR_BAD_FILE_TYPE);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

bool Exists(const wxString& path) {
    return ::GetFileAttributesW(path.wc_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const wxString& path) {
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteAll(HANDLE out, const char* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(out, data, size, &written, nullptr))
            return false;
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool CopyContents(HANDLE in, HANDLE out) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return false;
        if (got == 0)
            return true;
        if (!WriteAll(out, buffer.data(), got))
            return false;
    }
}

// A new file that no one else may open while it is written; fails when anything is there.
HANDLE CreateNew(const wxString& path) {
    return ::CreateFileW(path.wc_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Delete a file even when it is read-only, as removing it from its folder does elsewhere.
bool DeleteEvenReadOnly(const wxString& path) {
    if (::DeleteFileW(path.wc_str()))
        return true;
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    ::SetFileAttributesW(path.wc_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (::DeleteFileW(path.wc_str()))
        return true;
    ::SetFileAttributesW(path.wc_str(), attributes);
    return false;
}

// Copy all of `in` into the new file `temporary`, with `in`'s times, on disk when this returns.
bool WriteCopy(HANDLE in, const wxString& temporary, long patchOffset = -1,
               unsigned char patch = 0) {
    Handle out(CreateNew(temporary));
    if (!out.ok())
        return false;
    bool ok = CopyContents(in, out.get());
    if (ok && patchOffset >= 0) {
        LARGE_INTEGER at{};
        at.QuadPart = patchOffset;
        DWORD written = 0;
        ok = ::SetFilePointerEx(out.get(), at, nullptr, FILE_BEGIN) &&
             ::WriteFile(out.get(), &patch, 1, &written, nullptr) && written == 1;
    }
    if (ok) {
        FILETIME created{}, accessed{}, written{};
        if (patchOffset < 0 && ::GetFileTime(in, &created, &accessed, &written))
            ::SetFileTime(out.get(), &created, &accessed, &written);
        ok = ::FlushFileBuffers(out.get()) != 0;
    }
    const DWORD copyError = ::GetLastError();
    if (!out.close() || !ok) {
        const DWORD why = ok ? ::GetLastError() : copyError;
        ::DeleteFileW(temporary.wc_str());
        ::SetLastError(why);
        return false;
    }
    return true;
}

} // namespace

bool CopyFileNoReplace(const wxString& from, const wxString& to) {
    Handle in(OpenRegularForReading(from));
    if (!in.ok())
        return false;
    // Refuse early when the target is there, so nothing is written for nothing.
    if (Exists(to)) {
        ::SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    const wxString temporary = TemporaryNameBeside(to, TemporaryPurpose::Copy);
    if (!WriteCopy(in.get(), temporary))
        return false;
    // A read-only save gives a read-only backup, as a copy keeps the source's permissions.
    const DWORD attributes = ::GetFileAttributesW(from.wc_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(temporary.wc_str(), FILE_ATTRIBUTE_READONLY);
    // Put in place without ever replacing: without the replace flag the move fails when someone
    // made the target meanwhile.
    if (!::MoveFileExW(temporary.wc_str(), to.wc_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD why = ::GetLastError();
        DeleteEvenReadOnly(temporary);
        ::SetLastError(why);
        return false;
    }
    return true;
}

bool PatchByteByCopy(const wxString& given, long offset, unsigned char value) {
    // A link is followed: the file it names is the one patched, in its own folder.
    const wxString path = FileLinkLeadsTo(given);
    if (path.empty())
        return false;
    Handle in(OpenRegularForReading(path));
    LARGE_INTEGER size{};
    if (!in.ok() || !::GetFileSizeEx(in.get(), &size))
        return false;
    if (size.QuadPart <= offset) {
        ::SetLastError(ERROR_BAD_EXE_FORMAT);
        return false;
    }
    // Only a file we may write is patched, as writing it in place would require.
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const wxString temporary = TemporaryNameBeside(path, TemporaryPurpose::Patch);
    if (!WriteCopy(in.get(), temporary, offset, value))
        return false;
    in.close();
    ::SetFileAttributesW(temporary.wc_str(), attributes);
    // The patched copy takes the name in one step; another name of the file (a hard link)
    // keeps the old bytes.
    if (!::MoveFileExW(temporary.wc_str(), path.wc_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD why = ::GetLastError();
        ::DeleteFileW(temporary.wc_str());
        ::SetLastError(why);
        return false;
    }
    return true;
}

bool MoveFileNoReplace(const wxString& from, const wxString& to) {
    // Without the replace flag the move fails when `to` exists.
    return Exists(from) && ::MoveFileExW(from.wc_str(), to.wc_str(), MOVEFILE_WRITE_THROUGH);
}

bool LinkOrCopyNoReplace(const wxString& from, const wxString& to) {
    // Always a copy here: a second name of a file that a program holds open cannot be removed
    // again until it lets go, so a step that has to be undone could not be.
    return CopyFileNoReplace(from, to);
}

bool MoveReplacing(const wxString& from, const wxString& to) {
    if (!Exists(from) || IsFolder(from))
        return false;
    return ::MoveFileExW(from.wc_str(), to.wc_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool CreateMarker(const wxString& path) {
    Handle marker(CreateNew(path));
    if (!marker.ok())
        return false;
    const bool flushed = ::FlushFileBuffers(marker.get()) != 0;
    return marker.close() && flushed;
}

wxString FileLinkLeadsTo(const wxString& path) {
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    Handle file(::CreateFileW(path.wc_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.ok())
        return wxString();
    wchar_t resolved[MAX_PATH * 4];
    const DWORD length = ::GetFinalPathNameByHandleW(file.get(), resolved, MAX_PATH * 4, 0);
    if (length == 0 || length >= MAX_PATH * 4)
        return wxString();
    wxString leads(resolved, length);
    // The system's own form, \\?\C:\..., back to the usual one.
    if (leads.StartsWith("\\\\?\\UNC\\"))
        leads = "\\\\" + leads.Mid(8);
    else if (leads.StartsWith("\\\\?\\"))
        leads = leads.Mid(4);
    return leads;
}

bool SameFileOrBytes(const wxString& a, const wxString& b) {
    Handle one(OpenRegularForReading(a));
    Handle two(OpenRegularForReading(b));
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    if (!one.ok() || !two.ok() || !::GetFileInformationByHandle(one.get(), &first) ||
        !::GetFileInformationByHandle(two.get(), &second))
        return false;
    if (first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
        first.nFileIndexHigh == second.nFileIndexHigh &&
        first.nFileIndexLow == second.nFileIndexLow)
        return true;
    if (first.nFileSizeHigh != second.nFileSizeHigh || first.nFileSizeLow != second.nFileSizeLow)
        return false;
    std::vector<char> left(1 << 16), right(1 << 16);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(one.get(), left.data(), static_cast<DWORD>(left.size()), &got, nullptr))
            return false;
        if (got == 0)
            return true;
        DWORD have = 0;
        while (have < got) {
            DWORD more = 0;
            if (!::ReadFile(two.get(), right.data() + have, got - have, &more, nullptr) ||
                more == 0)
                return false;
            have += more;
        }
        if (std::memcmp(left.data(), right.data(), got) != 0)
            return false;
    }
}

std::vector<unsigned char> ReadFilePart(const wxString& path, long offset, size_t most) {
    Handle in(OpenRegularForReading(path));
    if (!in.ok())
        return {};
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    if (!::SetFilePointerEx(in.get(), at, nullptr, FILE_BEGIN))
        return {};
    std::vector<unsigned char> bytes(most);
    size_t got = 0;
    while (got < most) {
        DWORD n = 0;
        if (!::ReadFile(in.get(), bytes.data() + got, static_cast<DWORD>(most - got), &n,
                        nullptr) ||
            n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

bool RemoveFile(const wxString& path) {
    if (!Exists(path))
        return false;
    if (IsFolder(path)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return DeleteEvenReadOnly(path);
}

bool ReadSmallFile(const wxString& path, size_t limit, std::string& bytes) {
    Handle in(OpenRegularForReading(path));
    LARGE_INTEGER size{};
    if (!in.ok() || !::GetFileSizeEx(in.get(), &size) ||
        static_cast<unsigned long long>(size.QuadPart) > limit)
        return false;
    std::string content;
    char block[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in.get(), block, sizeof block, &got, nullptr))
            return false;
        if (got == 0)
            break;
        content.append(block, got);
        if (content.size() > limit)
            return false;
    }
    bytes.swap(content);
    return true;
}

void ForgetLastFailure() {
    ::SetLastError(ERROR_SUCCESS);
}

} // namespace platform

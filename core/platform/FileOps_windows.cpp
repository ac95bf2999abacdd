#include "core/platform/FileOps.h"
#include "core/platform/SmallFiles.h"
#include "core/platform/WindowsHandle.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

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

// Delete a file even when it is read-only, as removing it from its folder does elsewhere. The
// failure is the deletion's own.
Result DeleteEvenReadOnly(const wxString& path) {
    if (::DeleteFileW(path.wc_str()))
        return Result::Success();
    const Result refused = Result::LastSystemFailure();
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return refused;
    ::SetFileAttributesW(path.wc_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (::DeleteFileW(path.wc_str()))
        return Result::Success();
    const Result failed = Result::LastSystemFailure();
    ::SetFileAttributesW(path.wc_str(), attributes);
    return failed;
}

// The failure of the system call that has just failed, read before anything else can call.
Result Failed() {
    return Result::LastSystemFailure();
}

// A failure with the error code `code` in the system's words.
Result FailedWith(DWORD code) {
    return Result::Failure(code, wxSysErrorMsgStr(code));
}

// Copy all of `in` into the new file `temporary`, with `in`'s times (`kept` is told whether they
// could be given), on disk when this returns.
Result WriteCopy(HANDLE in, const wxString& temporary, long patchOffset = -1,
                 unsigned char patch = 0, Result* kept = nullptr) {
    Handle out(CreateNew(temporary));
    if (!out.ok())
        return Failed();
    Result result = CopyContents(in, out.get()) ? Result::Success() : Failed();
    if (result && patchOffset >= 0) {
        LARGE_INTEGER at{};
        at.QuadPart = patchOffset;
        DWORD written = 0;
        if (!::SetFilePointerEx(out.get(), at, nullptr, FILE_BEGIN) ||
            !::WriteFile(out.get(), &patch, 1, &written, nullptr))
            result = Failed();
        else if (written != 1)
            result = FailedWith(ERROR_WRITE_FAULT);
    }
    if (result) {
        FILETIME created{}, accessed{}, written{};
        if (patchOffset < 0) {
            // The bytes are what a copy is: times the file system refuses are told, and the
            // copy goes on.
            const bool timesKept = ::GetFileTime(in, &created, &accessed, &written) &&
                                   ::SetFileTime(out.get(), &created, &accessed, &written);
            if (kept)
                *kept = timesKept ? Result::Success() : Failed();
        }
        if (!::FlushFileBuffers(out.get()))
            result = Failed();
    }
    if (!out.close() && result)
        result = Failed();
    if (!result)
        ::DeleteFileW(temporary.wc_str());
    return result;
}

} // namespace

Result CopyFileNoReplace(const wxString& from, const wxString& to, Result* kept) {
    Handle in(OpenRegularForReading(from));
    if (!in.ok())
        return Failed();
    // Refuse early when the target is there, so nothing is written for nothing.
    if (Exists(to))
        return FailedWith(ERROR_FILE_EXISTS);
    const wxString temporary = TemporaryNameBeside(to, TemporaryPurpose::Copy);
    Result attributes = Result::Success();
    const Result written = WriteCopy(in.get(), temporary, -1, 0, &attributes);
    if (!written)
        return written;
    // A read-only save gives a read-only backup, as a copy keeps the source's permissions.
    const DWORD sourceAttributes = ::GetFileAttributesW(from.wc_str());
    if (sourceAttributes != INVALID_FILE_ATTRIBUTES &&
        (sourceAttributes & FILE_ATTRIBUTE_READONLY) &&
        !::SetFileAttributesW(temporary.wc_str(), FILE_ATTRIBUTE_READONLY) && attributes)
        attributes = Failed();
    if (kept)
        *kept = attributes;
    // Put in place without ever replacing: without the replace flag the move fails when someone
    // made the target meanwhile.
    if (!::MoveFileExW(temporary.wc_str(), to.wc_str(), MOVEFILE_WRITE_THROUGH)) {
        const Result failed = Failed();
        (void)DeleteEvenReadOnly(temporary);
        return failed;
    }
    return Result::Success();
}

Result PatchByteByCopy(const wxString& given, long offset, unsigned char value) {
    // A link is followed: the file it names is the one patched, in its own folder.
    const wxString path = FileLinkLeadsTo(given);
    if (path.empty())
        return Failed();
    Handle in(OpenRegularForReading(path));
    if (!in.ok())
        return Failed();
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(in.get(), &size))
        return Failed();
    if (size.QuadPart <= offset)
        return FailedWith(ERROR_BAD_EXE_FORMAT);
    // Only a file we may write is patched, as writing it in place would require.
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Failed();
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return FailedWith(ERROR_ACCESS_DENIED);
    const wxString temporary = TemporaryNameBeside(path, TemporaryPurpose::Patch);
    const Result written = WriteCopy(in.get(), temporary, offset, value);
    if (!written)
        return written;
    in.close();
    // The patched copy keeps the file's attributes, or the file is left as it was.
    if (!::SetFileAttributesW(temporary.wc_str(), attributes)) {
        const Result failed = Failed();
        ::DeleteFileW(temporary.wc_str());
        return failed;
    }
    // The patched copy takes the name in one step; another name of the file (a hard link)
    // keeps the old bytes.
    if (!::MoveFileExW(temporary.wc_str(), path.wc_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const Result failed = Failed();
        ::DeleteFileW(temporary.wc_str());
        return failed;
    }
    return Result::Success();
}

Result MoveFileNoReplace(const wxString& from, const wxString& to) {
    if (!Exists(from))
        return Failed();
    // Without the replace flag the move fails when `to` exists.
    if (!::MoveFileExW(from.wc_str(), to.wc_str(), MOVEFILE_WRITE_THROUGH))
        return Failed();
    return Result::Success();
}

Result LinkOrCopyNoReplace(const wxString& from, const wxString& to, Result* kept) {
    // Always a copy here: a second name of a file that a program holds open cannot be removed
    // again until it lets go, so a step that has to be undone could not be.
    return CopyFileNoReplace(from, to, kept);
}

Result MoveReplacing(const wxString& from, const wxString& to) {
    if (!Exists(from))
        return Failed();
    if (IsFolder(from))
        return FailedWith(ERROR_ACCESS_DENIED);
    if (!::MoveFileExW(from.wc_str(), to.wc_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Failed();
    return Result::Success();
}

Result CreateMarker(const wxString& path, const std::string& contents) {
    Handle marker(CreateNew(path));
    if (!marker.ok())
        return Failed();
    if ((!contents.empty() &&
         !WriteAll(marker.get(), contents.data(), static_cast<DWORD>(contents.size()))) ||
        !::FlushFileBuffers(marker.get())) {
        const Result failed = Failed();
        marker.close();
        ::DeleteFileW(path.wc_str()); // a marker it made itself, that holds less than it should
        return failed;
    }
    if (!marker.close()) {
        const Result failed = Failed();
        ::DeleteFileW(path.wc_str());
        return failed;
    }
    return Result::Success();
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

Result RemoveFile(const wxString& path) {
    if (!Exists(path))
        return Failed();
    if (IsFolder(path))
        return FailedWith(ERROR_ACCESS_DENIED);
    return DeleteEvenReadOnly(path);
}

Result CanRead(const wxString& path) {
    // (A folder is opened only with backup semantics: as a file it is refused.)
    Handle in(::CreateFileW(path.wc_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return in.ok() ? Result::Success() : Failed();
}

SmallFile ReadSmallFile(const wxString& path, size_t limit) {
    SmallFile file;
    Handle in(OpenRegularForReading(path));
    LARGE_INTEGER size{};
    if (!in.ok() || !::GetFileSizeEx(in.get(), &size)) {
        file.read = Failed();
        return file;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > limit) {
        file.read = TooLarge(limit);
        return file;
    }
    return ReadInBlocks(limit, static_cast<size_t>(size.QuadPart), [&in](char* block, size_t size) {
        Block got;
        DWORD read = 0;
        if (!::ReadFile(in.get(), block, static_cast<DWORD>(size), &read, nullptr))
            got.read = Failed();
        got.got = read;
        return got;
    });
}

} // namespace platform

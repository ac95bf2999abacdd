#include "core/platform/Folders.h"

#include "core/platform/FileOps.h"

#include <functional>

#include <wx/log.h>

#include <windows.h>

namespace platform {
namespace {

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Calls `visit` for each entry of `folder` but "." and "..", until it returns false.
// False when the folder cannot be listed.
bool ForEachEntry(const wxString& folder,
                  const std::function<bool(const WIN32_FIND_DATAW&)>& visit) {
    WIN32_FIND_DATAW entry{};
    // The basic level leaves out the short 8.3 names, which nothing here reads.
    HANDLE find = ::FindFirstFileExW((folder + L"\\*").wc_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    // The find call has already filled in the first entry, so it is visited before the next is
    // fetched.
    do {
        if (!IsDotEntry(entry.cFileName) && !visit(entry))
            break;
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    // Also reached when the callback ended the walk early.
    return true;
}

// Remove an empty folder, a read-only one too.
bool RemoveEmptyFolder(const wxString& folder) {
    if (::RemoveDirectoryW(folder.wc_str()))
        return true;
    // Windows refuses to remove a read-only folder, so the attribute is cleared and the removal
    // tried once more.
    const DWORD attributes = ::GetFileAttributesW(folder.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    ::SetFileAttributesW(folder.wc_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return ::RemoveDirectoryW(folder.wc_str()) != 0;
}

// `done`, keeping the system's error of the first failure in `firstError` if none is kept yet.
bool Kept(bool done, DWORD& firstError) {
    // If a file fails with 5 (access denied) and its folder then with 145 (not empty), 5 stays.
    if (!done && firstError == 0)
        firstError = ::GetLastError();
    return done;
}

bool RemoveTree(const wxString& folder, DWORD& firstError) {
    bool removed = true;
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
        const wxString path = folder + L"\\" + entry.cFileName;
        const DWORD attributes = entry.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link, a junction or a mounted volume: the entry goes, never what it leads to.
            removed =
                Kept((attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(path.wc_str())
                                                             : ::DeleteFileW(path.wc_str()),
                     firstError) &&
                removed;
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            removed = RemoveTree(path, firstError) && removed;
        } else {
            const Result gone = RemoveFile(path);
            if (!gone && firstError == 0)
                firstError = gone.Code();
            removed = gone.Ok() && removed;
        }
        return true;
    });
    return Kept(RemoveEmptyFolder(folder), firstError) && removed;
}

// Milliseconds since 1970 of a file time (100-nanosecond ticks since 1601).
long long MsSince1970(const FILETIME& time) {
    const unsigned long long ticks =
        static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    return static_cast<long long>(ticks / 10000ULL) - 11644473600000LL;
}

// What changes whenever the file is written or replaced, even with its modification time put
// back: its change time (which no program sets) with its creation time. The listing does not
// give the change time, so the file is opened for its attributes alone.
unsigned long long ChangeKey(const wxString& path, const WIN32_FIND_DATAW& entry) {
    unsigned long long key = static_cast<unsigned long long>(entry.ftCreationTime.dwHighDateTime)
                                 << 32 |
                             entry.ftCreationTime.dwLowDateTime;
    HANDLE file = ::CreateFileW(path.wc_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return key;
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        key = key * 1000000007ull ^ static_cast<unsigned long long>(basic.ChangeTime.QuadPart);
    ::CloseHandle(file);
    return key;
}

// Of the entry `inside` of the folder `path`: with `headBytes` or `details`, its size and times
// when it is a file; with `headBytes`, its first bytes too.
void ReadEntry(const wxString& path, const WIN32_FIND_DATAW& inside, size_t headBytes, bool details,
               Subfolder& subfolder) {
    if ((headBytes > 0 || details) &&
        !(inside.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        subfolder.entrySize =
            static_cast<long long>(inside.nFileSizeHigh) << 32 | inside.nFileSizeLow;
        subfolder.entryModifiedMs = MsSince1970(inside.ftLastWriteTime);
        subfolder.entryChangeKey = ChangeKey(path + L"\\" + inside.cFileName, inside);
    }
    if (headBytes > 0 && subfolder.entrySize >= 0) {
        HANDLE file = ::CreateFileW((path + L"\\" + inside.cFileName).wc_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            subfolder.entryHead.resize(headBytes);
            DWORD got = 0;
            if (!::ReadFile(file, subfolder.entryHead.data(), static_cast<DWORD>(headBytes), &got,
                            nullptr))
                got = 0;
            subfolder.entryHead.resize(got);
            ::CloseHandle(file);
        }
    }
}

// The entry that stands for the folder `path` (temporaries left out), as ForEachSubfolder
// describes it.
void ReadFolderEntry(const wxString& path, size_t headBytes, bool noteTemporaries, bool details,
                     const EntryNames* names, Subfolder& subfolder) {
    bool picked = false;    // the entry is the one that stands for the folder
    bool haveFirst = false; // the first entry is kept, while none is picked
    int partner = -1;       // the mark that goes with the picked one
    WIN32_FIND_DATAW first{};
    // A copy being made (or left by a program that stopped half-way) is no backup's file.
    ForEachEntry(path, [&](const WIN32_FIND_DATAW& inside) {
        if (IsTemporaryName(inside.cFileName)) {
            subfolder.holdsTemporaries = true;
            return true;
        }
        if (!names) {
            if (!subfolder.entry.empty())
                return noteTemporaries;
            subfolder.entry = inside.cFileName;
            ReadEntry(path, inside, headBytes, details, subfolder);
            picked = true;
            return noteTemporaries;
        }
        // (The text outlives its bytes: they may be the text's own, not a copy.)
        const wxString text(inside.cFileName);
        const wxScopedCharBuffer utf8 = text.utf8_str();
        const std::string_view name(utf8.data(), utf8.length());
        if (names->mark) {
            const int mark = names->mark(name);
            if (mark >= 0 && mark < 32)
                subfolder.marks |= uint32_t{1} << mark;
        }
        if (!picked && names->main && names->main(name)) {
            subfolder.entry = inside.cFileName;
            ReadEntry(path, inside, headBytes, details, subfolder);
            picked = true;
            partner = names->partner ? names->partner(name) : -1;
        } else if (!picked && !haveFirst) {
            first = inside;
            haveFirst = true;
        }
        // The main entry and its partner found: nothing else is looked for.
        return !(picked && !noteTemporaries && partner >= 0 && partner < 32 &&
                 (subfolder.marks >> partner & 1u) != 0);
    });
    // No entry was picked: the first one stands for the folder.
    if (!picked && haveFirst) {
        subfolder.entry = first.cFileName;
        ReadEntry(path, first, headBytes, details, subfolder);
    }
}

} // namespace

void ForEachSubfolder(const wxString& folder, size_t headBytes, bool noteTemporaries, bool details,
                      const std::function<bool(Subfolder&)>& visit, const EntryNames* names) {
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return true;
        Subfolder subfolder;
        subfolder.name = entry.cFileName;
        ReadFolderEntry(folder + L"\\" + subfolder.name, headBytes, noteTemporaries, details, names,
                        subfolder);
        return visit(subfolder);
    });
}

Subfolder ReadSubfolder(const wxString& folder, const wxString& name, size_t headBytes,
                        const EntryNames* names) {
    Subfolder subfolder;
    subfolder.name = name;
    ReadFolderEntry(folder + L"\\" + name, headBytes, false, true, names, subfolder);
    return subfolder;
}

std::vector<wxString> ListSubfolderNames(const wxString& folder) {
    std::vector<wxString> names;
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            names.emplace_back(entry.cFileName);
        return true;
    });
    return names;
}

Result RemoveFolderTree(const wxString& folder) {
    const DWORD attributes = ::GetFileAttributesW(folder.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Result::LastSystemFailure();
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link to a folder: the link goes alone.
        const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY)
                                 ? ::RemoveDirectoryW(folder.wc_str())
                                 : ::DeleteFileW(folder.wc_str());
        if (!removed)
            return Result::LastSystemFailure();
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        DWORD firstError = 0;
        RemoveTree(folder, firstError);
        if (::GetFileAttributesW(folder.wc_str()) == INVALID_FILE_ATTRIBUTES)
            return Result::Success();
        const DWORD why = firstError != 0 ? firstError : ERROR_DIR_NOT_EMPTY;
        return Result::Failure(why, wxSysErrorMsgStr(why));
    } else {
        return Result::Failure(ERROR_DIRECTORY, wxSysErrorMsgStr(ERROR_DIRECTORY));
    }
    if (::GetFileAttributesW(folder.wc_str()) != INVALID_FILE_ATTRIBUTES)
        return Result::Failure(ERROR_ACCESS_DENIED, wxSysErrorMsgStr(ERROR_ACCESS_DENIED));
    return Result::Success();
}

Result RemoveFolderIfEmpty(const wxString& folder) {
    if (!RemoveEmptyFolder(folder))
        return Result::LastSystemFailure();
    return Result::Success();
}

FileFacts FactsOfFile(const wxString& path) {
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileExW(path.wc_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return FileFacts();
    ::FindClose(find);
    FileFacts facts;
    if (entry.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT))
        return facts;
    facts.size = static_cast<long long>(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
    facts.modifiedMs = MsSince1970(entry.ftLastWriteTime);
    return facts;
}

Result MakeFolder(const wxString& folder) {
    if (!::CreateDirectoryW(folder.wc_str(), nullptr))
        return Result::LastSystemFailure();
    return Result::Success();
}

} // namespace platform

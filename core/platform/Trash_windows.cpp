// The Recycle Bin through the shell's own delete with undo (SHFileOperationW, FOF_ALLOWUNDO),
// as Explorer's Delete does. Where the shell cannot recycle an item it deletes it for good
// without a word (Windows on removable and network drives; Wine for an item it cannot move
// into its trash), so whether a bin will take the item is decided first, and the shell is only
// asked when it will.
#include "core/platform/Trash.h"

#include <atomic>
#include <string>

#include <wx/intl.h>
#include <wx/log.h>

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace platform {
namespace {

Result Failure(DWORD code) {
    return Result::Failure(code, wxSysErrorMsgStr(code));
}

// `path` made absolute (the shell keeps no undo for a relative one), without a separator at its
// end. False, with the system's error in `error`, where it has no such form.
bool AbsolutePath(const wxString& path, std::wstring& full, DWORD& error) {
    const DWORD size = ::GetFullPathNameW(path.wc_str(), 0, nullptr, nullptr);
    if (size == 0) {
        error = ::GetLastError();
        return false;
    }
    full.assign(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.wc_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        error = length == 0 ? ::GetLastError() : ERROR_INVALID_NAME;
        return false;
    }
    full.resize(length);
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
        full.pop_back();
    return true;
}

// Windows' drives with a Recycle Bin are the fixed ones: a removable or network drive, a CD or
// a RAM disk has none.
bool VolumeHasBin(const std::wstring& full, DWORD& error) {
    wchar_t root[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(full.c_str(), root, MAX_PATH)) {
        error = ::GetLastError();
        return false;
    }
    error = 0;
    return ::GetDriveTypeW(root) == DRIVE_FIXED;
}

bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

std::wstring Environment(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return std::wstring();
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

// Where Wine's shell moves what it recycles: the freedesktop trash of the Unix user
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash of the Unix home, WINEHOMEDIR), in the
// form Wine's own calls take. Empty where Wine would find none.
std::wstring WineTrashFiles() {
    std::wstring trash;
    const std::wstring dataHome = Environment(L"XDG_DATA_HOME");
    if (!dataHome.empty() && dataHome[0] == L'/') {
        trash = L"\\\\?\\unix" + dataHome + L"/Trash";
    } else {
        const std::wstring home = Environment(L"WINEHOMEDIR"); // \??\Z:\home\player
        if (home.size() < 4)
            return std::wstring();
        trash = L"\\\\?\\" + home.substr(4) + L"\\.local\\share\\Trash";
    }
    for (wchar_t& c : trash) {
        if (c == L'/')
            c = L'\\';
    }
    // Made as Wine makes them before its first move there.
    ::CreateDirectoryW(trash.c_str(), nullptr);
    ::CreateDirectoryW((trash + L"\\info").c_str(), nullptr);
    const std::wstring files = trash + L"\\files";
    ::CreateDirectoryW(files.c_str(), nullptr);
    const DWORD attributes = ::GetFileAttributesW(files.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::wstring();
    return files;
}

// Wine recycles by moving the item into its trash, and deletes it for good when the move fails:
// a folder on another Unix file system than the trash's cannot be moved there, whatever kind of
// drive Windows is told it is. So an empty folder of our own is moved from beside the item into
// the trash and removed from there: where that works, the item's move works too (a file on
// another file system, which Wine would copy there, counts as having no trash too). A failure
// to make that folder (no right to change the item's folder) is told; any other is "no trash".
bool WineCanRecycle(const std::wstring& full, DWORD& error) {
    error = 0;
    const std::wstring files = WineTrashFiles();
    if (files.empty())
        return false;
    static std::atomic<unsigned> counter{0};
    const std::wstring name = L".brimvale-trash-probe-" + std::to_wstring(::GetCurrentProcessId()) +
                              L"-" + std::to_wstring(::GetCurrentThreadId()) + L"-" +
                              std::to_wstring(++counter);
    const std::wstring beside = full.substr(0, full.find_last_of(L'\\') + 1) + name;
    if (!::CreateDirectoryW(beside.c_str(), nullptr)) {
        error = ::GetLastError();
        return false;
    }
    const std::wstring inTrash = files + L"\\" + name;
    if (!::MoveFileExW(beside.c_str(), inTrash.c_str(), 0)) {
        ::RemoveDirectoryW(beside.c_str());
        return false;
    }
    ::RemoveDirectoryW(inTrash.c_str());
    return true;
}

// The shell's return codes are partly its own (the DE_ codes of old), partly the system's.
wxString ShellWords(int code) {
    const bool own =
        (code >= 0x71 && code <= 0x88) || code == 0xB7 || code == 0x402 || code >= 0x10000;
    if (!own)
        return wxSysErrorMsgStr(static_cast<unsigned long>(code));
    return wxString::Format(_("The shell could not move it to the Recycle Bin (code 0x%X)."),
                            static_cast<unsigned>(code));
}

// The shell's calls run in a single-threaded apartment of the calling thread, made for the call
// where the thread has none yet.
class Apartment {
public:
    Apartment()
        : joined_(SUCCEEDED(
              ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~Apartment() {
        if (joined_)
            ::CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

private:
    bool joined_;
};

} // namespace

TrashResult MoveToTrash(const wxString& path) {
    TrashResult outcome;
    // The shell would take these as patterns and delete every name they match.
    if (path.empty() || path.find_first_of(L"*?") != wxString::npos) {
        outcome.result = Failure(ERROR_INVALID_NAME);
        return outcome;
    }
    std::wstring full;
    DWORD error = 0;
    if (!AbsolutePath(path, full, error)) {
        outcome.result = Failure(error);
        return outcome;
    }
    // A missing item, told in the system's words rather than the shell's.
    if (::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        outcome.result = Result::LastSystemFailure();
        return outcome;
    }
    const bool hasBin = VolumeHasBin(full, error) && (!UnderWine() || WineCanRecycle(full, error));
    if (error != 0) {
        outcome.result = Failure(error);
        return outcome;
    }
    if (!hasBin) {
        outcome.noTrash = true;
        outcome.result = Result::Failure(_("This drive has no Recycle Bin."));
        return outcome;
    }

    Apartment apartment;
    std::wstring from = full;
    from.push_back(L'\0'); // the list of names ends with an empty one
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    const int code = ::SHFileOperationW(&operation);
    if (code != 0) {
        outcome.result = Result::Failure(static_cast<unsigned long>(code), ShellWords(code));
        return outcome;
    }
    if (operation.fAnyOperationsAborted) {
        outcome.result = Failure(ERROR_CANCELLED);
        return outcome;
    }
    if (::GetFileAttributesW(full.c_str()) != INVALID_FILE_ATTRIBUTES) {
        outcome.result = Result::Failure(_("The shell reported the move to the Recycle Bin, but "
                                           "the item is still in its place."));
        return outcome;
    }
    return outcome;
}

} // namespace platform

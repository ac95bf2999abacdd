// A stand-in for the game in the Windows tests: a real Windows program with no window and no
// console, told what to do by its arguments.
//
//   (none)                 play: start a child, then write GTASAsf1.b into the user-files folder
//                          in pieces while holding it open, then keep running
//   exit <code>            end at once with that exit code
//   hold <path> <ms>       open <path> for writing, write a save into it in pieces over <ms>,
//                          holding it open meanwhile, then close it and end; <path>.open
//                          appears once it is open
//   child <pidfile>        start a child that waits for ever, write its process id into
//                          <pidfile>, then wait for ever
//   family <child> <grandchild>
//                          start a child that starts a grandchild at once, write the child's
//                          process id into <child> (the child writes the grandchild's into
//                          <grandchild>), then end at once
//   later <path> <ms>      wait <ms>, then write a save into <path> in pieces and end
//   hand-on <code>         start a child that writes GTASAsf2.b into the user-files folder 6 s
//                          later (longer than the last pass waits for a save held open) and
//                          outlives this process, write GTASAsf1.b in pieces, then end with that
//                          exit code
//   stubborn               refuse every polite request to end and wait for ever
//   wait                   wait for ever
//   squat <name> <ready>   make a mutex <name> as another user's would be to this one (no one
//                          may open it), write <ready>, then wait for ever
//
// Files it writes for the test to read: child.pid beside itself when playing.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Arguments() {
    int count = 0;
    wchar_t** values = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> arguments(values, values + count);
    ::LocalFree(values);
    return arguments;
}

std::wstring OwnPath() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    return std::wstring(path, length);
}

std::wstring FolderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/"));
}

bool WriteWhole(const std::wstring& path, const std::string& text) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    ::CloseHandle(file);
    return ok;
}

// A whole save of the game's format: 202,752 bytes beginning with the first block's marker
// "BLOCK", the name from byte 9 on, the last four bytes the sum of all the bytes before.
std::string Save(const std::string& name) {
    std::string bytes(202752, '\0');
    uint32_t state = 12345;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    bytes.replace(0, 5, "BLOCK");
    for (size_t i = 0; i <= name.size(); ++i)
        bytes[9 + i] = i < name.size() ? name[i] : '\0';
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 < bytes.size(); ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + i] = static_cast<char>(sum >> (8 * i));
    return bytes;
}

// Write a save into `path` in `pieces` parts over `ms`, holding the file open for writing (others
// may only read it meanwhile), as the game does.
bool WriteSaveInPieces(const std::wstring& path, int pieces, int ms, bool tellOpen) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (tellOpen)
        WriteWhole(path + L".open", "open\n");
    const std::string bytes = Save("FAKE GAME SAVE");
    const size_t piece = bytes.size() / pieces + 1;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const DWORD size = static_cast<DWORD>(std::min(piece, bytes.size() - at));
        DWORD written = 0;
        ::WriteFile(file, bytes.data() + at, size, &written, nullptr);
        ::Sleep(static_cast<DWORD>(ms / pieces));
    }
    ::CloseHandle(file);
    return true;
}

// Start this program again with `argument`; its process id, or 0.
DWORD StartChild(const std::wstring& argument) {
    std::wstring command = L"\"" + OwnPath() + L"\" " + argument;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return 0;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return process.dwProcessId;
}

BOOL WINAPI IgnoreControl(DWORD) {
    return TRUE;
}

std::wstring UserFiles() {
    wchar_t profile[MAX_PATH * 4];
    const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH * 4);
    return std::wstring(profile, length) + L"\\Documents\\GTA San Andreas User Files";
}

int Play() {
    const DWORD child = StartChild(L"wait");
    WriteWhole(FolderOf(OwnPath()) + L"\\child.pid", std::to_string(child) + "\n");
    WriteSaveInPieces(UserFiles() + L"\\GTASAsf1.b", 4, 400, false);
    ::Sleep(INFINITE);
    return 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::vector<std::wstring> arguments = Arguments();
    const std::wstring mode = arguments.size() > 1 ? arguments[1] : L"";
    if (mode.empty())
        return Play();
    if (mode == L"exit" && arguments.size() > 2)
        return std::wcstol(arguments[2].c_str(), nullptr, 10);
    if (mode == L"hold" && arguments.size() > 3)
        return WriteSaveInPieces(arguments[2], 8, std::wcstol(arguments[3].c_str(), nullptr, 10),
                                 true)
                   ? 0
                   : 1;
    if (mode == L"child" && arguments.size() > 2) {
        const DWORD child = StartChild(L"wait");
        WriteWhole(arguments[2], std::to_string(child) + "\n");
        ::Sleep(INFINITE);
    }
    if (mode == L"family" && arguments.size() > 3) {
        const DWORD child = StartChild(L"child \"" + arguments[3] + L"\"");
        WriteWhole(arguments[2], std::to_string(child) + "\n");
        return 0;
    }
    if (mode == L"later" && arguments.size() > 3) {
        ::Sleep(static_cast<DWORD>(std::wcstol(arguments[3].c_str(), nullptr, 10)));
        return WriteSaveInPieces(arguments[2], 4, 200, false) ? 0 : 1;
    }
    if (mode == L"hand-on" && arguments.size() > 2) {
        StartChild(L"later \"" + UserFiles() + L"\\GTASAsf2.b\" 6000");
        WriteSaveInPieces(UserFiles() + L"\\GTASAsf1.b", 4, 400, false);
        return std::wcstol(arguments[2].c_str(), nullptr, 10);
    }
    if (mode == L"stubborn") {
        ::SetConsoleCtrlHandler(IgnoreControl, TRUE);
        ::Sleep(INFINITE);
    }
    if (mode == L"squat" && arguments.size() > 3) {
        SECURITY_DESCRIPTOR descriptor;
        ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        ACL empty;
        ::InitializeAcl(&empty, sizeof empty, ACL_REVISION);
        ::SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
        if (!::CreateMutexW(&attributes, FALSE, arguments[2].c_str()) ||
            ::GetLastError() == ERROR_ALREADY_EXISTS || !WriteWhole(arguments[3], "ready\n"))
            return 1;
        ::Sleep(INFINITE);
    }
    if (mode == L"wait")
        ::Sleep(INFINITE);
    return 2;
}

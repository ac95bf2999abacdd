// `brimvale.exe --wrap`, run by a stand-in launcher as Steam for Windows runs a launch option:
// the program's own path, then the game's command, with a PATH that names nothing. The stand-in
// game hands on to a child that writes a save after the game's own process has ended.
#include "core/platform/Notifications.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

using testing_files::Exists;
using testing_files::TempDir;

namespace {

// A path the build gives as the host's, as this system names it.
wxString HereAs(wxString path) {
    if (path.StartsWith("/")) {
        path.Replace("/", "\\");
        path = "Z:" + path;
    }
    return path;
}

// The stand-in launcher: starts `command` with this program's environment but for `changes`
// (NAME=VALUE each, an empty value removing nothing but the value), waits for it and gives its
// exit code; -2 when it did not run or did not end within the limit.
long Launch(const std::wstring& command, const std::vector<std::wstring>& changes) {
    std::wstring environment;
    {
        wchar_t* block = ::GetEnvironmentStringsW();
        for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
            const std::wstring text(entry);
            bool changed = false;
            for (const std::wstring& change : changes)
                changed =
                    changed || _wcsnicmp(text.c_str(), change.c_str(), change.find(L'=') + 1) == 0;
            if (!changed)
                environment += text + L'\0';
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const std::wstring& change : changes)
        environment += change + L'\0';
    environment += L'\0';
    std::wstring line = command;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                          &environment[0], nullptr, &startup, &process))
        return -2;
    ::CloseHandle(process.hThread);
    DWORD code = 0;
    const bool ended = ::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0 &&
                       ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    return ended ? static_cast<long>(code) : -2;
}

// How many backups of `slot` are in `userFolder`'s Backups.
int CopiesOf(const wxString& userFolder, int slot) {
    int copies = 0;
    for (const std::string& stamp : testing_files::Entries(userFolder + "\\Backups"))
        copies +=
            Exists(userFolder + "\\Backups\\" + stamp + "\\GTASAsf" + std::to_string(slot) + ".b");
    return copies;
}

} // namespace

TEST(WindowsWrap, BacksUpEverySaveOfTheWholeGameAndEndsWithItsExitCode) {
    TempDir profile;
    const wxString userFolder = profile / "Documents\\GTA San Andreas User Files";
    testing_files::MakeDirs(userFolder);
    const std::wstring command =
        (L"\"" + HereAs(BRIMVALE_EXE) + L"\" --wrap -- \"" + HereAs(FAKE_GAME) + L"\" hand-on 5")
            .ToStdWstring();
    const long code = Launch(command, {L"PATH=", L"USERPROFILE=" + profile.path().ToStdWstring(),
                                       L"SteamAppId=12120", L"SteamGameId=12120"});
    EXPECT_EQ(code, 5);
    // The first save while the game ran or in the last pass; the second, written by the child
    // after the game's own process had ended, in the last pass.
    EXPECT_EQ(CopiesOf(userFolder, 1), 1);
    EXPECT_EQ(CopiesOf(userFolder, 2), 1);
}

// What a wrap tells with no window of its own comes as a balloon from the notification area,
// whose icon goes again at the end.
TEST(WindowsWrap, NotificationsComeFromAnIconInTheNotificationArea) {
    const platform::Result shown = platform::ShowNotification("Brimvale", "A notice");
    EXPECT_TRUE(shown) << shown.Words();
    const platform::Result again = platform::ShowNotification("Brimvale", "Another notice");
    EXPECT_TRUE(again) << again.Words();
    platform::ClearNotifications();
}

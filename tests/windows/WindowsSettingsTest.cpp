// The settings in the registry: the user's key written and read back with the kinds the program
// keeps, the machine's key read where the user's lacks an entry, and the key removed by
// --uninstall. Each test starts and ends without the user's key.
#include "core/platform/InstanceLock.h"
#include "core/platform/SettingsPlace.h"
#include "core/settings/FirstRun.h"
#include "core/settings/SettingsStore.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/msw/registry.h>

#include <memory>

#include <windows.h>

#include <sddl.h>

using testing_files::MakeDirs;
using testing_files::TempDir;

namespace {

// The tests look into the registry directly, so both paths must stay equal to those the program
// uses. The vendor part differs: the machine's key has "Software" added to the name.
const wxString UserKey = "Software\\Quenlyn's Lab\\Brimvale";
const wxString MachineKey = "Software\\Quenlyn's Lab Software\\Brimvale";

class WindowsSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::RemoveSettingsStore()); }
    void TearDown() override {
        EXPECT_TRUE(platform::RemoveSettingsStore());
        wxRegKey(wxRegKey::HKLM, MachineKey).DeleteSelf();
    }
};

// Runs brimvale.exe with `argument` and returns its exit code; -2 when it did not run.
long RunBrimvale(const wxString& argument) {
    wxString exe = BRIMVALE_EXE;
    if (exe.StartsWith("/")) {
        exe.Replace("/", "\\");
        exe = "Z:" + exe;
    }
    // The quotes keep a path with spaces together as one argument. The command is a writable
    // string because CreateProcessW may change the buffer it is given.
    std::wstring command = (L"\"" + exe + L"\" " + argument).ToStdWstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // With no program name passed, Windows takes the program from the first quoted part of the
    // command line.
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return -2;
    ::CloseHandle(process.hThread);
    DWORD code = 0;
    // Waits up to 60000 ms, one minute. The exit code is read only once the process has ended,
    // since a running one would give a placeholder value.
    const bool ended = ::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0 &&
                       ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    // The cast through int keeps negative codes: 4294967295 comes back as -1.
    return ended ? static_cast<long>(static_cast<int>(code)) : -2;
}

} // namespace

TEST_F(WindowsSettingsTest, EntriesGoToTheUsersKeyWithTheirKindsAndComeBack) {
    settings::Values values;
    values.deleteCleoSaves = true;
    values.autoBackupSaves = false;
    values.stayOnTop = true;
    values.autoBackupDelay = 600000;
    values.processPriority = 0;
    values.installFolder = "C:\\Games\\GTA San Andreas";
    // wxConfigBase by default replaces such a name with the variable's value on reading, which
    // would change the path.
    values.userFolder = "C:\\Users\\%USERNAME%\\Documents\\GTA San Andreas User Files";
    {
        // The inner block closes this store before the registry is read directly and before a
        // second store is opened.
        std::unique_ptr<wxConfigBase> store(platform::OpenSettingsStore());
        settings::EnsureEntries(*store);
        ASSERT_TRUE(settings::SaveEntries(*store, values));
    }
    wxRegKey key(wxRegKey::HKCU, UserKey);
    ASSERT_TRUE(key.Exists());
    for (const char* number : {"FirstRun", "DeleteCLEOSaves", "AutoBackupSaves", "StayOnTop",
                               "AutoBackupDelay", "ProcessPriority"}) {
        SCOPED_TRACE(number);
        // The yes/no entries are kept as numbers too, so all six must have the DWORD kind.
        EXPECT_EQ(wxRegKey::Type_Dword, key.GetValueType(number));
    }
    EXPECT_EQ(wxRegKey::Type_String, key.GetValueType("GTAInstallFolder"));
    long delay = 0;
    // Read past the store, so that an error made alike in writing and reading cannot hide itself.
    ASSERT_TRUE(key.QueryValue("AutoBackupDelay", &delay));
    EXPECT_EQ(600000, delay);

    std::unique_ptr<wxConfigBase> store(platform::OpenSettingsStore());
    const settings::Values read = settings::LoadEntries(*store);
    EXPECT_FALSE(read.firstRun);
    EXPECT_TRUE(read.deleteCleoSaves);
    EXPECT_FALSE(read.autoBackupSaves);
    EXPECT_TRUE(read.stayOnTop);
    EXPECT_EQ(600000, read.autoBackupDelay);
    // 0 is a real priority and must not be mistaken for a missing entry.
    EXPECT_EQ(0, read.processPriority);
    EXPECT_EQ(values.installFolder, read.installFolder);
    // A folder whose name looks like a variable comes back as it was written.
    EXPECT_EQ(values.userFolder, read.userFolder);
}

TEST_F(WindowsSettingsTest, MachineKeyFillsWhatTheUsersKeyLacks) {
    wxRegKey machine(wxRegKey::HKLM, MachineKey);
    // On Windows, creating a key under HKLM normally needs administrator rights, so this test
    // depends on the account it runs under.
    ASSERT_TRUE(machine.Create());
    ASSERT_TRUE(machine.SetValue("ProcessPriority", 33));
    ASSERT_TRUE(machine.SetValue("AutoBackupDelay", 1234));
    {
        std::unique_ptr<wxConfigBase> store(platform::OpenSettingsStore());
        // Only this entry is written, so the user's key has the delay but lacks ProcessPriority.
        store->Write("AutoBackupDelay", 200L);
        ASSERT_TRUE(store->Flush());
    }
    std::unique_ptr<wxConfigBase> store(platform::OpenSettingsStore());
    const settings::Values read = settings::LoadEntries(*store);
    // 33 comes from the machine's key because the user has no such entry, while the delay is the
    // user's 200 and not the machine's 1234.
    EXPECT_EQ(33, read.processPriority);
    EXPECT_EQ(200, read.autoBackupDelay);
    // Writes go to the user's key alone.
    long machineDelay = 0;
    ASSERT_TRUE(machine.QueryValue("AutoBackupDelay", &machineDelay));
    EXPECT_EQ(1234, machineDelay);
}

TEST_F(WindowsSettingsTest, UninstallRemovesTheUsersKeyAndAMissingKeyCountsAsRemoved) {
    {
        std::unique_ptr<wxConfigBase> store(platform::OpenSettingsStore());
        settings::EnsureEntries(*store);
    }
    ASSERT_TRUE(wxRegKey(wxRegKey::HKCU, UserKey).Exists());
    // Runs the real program as a separate process, so its handling of the argument is tested along
    // with the removal.
    EXPECT_EQ(0, RunBrimvale("--uninstall"));
    EXPECT_FALSE(wxRegKey(wxRegKey::HKCU, UserKey).Exists());
    // The vendor's key stays.
    EXPECT_TRUE(wxRegKey(wxRegKey::HKCU, "Software\\Quenlyn's Lab").Exists());
    EXPECT_EQ(0, RunBrimvale("--uninstall"));
    // SetUp asserts on this same call, so every test here relies on a missing key counting as
    // success.
    EXPECT_TRUE(platform::RemoveSettingsStore());
}

TEST(WindowsFirstRun, GreetingNamesTheRegistryAndTheUserFilesAreFoundInDocuments) {
    EXPECT_EQ(wxString("The program settings are saved in the Windows registry,\n"
                       "they are saved when the program is closed.\n"
                       "To delete the configuration just open the program with\n"
                       "the \"--uninstall\" argument (without quotes...) "),
              settings::FirstStepsMessage());
    TempDir profile;
    EXPECT_EQ("", settings::FirstUserFilesCandidate(profile.path()));
    // Made with forward slashes, but the found path must come back with backslashes.
    MakeDirs(profile / "Documents/GTA San Andreas User Files");
    EXPECT_EQ(profile.path() + "\\Documents\\GTA San Andreas User Files",
              settings::FirstUserFilesCandidate(profile.path()));
}

// The program's data folder (where the lock's file lies) in `folder` while it lives.
class LocalAppDataAt {
public:
    explicit LocalAppDataAt(const wxString& folder) { guard_.Set(folder); }

private:
    testing_files::EnvGuard guard_{"LOCALAPPDATA"};
};

// A mutex of `name` that another user made first (anyone in the session may make one of a free
// name): with the security that user's processes give their objects, which this user may not
// open, or let in by anyone, owned by that user. (Wine lets a process name any owner; Windows
// only one its token holds.)
class MutexMadeByAnotherUser {
public:
    MutexMadeByAnotherUser(const wxString& name, bool anyoneMayOpen) {
        SECURITY_DESCRIPTOR descriptor;
        ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        ACL empty;
        ::InitializeAcl(&empty, sizeof empty, ACL_REVISION);
        // No list: anyone is let in; an empty one: no one is.
        ::SetSecurityDescriptorDacl(&descriptor, TRUE, anyoneMayOpen ? nullptr : &empty, FALSE);
        if (::ConvertStringSidToSidW(L"S-1-5-21-1-2-3-1001", &owner_))
            ::SetSecurityDescriptorOwner(&descriptor, owner_, FALSE);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
        mutex_ = ::CreateMutexW(&attributes, FALSE, name.wc_str());
    }
    ~MutexMadeByAnotherUser() {
        if (mutex_)
            ::CloseHandle(mutex_);
        ::LocalFree(owner_);
    }
    bool made() const { return mutex_ != nullptr; }

private:
    PSID owner_ = nullptr;
    HANDLE mutex_ = nullptr;
};

TEST(WindowsInstanceLock, OneHolderPerNameUntilItLetsGo) {
    TempDir data;
    const LocalAppDataAt at(data.path());
    const wxString name =
        wxString::Format("BrimvaleInstanceTest%lu_Guard", ::GetCurrentProcessId());
    auto first = std::make_unique<platform::InstanceLock>(name);
    EXPECT_FALSE(first->IsAnotherRunning());
    EXPECT_TRUE(first->Taken()) << first->Taken().Words();
    EXPECT_TRUE(platform::InstanceLock(name).IsAnotherRunning());
    EXPECT_FALSE(platform::InstanceLock(name + "Other").IsAnotherRunning());
    first.reset();
    EXPECT_FALSE(platform::InstanceLock(name).IsAnotherRunning());
}

TEST(WindowsInstanceLock, AMutexAnotherUserMadeLocksNobodyOut) {
    // The lock rests on its file, which only this user may make: a second instance of this user
    // is still refused. Where the file cannot be had either, the mutex carries the lock for
    // this user's own instances, and with it taken first nothing tells: the start says why.
    const wxString name =
        wxString::Format("BrimvaleInstanceSquatted%lu_Guard", ::GetCurrentProcessId());
    for (const bool anyoneMayOpen : {false, true}) {
        SCOPED_TRACE(anyoneMayOpen ? "a mutex anyone may open" : "a mutex this user may not open");
        {
            TempDir data;
            const LocalAppDataAt at(data.path());
            const MutexMadeByAnotherUser squatter(name, anyoneMayOpen);
            ASSERT_TRUE(squatter.made());
            const platform::InstanceLock first(name);
            EXPECT_FALSE(first.IsAnotherRunning());
            EXPECT_TRUE(first.Taken()) << first.Taken().Words();
            EXPECT_TRUE(platform::InstanceLock(name).IsAnotherRunning());
        }
        // A file where the program's data folder belongs: no lock file can be made in it.
        TempDir root;
        testing_files::WriteFile(root / "data", "not a folder");
        const LocalAppDataAt at(root / "data");
        {
            const platform::InstanceLock first(name);
            EXPECT_FALSE(first.IsAnotherRunning());
            EXPECT_TRUE(first.Taken()) << first.Taken().Words();
            EXPECT_TRUE(platform::InstanceLock(name).IsAnotherRunning());
        }
        const MutexMadeByAnotherUser squatter(name, anyoneMayOpen);
        ASSERT_TRUE(squatter.made());
        const platform::InstanceLock lock(name);
        EXPECT_FALSE(lock.IsAnotherRunning());
        ASSERT_FALSE(lock.Taken());
        EXPECT_NE(wxNOT_FOUND, lock.Taken().Words().Find(root / "data")) << lock.Taken().Words();
    }
}

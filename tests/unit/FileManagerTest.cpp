// Opening a folder in the desktop's file manager: the program the desktop names for folders is
// started with it, and what keeps a folder from being opened is told in the system's words. The
// file manager is a stand-in named in this test program's own desktop folders
// (testing_processes::RunDataFolder, RunConfigFolder), never the user's.
#include "core/platform/FileManager.h"
#include "tests/PumpEvents.h"
#include "tests/TestFiles.h"
#include "tests/TestProcesses.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::ReadFile;
using testing_files::TempDir;
using testing_files::WriteFile;
using testing_files::WriteScript;

namespace {

const char* const StandInId = "brimvale-test-files.desktop";

// Waits (GIO notices changes to its folders on a thread of its own) until `done`.
bool WaitFor(const std::function<bool()>& done) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(testing_events::WaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The stand-in file manager: a desktop entry for folders whose program `program` is, made the
// default for folders in the run's own list of default applications.
void RegisterStandIn(const wxString& program) {
    const wxString applications = testing_processes::RunDataFolder() + "/applications";
    MakeDirs(applications);
    WriteFile(applications + "/" + StandInId,
              "[Desktop Entry]\nType=Application\nName=Stand-in file manager\nExec=" +
                  std::string(program.fn_str()) + " %U\nMimeType=inode/directory;\n");
    MakeDirs(testing_processes::RunConfigFolder());
    WriteFile(testing_processes::RunConfigFolder() + "/mimeapps.list",
              std::string("[Default Applications]\ninode/directory=") + StandInId + "\n");
}

} // namespace

TEST(FileManager, TheDesktopsProgramForFoldersOpensItAndAFailureSaysWhy) {
    TempDir dir;
    const wxString folder = dir / "2021-2-27_09-05-07";
    MakeDirs(folder);
    // What this machine itself opens folders with, before the test names its own.
    const std::string machines = testing_processes::DesktopFolderOpener();

    // No program opens folders: GIO says so. (Where the machine has one, it would be started.)
    if (machines.empty()) {
        const platform::Result none = platform::ShowFolder(folder);
        EXPECT_FALSE(none);
        EXPECT_EQ("No application is registered as handling this file", none.Words());
    } else {
        std::printf("(not asked with no file manager: this machine opens folders with %s)\n",
                    machines.c_str());
    }

    // The stand-in, which writes what it was given where the test reads it, then ends.
    const wxString called = dir / "called.txt";
    const wxString program = dir / "file-manager";
    WriteScript(program, "#!/bin/sh\necho \"$*\" > \"" + std::string(called.fn_str()) +
                             ".part\" && mv \"" + std::string(called.fn_str()) + ".part\" \"" +
                             std::string(called.fn_str()) + "\"\n");
    RegisterStandIn(program);
    ASSERT_TRUE(WaitFor([] { return testing_processes::DesktopFolderOpener() == StandInId; }))
        << "GIO takes " << testing_processes::DesktopFolderOpener() << " for folders";
    const platform::Result opened = platform::ShowFolder(folder);
    EXPECT_TRUE(opened) << opened.Words();
    ASSERT_TRUE(WaitFor([&] { return Exists(called); })) << "the file manager was not started";
    EXPECT_EQ(std::string(folder.fn_str()) + "\n", ReadFile(called));

    // A folder that is not there (a backup removed meanwhile): the system's reason.
    const platform::Result gone = platform::ShowFolder(dir / "gone");
    EXPECT_FALSE(gone);
    EXPECT_NE(wxNOT_FOUND, gone.Words().Find(wxSysErrorMsgStr(ENOENT))) << gone.Words();
    EXPECT_NE(wxNOT_FOUND, gone.Words().Find(dir / "gone")) << gone.Words();

    // The stand-in's program uninstalled, its entry left behind: no program opens folders.
    ASSERT_TRUE(wxRemoveFile(program));
    RegisterStandIn(program); // written again, as a package manager leaves it
    if (machines.empty()) {
        ASSERT_TRUE(WaitFor([] { return testing_processes::DesktopFolderOpener().empty(); }));
        const platform::Result broken = platform::ShowFolder(folder);
        EXPECT_FALSE(broken);
        EXPECT_EQ("No application is registered as handling this file", broken.Words());
    }
    wxRemoveFile(testing_processes::RunConfigFolder() + "/mimeapps.list");
    wxRemoveFile(testing_processes::RunDataFolder() + "/applications/" + StandInId);
}

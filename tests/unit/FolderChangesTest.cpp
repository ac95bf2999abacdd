// The looks at real folders for what changed in them, and a catalogue that looks while it is
// busy. A system may tell of a change a moment after it was made (Wine's server hears of it from
// the kernel), so a look that should see one looks again until it does, within a generous limit.
#include "core/platform/FolderChanges.h"
#include "core/platform/Folders.h"
#include "core/saves/SaveSlots.h"
#include "tests/TestCatalogue.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::TempDir;
using testing_files::WriteFile;

namespace {

using Steady = std::chrono::steady_clock;

// Looks at `folder` until a look says it may have changed (true), or until a look finds it
// quiet (`changed` false); false when that did not come within the limit.
bool LookUntil(platform::FolderChanges& changes, const wxString& folder, bool changed = true) {
    const auto end = Steady::now() + std::chrono::seconds(30);
    while (changes.MaybeChanged(folder) != changed) {
        if (Steady::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A folder with a file in it, watched from its first look on and quiet since.
struct Watched {
    TempDir dir;
    wxString folder = dir / "Backups";
    platform::FolderChanges changes;

    Watched() {
        MakeDirs(folder);
        WriteFile(folder + "/GTASAsf1.b", "one");
        EXPECT_TRUE(changes.MaybeChanged(folder)); // the first look
        EXPECT_FALSE(changes.MaybeChanged(folder));
    }
    bool Seen() { return LookUntil(changes, folder); }
    bool Quiet() { return changes.MaybeChanged(folder) == false; }
};

} // namespace

TEST(FolderChanges, EveryKindOfChangeIsSeenAndQuietFoldersCostNothing) {
    Watched watched;
    const wxString& folder = watched.folder;
    const wxString file = folder + "/GTASAsf1.b";
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a new file", [&] { WriteFile(folder + "/GTASAsf2.b", "two"); }},
        {"a file rewritten", [&] { WriteFile(file, "eno"); }},
        {"its times changed", [&] { ASSERT_TRUE(testing_files::SetModificationTime(file, 1000)); }},
        {"its permissions changed",
         [&] {
             ASSERT_EQ(0, wxChmod(file, 0444));
             ASSERT_EQ(0, wxChmod(file, 0644));
         }},
        {"a file renamed",
         [&] { ASSERT_TRUE(wxRenameFile(folder + "/GTASAsf2.b", folder + "/2")); }},
        {"a file deleted", [&] { ASSERT_TRUE(wxRemoveFile(folder + "/2")); }},
        {"a folder made",
         [&] { ASSERT_TRUE(platform::MakeFolder(folder + "/2021-1-1_00-00-00")); }},
        {"a folder renamed",
         [&] {
             ASSERT_TRUE(
                 wxRenameFile(folder + "/2021-1-1_00-00-00", folder + "/2021-1-2_00-00-00"));
         }},
        {"a folder removed",
         [&] { ASSERT_TRUE(platform::RemoveFolderTree(folder + "/2021-1-2_00-00-00")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        c.second();
        EXPECT_TRUE(watched.Seen());
        EXPECT_TRUE(watched.Quiet());
    }

    // Another folder is a first look again, and so is the first one after it.
    MakeDirs(watched.dir / "other");
    EXPECT_TRUE(watched.changes.MaybeChanged(watched.dir / "other"));
    EXPECT_TRUE(watched.changes.MaybeChanged(folder));
    EXPECT_TRUE(watched.Quiet());
}

TEST(FolderChanges, WhatChangesBetweenTwoLooksIsSeenByTheSecond) {
    Watched watched;
    // Right after a look that saw a change, before the caller has read the folder.
    ASSERT_TRUE(platform::MakeFolder(watched.folder + "/first"));
    EXPECT_TRUE(watched.Seen());
    ASSERT_TRUE(platform::MakeFolder(watched.folder + "/second"));
    EXPECT_TRUE(watched.Seen());
    EXPECT_TRUE(watched.Quiet());

    // Many changes while nobody looks (the catalogue at work): the looks that follow may take a
    // while to settle, and the folder is still watched afterwards.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(platform::MakeFolder(watched.folder + wxString::Format("/%d", i)));
    EXPECT_TRUE(watched.Seen());
    EXPECT_TRUE(LookUntil(watched.changes, watched.folder, false));
    WriteFile(watched.folder + "/GTASAsf2.b", "two");
    EXPECT_TRUE(watched.Seen());
    EXPECT_TRUE(watched.Quiet());
}

TEST(FolderChanges, AFolderRemovedOrMovedAwayAndMadeAgainIsWatchedInItsPlace) {
    struct Case {
        const char* name;
        std::function<void(Watched&)> takeAway;
    };
    const Case cases[] = {
        {"moved away",
         [](Watched& w) { ASSERT_TRUE(wxRenameFile(w.folder, w.dir / "in the bin")); }},
        // (While a notice of the folder is open, Windows keeps a folder removed for good until
        // the notice is closed, and the removal's own check finds it still there.)
        {"removed for good",
         [](Watched& w) {
             (void)platform::RemoveFolderTree(w.folder);
             EXPECT_TRUE(w.Seen());
             // The look let it go: it is really gone, and its name is free again.
             EXPECT_FALSE(Exists(w.folder));
         }},
        {"removed, and looked at while it is gone",
         [](Watched& w) {
             (void)platform::RemoveFolderTree(w.folder);
             EXPECT_TRUE(w.Seen());
             EXPECT_FALSE(w.Quiet());
             EXPECT_FALSE(w.Quiet());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched watched;
        c.takeAway(watched);
        ASSERT_TRUE(platform::MakeFolder(watched.folder));
        EXPECT_TRUE(watched.Seen());
        // (Linux tells of the folder gone in one look, and watches the new one from the next.)
        EXPECT_TRUE(LookUntil(watched.changes, watched.folder, false));
        WriteFile(watched.folder + "/GTASAsf2.b", "in the new folder");
        EXPECT_TRUE(watched.Seen());
        EXPECT_TRUE(watched.Quiet());
    }
}

TEST(FolderChanges, FoldersThatCannotBeWatchedAreNeverCalledQuiet) {
    TempDir dir;
    struct Case {
        const char* name;
        wxString folder;
    };
    std::vector<Case> cases = {{"a missing folder", dir / "missing"}};
#ifdef __WINDOWS__
    // A drive on another computer: its server may be set never to tell of a change.
    wxString network;
    if (wxGetEnv("BRIMVALE_TEST_NETWORK_DRIVE", &network)) {
        const wxString folder = wxString::Format("%s\\Backups %lu", network, wxGetProcessId());
        ASSERT_TRUE(platform::MakeFolder(folder));
        cases.push_back({"a folder on a network drive", folder});
    }
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FolderChanges changes;
        for (int look = 0; look < 3; ++look)
            EXPECT_TRUE(changes.MaybeChanged(c.folder));
    }
#ifdef __WINDOWS__
    if (!network.empty()) {
        EXPECT_TRUE(platform::RemoveFolderTree(cases.back().folder));
    }
#endif
}

TEST(FolderChanges, WhatChangesWhileTheCatalogueIsBusyIsInItAfterwards) {
    TempDir dir;
    const wxString user = dir.path();
    const wxString backups = saves::BackupsFolderPath(user);
    auto folder = [&](int day) { return backups + wxString::Format("/2021-1-%d_00-00-00", day); };
    for (int day = 1; day <= 4; ++day) {
        MakeDirs(folder(day));
        WriteFile(folder(day) + "/GTASAsf1.b", testing_files::CompleteSave("Checked"));
    }
    // The reading calls its pace once for each folder it lists, then once for each copy it
    // checks (a copy of a save's size, read whole): at the first check, long after the folders
    // were listed, one backup folder is removed from outside and another one put there.
    std::atomic<int> paces{0};
    std::atomic<bool> changed{false};
    testing_files::TestCatalogue catalogue(dir / "index.txt", [&] {
        if (++paces != 5)
            return;
        EXPECT_TRUE(platform::RemoveFolderTree(folder(2)));
        MakeDirs(folder(9));
        WriteFile(folder(9) + "/GTASAsf1.b", "put there by hand");
        changed = true;
    });
    catalogue->Load(user);
    const auto end = Steady::now() + std::chrono::seconds(30);
    while (!changed && Steady::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(changed);
    // Nothing the worker handed back has been run: the catalogue is still reading.
    ASSERT_TRUE(catalogue->IsBusy());
    catalogue->LookForOutsideChanges();

    // The panel's looks go on as its timer makes them; the change was told once, to the look
    // made while the catalogue was busy.
    const std::set<std::string> expected = {"2021-1-1_00-00-00", "2021-1-3_00-00-00",
                                            "2021-1-4_00-00-00", "2021-1-9_00-00-00"};
    std::set<std::string> seen;
    while (Steady::now() < end) {
        catalogue.WaitUntilIdle();
        seen.clear();
        for (const auto& backup : catalogue.Backups())
            seen.insert(backup.first);
        if (seen == expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        catalogue->LookForOutsideChanges();
    }
    EXPECT_EQ(expected, seen);
}

/*
 * Checks that a folder watcher reports a change on the next call and is quiet on the one after.
 * All steps share one FolderChanges object, and each call both answers and sets the state for the
 * next, so neither calls nor cases can be reordered. It follows one folder at a time: asking about
 * another makes the first a new look again.
 */
#include "core/platform/FolderChanges.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <utime.h>

using testing_files::TempDir;
using testing_files::WriteFile;

TEST(FolderChanges, EveryKindOfChangeIsSeenAndQuietFoldersCostNothing) {
    TempDir dir;
    const wxString folder = dir / "saves";
    testing_files::MakeDirs(folder);
    WriteFile(folder + "/GTASAsf1.b", "one");
    platform::FolderChanges changes;
    EXPECT_TRUE(changes.MaybeChanged(folder)); // first look
    EXPECT_FALSE(changes.MaybeChanged(folder));

    // The cases build on one another: GTASAsf2.b is created, renamed to .bak and then deleted
    // under that name.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"new file", [&] { WriteFile(folder + "/GTASAsf2.b", "two"); }},
        {"rewritten file", [&] { WriteFile(folder + "/GTASAsf1.b", "one again"); }},
        {"times changed",
         [&] {
             struct utimbuf times {
                 // Access and modification time, both 1000 seconds after the epoch. The contents
                 // stay the same, so only the times can give the change away.
                 1000, 1000
             };
             ::utime((folder + "/GTASAsf1.b").fn_str(), &times);
         }},
        {"renamed file",
         [&] {
             std::rename((folder + "/GTASAsf2.b").fn_str(), (folder + "/GTASAsf2.bak").fn_str());
         }},
        {"deleted file", [&] { std::remove((folder + "/GTASAsf2.bak").fn_str()); }},
    };
    for (const auto& c : cases) {
        c.second();
        EXPECT_TRUE(changes.MaybeChanged(folder)) << c.first;
        EXPECT_FALSE(changes.MaybeChanged(folder)) << c.first;
    }

    // Another folder is a first look again; so is the same folder made anew.
    testing_files::MakeDirs(dir / "other");
    EXPECT_TRUE(changes.MaybeChanged(dir / "other"));
    EXPECT_TRUE(changes.MaybeChanged(folder));
    EXPECT_FALSE(changes.MaybeChanged(folder));
    // The path stays but now names another folder. The first call below notices that the watched
    // one moved away, the second is the first look at its successor, and only the third can be
    // quiet.
    std::rename(folder.fn_str(), (dir / "moved").fn_str());
    testing_files::MakeDirs(folder);
    EXPECT_TRUE(changes.MaybeChanged(folder));
    EXPECT_TRUE(changes.MaybeChanged(folder)); // watching the new folder from now on
    EXPECT_FALSE(changes.MaybeChanged(folder));
    WriteFile(folder + "/GTASAsf3.b", "three");
    EXPECT_TRUE(changes.MaybeChanged(folder));

    // A folder that cannot be watched never claims to be quiet.
    EXPECT_TRUE(changes.MaybeChanged(dir / "missing"));
    EXPECT_TRUE(changes.MaybeChanged(dir / "missing"));
}

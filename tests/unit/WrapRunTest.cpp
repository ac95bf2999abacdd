// The wrap's run of a game without a window: what it tells the player when backups fail, through
// the seam a program without a window has (its reports), and that the game runs all the same.
#include "core/game/Wrap.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using testing_files::TempDir;
using testing_files::WriteFile;
using testing_files::WriteScript;

TEST(WrapRun, BackupsThatFailAreToldOnceAndInOneNotificationWhileTheGameRunsOn) {
    TempDir root;
    const wxString userFolder = root / "user";
    testing_files::MakeDirs(userFolder);
    // A file where the backups folder goes: no backup can be made.
    WriteFile(userFolder + "/Backups", "in the way");
    WriteScript(root / "game", "#!/bin/sh\n/bin/cp '" + std::string((root / "save").fn_str()) +
                                   "' '" + std::string(userFolder.fn_str()) +
                                   "/GTASAsf3.b'\n/bin/sleep 1\nexit 9\n");
    WriteFile(root / "save", testing_files::CompleteSave("Third", 3));

    game::WrapPlan plan;
    plan.command = {root / "game"};
    plan.userFolder = userFolder;
    plan.lookMs = 200;
    plan.indexPath = root / "index.txt";
    std::vector<std::pair<wxString, wxString>> failed, notified;
    game::WrapReports reports;
    reports.failed = [&](const wxString& what, const wxString& why) {
        failed.emplace_back(what, why);
    };
    reports.notify = [&](const wxString& title, const wxString& message) {
        notified.emplace_back(title, message);
    };
    platform::Wakeups wakeups;
    platform::ProcessProbe probe;
    platform::SystemClock clock;
    const platform::ProgramEnd end = game::RunWrapped(plan, wakeups, probe, clock, reports);

    EXPECT_EQ(end.code, 9);
    EXPECT_EQ(end.signal, 0);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].first, "Can't make the backups folder " + userFolder + "/Backups!");
    EXPECT_EQ(failed[0].second, "File exists");
    EXPECT_EQ(failed[1].first, "Can't backup the save of slot 3!");
    ASSERT_EQ(notified.size(), 1u) << "one notification for the look that failed, none after";
    EXPECT_EQ(notified[0].first, "Brimvale: a save was not backed up");
    EXPECT_EQ(notified[0].second, "Slot 3 could not be backed up: " + failed[1].second);
}

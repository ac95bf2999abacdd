// The auto-backup watcher: ticks driven by hand, and a real fake game writing saves under real
// timer ticks.
#include "tests/GuiFixture.h"

#include "core/platform/FileOps.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Folders.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"

#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/dir.h>
#include <wx/spinctrl.h>

#include <map>
#include <memory>
#include <sys/mount.h>
#include <utime.h>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::WriteFile;

class Watcher : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        testing_files::MakeDirs(Backups());
        testing_files::MakeDirs(InstallFolder());
        // No greetings when a test runs the start-up step, which finds the saves there.
        WriteSettings("FirstRun=0\nGTAUserFolder=" + std::string(UserFolder().fn_str()) + "\n");
        BrimvaleFrame::Options options;
        options.clock = clock;
        MakeFrame(std::move(options));
        PickUserFolder(UserFolder());
        PickInstallFolder(InstallFolder());
    }
    wxString Backups() const { return UserFolder() + "/Backups"; }
    wxString Slot(int n) const { return saves::SlotFilePath(UserFolder(), saves::SlotText(n)); }
    void Tick() { AutoBackupTick(); }
    // The stamps come from this clock, which moves only when a test says so.
    std::shared_ptr<testing_world::FakeClock> clock = std::make_shared<testing_world::FakeClock>();
    // Backup folder name -> {file name -> content}
    std::map<wxString, std::map<wxString, std::string>> BackupsOnDisk() const {
        std::map<wxString, std::map<wxString, std::string>> found;
        wxDir dir(Backups());
        wxString entry;
        for (bool ok = dir.GetFirst(&entry, "", wxDIR_DIRS); ok; ok = dir.GetNext(&entry)) {
            auto& files = found[entry];
            wxDir inner(Backups() + "/" + entry);
            wxString file;
            for (bool more = inner.GetFirst(&file); more; more = inner.GetNext(&file))
                files[file] = ReadFile(Backups() + "/" + entry + "/" + file);
        }
        return found;
    }
    // Give a file a modification time of its own, distinct from any other in the test.
    static void Touch(const wxString& path, long seconds) {
        struct utimbuf times {
            seconds, seconds
        };
        ::utime(path.fn_str(), &times);
    }
};

TEST_F(Watcher, UnchangedSavesAreNotBackedUp) {
    WriteFile(Slot(1), "old save 1");
    WriteFile(Slot(5), "old save 5");
    RunStartConfig();
    Tick();
    Tick();
    EXPECT_TRUE(BackupsOnDisk().empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Watcher, ChangedSaveIsCopiedOnceIntoANewStampedFolderAndListed) {
    const std::string save = testing_files::CompleteSave("Grove Street", 2);
    WriteFile(Slot(2), save);
    Tick();
    auto backups = BackupsOnDisk();
    ASSERT_EQ(1u, backups.size());
    const wxString stamp = backups.begin()->first;
    EXPECT_EQ(saves::MakeStamp(clock->Now()), stamp);
    EXPECT_EQ((std::map<wxString, std::string>{{"GTASAsf2.b", save}}), backups.begin()->second);
    EXPECT_EQ(platform::ModificationTime(Slot(2)),
              platform::ModificationTime(Backups() + "/" + stamp + "/GTASAsf2.b"));
    ASSERT_EQ(1, List().Rows());
    EXPECT_EQ("2", List().Slot(0));
    EXPECT_EQ("Grove Street", List().Name(0));
    EXPECT_EQ(stamp, List().Stamp(0));

    Tick(); // nothing new
    EXPECT_EQ(1u, BackupsOnDisk().size());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Watcher, TheCleoFileOfTheInstallFolderIsBackedUpWithItsSave) {
    const wxString cleo = saves::CleoFilePath(InstallFolder(), "2");
    testing_files::MakeDirs(saves::CleoSavesFolderPath(InstallFolder()));
    const std::string save = testing_files::CompleteSave("Grove Street", 2);
    WriteFile(Slot(2), save);
    WriteFile(cleo, "the scripts of this save");
    Touch(Slot(2), 1600000000);
    Touch(cleo, 1600000001);
    Tick();
    const auto backups = BackupsOnDisk();
    ASSERT_EQ(1u, backups.size());
    EXPECT_EQ((std::map<wxString, std::string>{{"GTASAsf2.b", save},
                                               {"cs1.sav", "the scripts of this save"}}),
              backups.begin()->second);
    EXPECT_TRUE(Errors().empty());
}

// Whatever way a save is written, each backup is a whole save or is marked in the list, and a
// save already backed up with the same bytes makes no new one.
TEST_F(Watcher, EveryWriterLeavesWholeBackupsOrPlainlyMarkedOnes) {
    struct Write {
        std::string bytes;
        long time; // the file time it is left with
        int ticks; // ticks after it, a second apart
    };
    const std::string grove = testing_files::CompleteSave("Grove Street", 1);
    const std::string ganton = testing_files::CompleteSave("Ganton", 2);
    const std::string idlewood = testing_files::CompleteSave("Idlewood", 3);
    const std::string idlewoodLater = testing_files::CompleteSave("Idlewood", 4);
    struct Case {
        const char* what;
        std::vector<Write> writes;
        std::vector<const char*> shown; // the names the list shows, oldest first
    };
    const Case cases[] = {
        {"a whole save at once", {{grove, 1000, 1}}, {"Grove Street"}},
        // The writer lets go after a first piece and comes back a while later: the piece is
        // kept once it has stayed as it is, marked, and the whole save after it.
        {"in pieces with pauses",
         {{ganton.substr(0, 23), 2000, 3}, {ganton, 2004, 1}},
         {"Ganton (unverified)", "Ganton"}},
        {"the same bytes saved again", {{idlewood, 3000, 1}, {idlewood, 3010, 1}}, {"Idlewood"}},
        // File times in two-second steps that did not move for the next save.
        {"a coarse file time",
         {{idlewood, 4000, 1}, {idlewoodLater, 4000, 1}},
         {"Idlewood", "Idlewood"}},
        {"in pieces under a coarse file time",
         {{grove, 5000, 1}, {ganton.substr(0, 23), 5000, 3}, {ganton, 5000, 1}},
         {"Grove Street", "Ganton (unverified)", "Ganton"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)platform::RemoveFolderTree(Backups());
        testing_files::MakeDirs(Backups());
        ReloadList();
        ::unlink(Slot(4).fn_str());
        Tick();
        clock->Advance(1000);
        for (const Write& write : c.writes) {
            WriteFile(Slot(4), write.bytes);
            Touch(Slot(4), write.time);
            for (int tick = 0; tick < write.ticks; ++tick) {
                clock->Advance(1000);
                Tick();
            }
        }
        std::vector<std::string> shown;
        std::vector<std::pair<wxDateTime, wxString>> rows;
        // A copy that is no whole save is marked in a column of its own.
        for (int row = 0; row < List().Rows(); ++row)
            rows.emplace_back(saves::StampTime(List().Stamp(row)),
                              List().Name(row) + (List().Marked(row) ? " (unverified)" : ""));
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& row : rows)
            shown.push_back(std::string(row.second.utf8_str()));
        EXPECT_EQ(std::vector<std::string>(c.shown.begin(), c.shown.end()), shown);
        EXPECT_EQ(c.shown.size(), BackupsOnDisk().size());
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(Watcher, TwoSavesFoundInTheSameSecondAreBothBackedUp) {
    const std::string three = testing_files::CompleteSave("three", 3);
    const std::string six = testing_files::CompleteSave("six", 6);
    WriteFile(Slot(3), three);
    WriteFile(Slot(6), six);
    // Both in the same tick: slot 6 takes the second after the one slot 3 took.
    Tick();
    EXPECT_EQ(2u, BackupsOnDisk().size());
    clock->Advance(1000);
    Tick();
    EXPECT_EQ(2u, BackupsOnDisk().size());
    EXPECT_EQ(2, List().Rows());
    std::map<wxString, std::string> copied;
    for (const auto& backup : BackupsOnDisk())
        copied.insert(backup.second.begin(), backup.second.end());
    EXPECT_EQ((std::map<wxString, std::string>{{"GTASAsf3.b", three}, {"GTASAsf6.b", six}}),
              copied);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Watcher, DeletedSlotIsSkippedAndARecreatedOneIsCopied) {
    WriteFile(Slot(4), testing_files::CompleteSave("first", 4));
    Touch(Slot(4), 1000000);
    Tick();
    ASSERT_EQ(1u, BackupsOnDisk().size());
    wxRemoveFile(Slot(4));
    Tick();
    EXPECT_EQ(1u, BackupsOnDisk().size());
    clock->Advance(1000); // a new second, so a new stamp
    WriteFile(Slot(4), testing_files::CompleteSave("second", 5));
    Touch(Slot(4), 2000000);
    Tick();
    EXPECT_EQ(2u, BackupsOnDisk().size());
}

TEST_F(Watcher, BackupsFolderRemovedMeanwhileIsMadeAgain) {
    ASSERT_TRUE(platform::RemoveFolderTree(Backups()));
    const std::string save = testing_files::CompleteSave("after the removal", 1);
    WriteFile(Slot(1), save);
    Tick();
    ASSERT_EQ(1u, BackupsOnDisk().size());
    EXPECT_EQ(save, BackupsOnDisk().begin()->second.at("GTASAsf1.b"));
    EXPECT_EQ(1, List().Rows());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Watcher, BackupsThatFailInATickAreToldInOneDesktopNotification) {
    // A file where the backups folder goes: no backup can be made.
    ASSERT_TRUE(platform::RemoveFolderTree(Backups()));
    WriteFile(Backups(), "in the way");
    WriteFile(Slot(1), testing_files::CompleteSave("one", 1));
    WriteFile(Slot(2), testing_files::CompleteSave("two", 2));
    notifications.clear();
    Tick();
    EXPECT_EQ(2u, Errors().size()) << "the window's message for each slot";
    ASSERT_EQ(1u, notifications.size()) << "one notification for the tick";
    const wxString& told = notifications[0].second;
    EXPECT_TRUE(told.Contains("Slot 1 could not be backed up")) << told;
    EXPECT_TRUE(told.Contains("Slot 2 could not be backed up")) << told;
    // The window's line says it too, where the player looks after the game.
    EXPECT_EQ("The backup of slots 1 and 2 failed.",
              Find<wxStaticText>(BrimvaleFrame::ID_STATUSLINE)->GetLabel());
    Tick(); // the same saves are not told again
    EXPECT_EQ(1u, notifications.size());
    // The way is clear again: the ticks that back up tell nothing.
    ASSERT_TRUE(wxRemoveFile(Backups()));
    Tick();
    EXPECT_EQ(2u, BackupsOnDisk().size());
    EXPECT_EQ(1u, notifications.size());
}

TEST_F(Watcher, FailedCopyIsReportedAndLeavesNoFolderBehind) {
    // The user-files folder on a tiny file system that holds the save but not a second copy.
    const wxString small = Root() / "small";
    testing_files::MakeDirs(small);
    if (::mount("tmpfs", small.fn_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        wxString path;
        ~Unmount() { ::umount(path.fn_str()); }
    } unmount{small};
    testing_files::MakeDirs(small + "/Backups");
    PickUserFolder(small);
    // No save of the game's own format (it would not fit): taken once it has stayed as it is.
    WriteFile(small + "/GTASAsf1.b", std::string(40 * 1024, 's'));
    Tick();
    Tick();
    EXPECT_TRUE(Errors().empty());
    Tick();
    EXPECT_EQ(
        std::vector<wxString>{"Can't backup the save of slot 1!\n" + wxSysErrorMsgStr(ENOSPC)},
        Errors());
    wxDir backups(small + "/Backups");
    EXPECT_FALSE(backups.HasSubDirs());
    EXPECT_FALSE(backups.HasFiles());
    EXPECT_EQ(std::string(40 * 1024, 's'), ReadFile(small + "/GTASAsf1.b"));
    Tick(); // the same save is not reported again
    EXPECT_EQ(1u, Errors().size());
}

TEST_F(Watcher, GameWritingASaveInPiecesIsBackedUpOnceCompleteAndAgainWhenRewritten) {
    // Real ticks of the real timer, with the real clock for the stamps.
    delete frame;
    MakeFrame();
    PickUserFolder(UserFolder());
    PickInstallFolder(InstallFolder());
    wxSetEnv("SAVES", UserFolder());
    // The fake game writes slot 2 in three pieces over about a second and a half, holding the
    // file open all the while, then rewrites it at once shortly after the first backup.
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe",
                               "#!/bin/sh\n"
                               "exec 3> \"$SAVES/GTASAsf2.b\"\n"
                               "printf 'HEADER12 Grove' >&3\nsleep 0.6\n"
                               "printf ' Street' >&3\nsleep 0.6\n"
                               "printf ' done' >&3\nexec 3>&-\n"
                               "sleep 0.5\n"
                               "printf 'HEADER12 Second save' > \"$SAVES/GTASAsf2.b\"\n"
                               "sleep 30\n");
    AutoBackupBox()->SetValue(true);
    BackupDelayInput()->SetValue(100);
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(frame->IsAutoBackupRunning());

    ASSERT_TRUE(PumpUntil([this] { return BackupsOnDisk().size() >= 2; }));
    // Three more looks of the watcher: what it would take more (a piece of the save), it
    // takes in them.
    for (int look = 0; look < 3; ++look)
        Tick();
    std::vector<std::string> contents;
    for (const auto& backup : BackupsOnDisk())
        contents.push_back(backup.second.at("GTASAsf2.b"));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ((std::vector<std::string>{"HEADER12 Grove Street done", "HEADER12 Second save"}),
              contents);
    EXPECT_EQ(2, List().Rows());
    EXPECT_TRUE(Errors().empty());
    wxUnsetEnv("SAVES");
}

TEST_F(Watcher, BackupThatCannotBeMadeIsReportedOnceAndTakenWhenItCanBe) {
    const std::string seven = testing_files::CompleteSave("seven", 7);
    WriteFile(Slot(7), seven);
    // No folder can be made in it.
    ASSERT_ROOT_STEP(testing_files::SetImmutable(Backups()),
                     "making a file or folder unchangeable (chattr +i)");
    Tick();
    Tick();
    EXPECT_EQ(1u, Errors().size());
    EXPECT_TRUE(BackupsOnDisk().empty());
    ASSERT_TRUE(testing_files::SetImmutable(Backups(), false));
    Tick();
    EXPECT_EQ((std::map<wxString, std::string>{{"GTASAsf7.b", seven}}),
              BackupsOnDisk().begin()->second);
    EXPECT_EQ(1u, Errors().size());
}

TEST_F(Watcher, SaveWrittenJustBeforeTheGameEndsIsBackedUp) {
    // The game saves and quits at once; no tick of the (long) delay comes in between.
    wxSetEnv("SAVES", UserFolder());
    testing_files::WriteFile(Root() / "last.sav", testing_files::CompleteSave("last words", 9));
    wxSetEnv("LAST", Root() / "last.sav");
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe",
                               "#!/bin/sh\ncat \"$LAST\" > \"$SAVES/GTASAsf5.b\"\nexit 0\n");
    AutoBackupBox()->SetValue(true);
    BackupDelayInput()->SetValue(600000);
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(PumpUntil([this] { return !frame->IsAutoBackupRunning(); }));
    ASSERT_EQ(1u, BackupsOnDisk().size());
    EXPECT_EQ(testing_files::CompleteSave("last words", 9),
              BackupsOnDisk().begin()->second.at("GTASAsf5.b"));
    EXPECT_EQ(1, List().Rows());
    EXPECT_TRUE(Errors().empty());
    wxUnsetEnv("SAVES");
    wxUnsetEnv("LAST");
}

TEST_F(Watcher, SaveThatMatchesNoBackupIsTakenWhenTheGameStarts) {
    // Saved while no game of ours ran (or by a game cut off before its backup): there at
    // start-up, but in no backup.
    const std::string unsaved = testing_files::CompleteSave("never backed up", 3);
    WriteFile(Slot(3), unsaved);
    WriteFile(Slot(4), testing_files::CompleteSave("backed up", 4));
    RunStartConfig();
    testing_files::MakeDirs(Backups() + "/2021-1-1_00-00-00");
    ASSERT_TRUE(platform::CopyFileNoReplace(Slot(4), Backups() + "/2021-1-1_00-00-00/GTASAsf4.b"));
    // A backup made by hand is found by the look for changes made from outside.
    ASSERT_TRUE(PumpUntil([this] { return List().Rows() == 1; }));
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe", "#!/bin/sh\nexec sleep 100\n");
    AutoBackupBox()->SetValue(true);
    BackupDelayInput()->SetValue(50);
    PriorityInput()->SetValue(50); // normal: no raise to be refused without root
    Click(BrimvaleFrame::ID_BUTTON2);
    ASSERT_TRUE(PumpUntil([this] { return BackupsOnDisk().size() == 2; }));
    // Two more looks of the watcher take nothing more.
    Tick();
    Tick();
    std::map<wxString, std::string> copied;
    for (const auto& backup : BackupsOnDisk())
        copied.insert(backup.second.begin(), backup.second.end());
    EXPECT_EQ(unsaved, copied.at("GTASAsf3.b"));
    EXPECT_EQ(2u, BackupsOnDisk().size());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Watcher, BackupTakenMeanwhileKeepsThePlayersChoiceForRestoreAndDelete) {
    // Three backups, the player chooses one; the game then saves another slot.
    for (int slot = 1; slot <= 3; ++slot) {
        WriteFile(Slot(slot), testing_files::CompleteSave("slot " + std::to_string(slot), slot));
        Tick();
        clock->Advance(1000);
    }
    ASSERT_EQ(3, List().Rows());
    int chosen = -1;
    for (int row = 0; row < List().Rows(); ++row) {
        if (List().Slot(row) == "3")
            chosen = row;
    }
    ASSERT_GE(chosen, 0);
    List().Choose(chosen);
    const wxString stamp = List().Stamp(chosen);
    WriteFile(Slot(6), testing_files::CompleteSave("slot 6", 6));
    Tick();
    ASSERT_EQ(4, List().Rows());
    // Delete takes the backup the player chose, not whatever row came first.
    Click(BrimvaleFrame::ID_BUTTON4);
    WaitForBackups();
    EXPECT_FALSE(Exists(Backups() + "/" + stamp));
    EXPECT_EQ(3u, BackupsOnDisk().size());
    for (const auto& backup : BackupsOnDisk())
        EXPECT_EQ(0u, backup.second.count("GTASAsf3.b")) << backup.first;
    EXPECT_TRUE(Errors().empty());
}

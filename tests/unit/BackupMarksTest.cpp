// What the player keeps and says of backups, over real folders: a save's own details in the
// catalogue and its index, pins and notes kept between runs, the cap on backups per slot, and
// the backup of a save that a restore is about to replace.
#include "core/saves/BackupMarks.h"
#include "core/platform/Folders.h"
#include "core/saves/BackupCatalogue.h"
#include "core/saves/BackupIndex.h"
#include "core/saves/SafetyBackup.h"
#include "core/saves/SaveDetails.h"
#include "core/saves/SaveSlots.h"
#include "tests/TestCatalogue.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <set>
#include <string>
#include <vector>

using testing_files::CompleteSave;
using testing_files::Entries;
using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::ReadFile;
using testing_files::SaveLayout;
using testing_files::TempDir;
using testing_files::TestCatalogue;
using testing_files::WriteFile;

namespace {

class BackupMarksTest : public ::testing::Test {
protected:
    BackupMarksTest() { MakeDirs(Backups()); }
    wxString User() const { return dir / "user"; }
    wxString Backups() const { return User() + "/Backups"; }
    wxString Index() const { return dir / "data/backups-index.txt"; }
    wxString Marks() const { return dir / "data/backup-marks.txt"; }
    void Backup(const std::string& stamp, int slot, const std::string& bytes) {
        MakeDirs(Backups() + "/" + stamp);
        WriteFile(Backups() + "/" + stamp + "/GTASAsf" + std::to_string(slot) + ".b", bytes);
    }
    static saves::BackupId IdOf(saves::BackupCatalogue& catalogue, const std::string& stamp) {
        return catalogue.Find(0, stamp);
    }
    // Pin the backup `stamp`, saying why when that could not be kept.
    static ::testing::AssertionResult Pin(saves::BackupCatalogue& catalogue,
                                          const std::string& stamp) {
        const platform::Result kept = catalogue.SetPinned(IdOf(catalogue, stamp), true);
        if (kept)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not pinned: " << kept.Words().utf8_str();
    }
    std::set<std::string> Stamps(TestCatalogue& catalogue) {
        std::set<std::string> stamps;
        for (const auto& [stamp, seen] : catalogue.Backups())
            stamps.insert(stamp);
        return stamps;
    }

    TempDir dir;
};

TEST_F(BackupMarksTest, AWholeSavesDetailsAreReadOnceAndKeptInTheIndex) {
    SaveLayout layout;
    Backup("2021-2-27_09-05-07", 1, layout.Bytes());
    SaveLayout newGame;
    newGame.made = 0;
    newGame.total = 0; // a new game: no completion to tell
    Backup("2021-2-27_09-05-08", 2, newGame.Bytes());
    std::string torn = layout.Bytes();
    torn[9000] = static_cast<char>(torn[9000] ^ 1);
    Backup("2021-2-27_09-05-09", 3, torn);
    const struct {
        const char* stamp;
        const char* text;
    } cases[] = {
        {"2021-2-27_09-05-07", "June 14, 21:37 \xC2\xB7 34.6 % complete"},
        {"2021-2-27_09-05-08", "June 14, 21:37"},
        {"2021-2-27_09-05-09", ""}, // no whole save: nothing is read from it
    };
    // The first run reads each copy; the second takes what the index learned.
    for (int run = 0; run < 2; ++run) {
        TestCatalogue catalogue(Index());
        ASSERT_TRUE(catalogue.LoadNow(User()));
        for (const auto& c : cases) {
            const saves::BackupId id = IdOf(*catalogue, c.stamp);
            ASSERT_NE(saves::NoBackup, id) << c.stamp;
            EXPECT_EQ(wxString::FromUTF8(c.text), saves::SaveFactsText(catalogue->Get(id).facts))
                << c.stamp << " run " << run;
        }
        catalogue->Shutdown();
        const saves::BackupIndex index = saves::ReadBackupIndex(Index());
        ASSERT_EQ(1u, index.size());
        const auto& record = index.begin()->second.at("2021-2-27_09-05-07");
        EXPECT_EQ(6, record.facts.month);
        EXPECT_EQ(14, record.facts.day);
        EXPECT_EQ(346, record.facts.permille);
    }
}

TEST_F(BackupMarksTest, PinsAndNotesSurviveARestartAndGoWithTheirBackup) {
    Backup("2021-2-27_09-05-07", 1, CompleteSave("A"));
    Backup("2021-2-27_09-05-08", 2, CompleteSave("B"));
    {
        TestCatalogue catalogue(Index());
        ASSERT_TRUE(catalogue.LoadNow(User()));
        EXPECT_TRUE(Pin(*catalogue, "2021-2-27_09-05-07"));
        // A note is one line.
        EXPECT_TRUE(
            catalogue->SetNote(IdOf(*catalogue, "2021-2-27_09-05-08"),
                               wxString::FromUTF8("before the\nlast mission \xE2\x80\x94 ok")));
    }
    EXPECT_FALSE(Exists(Backups() + "/backup-marks.txt")); // Backups holds only backups
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));
    const saves::BackupId pinned = IdOf(*catalogue, "2021-2-27_09-05-07");
    const saves::BackupId noted = IdOf(*catalogue, "2021-2-27_09-05-08");
    ASSERT_NE(nullptr, catalogue->MarkOf(pinned));
    EXPECT_TRUE(catalogue->MarkOf(pinned)->pinned);
    ASSERT_NE(nullptr, catalogue->MarkOf(noted));
    EXPECT_FALSE(catalogue->MarkOf(noted)->pinned);
    EXPECT_EQ("before the last mission \xE2\x80\x94 ok", catalogue->MarkOf(noted)->note);
    EXPECT_EQ(1u, catalogue->PinnedCount());

    // Deleted, its pin goes with it: a new backup under the same name is not pinned.
    ASSERT_EQ(1u, catalogue.RemoveNow({pinned}).removed);
    Backup("2021-2-27_09-05-07", 1, CompleteSave("A again"));
    TestCatalogue again(Index());
    ASSERT_TRUE(again.LoadNow(User()));
    EXPECT_EQ(nullptr, again->MarkOf(IdOf(*again, "2021-2-27_09-05-07")));
    EXPECT_NE(nullptr, again->MarkOf(IdOf(*again, "2021-2-27_09-05-08")));
}

TEST_F(BackupMarksTest, APinOrNoteThatCannotBeKeptChangesNothingAndSaysWhy) {
    Backup("2021-2-27_09-05-07", 1, CompleteSave("A"));
    // A file where the program's data folder goes: nothing can be written there.
    WriteFile(dir / "data", "in the way");
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));
    const saves::BackupId id = IdOf(*catalogue, "2021-2-27_09-05-07");
    const platform::Result pinned = catalogue->SetPinned(id, true);
    EXPECT_FALSE(pinned);
    EXPECT_FALSE(pinned.Words().empty());
    const platform::Result noted = catalogue->SetNote(id, "a note");
    EXPECT_FALSE(noted);
    EXPECT_FALSE(noted.Words().empty());
    EXPECT_EQ(nullptr, catalogue->MarkOf(id)) << "what could not be kept is not shown as kept";
    EXPECT_EQ("in the way", ReadFile(dir / "data"));
}

TEST_F(BackupMarksTest, ADamagedMarksFileIsSetAsideWithAMessageNeverWrittenOver) {
    Backup("2021-2-27_09-05-07", 1, CompleteSave("A"));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", "brimvale backup marks 1\nfolder\t61\n"},
        {"changed by hand", "brimvale backup marks 1\nend\t1\t0\n"},
        {"another file", std::string("\x00\x01garbage", 9)},
    };
    MakeDirs(dir / "data");
    for (const auto& c : cases) {
        WriteFile(Marks(), c.bytes);
        TestCatalogue catalogue(Index());
        const wxString problem = catalogue->TakeMarksProblem();
        EXPECT_TRUE(problem.Contains("set aside")) << c.what << ": " << problem;
        EXPECT_TRUE(catalogue->TakeMarksProblem().empty()) << "told once";
        // The damaged bytes are kept, under the name the message gives.
        const wxString aside = problem.AfterLast(' ').BeforeLast('.');
        EXPECT_EQ(c.bytes, ReadFile(aside)) << c.what;
        // New marks are kept as ever.
        ASSERT_TRUE(catalogue.LoadNow(User()));
        EXPECT_TRUE(Pin(*catalogue, "2021-2-27_09-05-07"));
        saves::BackupMarks read;
        EXPECT_EQ(saves::MarksFile::Read, saves::ReadBackupMarks(Marks(), read)) << c.what;
        wxRemoveFile(aside);
    }
}

TEST_F(BackupMarksTest, KeepingTheNewestRemovesOnlyOlderUnpinnedBackupsOfEachSlot) {
    // Slot 1: five backups, the oldest pinned; slot 2: one; a folder of another name.
    const char* slotOne[] = {"2021-1-1_10-00-00", "2021-1-1_10-00-01", "2021-1-1_10-00-02",
                             "2021-1-1_10-00-03", "2021-1-1_10-00-04"};
    for (const char* stamp : slotOne)
        Backup(stamp, 1, CompleteSave(stamp));
    Backup("2021-1-1_09-00-00", 2, CompleteSave("two"));
    Backup("my own copy", 1, CompleteSave("mine"));
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));
    ASSERT_TRUE(Pin(*catalogue, slotOne[0]));

    catalogue->SetKeepNewest(2);
    ASSERT_TRUE(catalogue.WaitUntilIdle());
    const std::set<std::string> kept = {slotOne[0], slotOne[3], slotOne[4], "2021-1-1_09-00-00",
                                        "my own copy"};
    EXPECT_EQ(kept, Stamps(catalogue));
    std::set<std::string> onDisk;
    for (const auto& name : Entries(Backups()))
        onDisk.insert(std::string(name));
    EXPECT_EQ(kept, onDisk);

    // From now on a new backup of the slot takes the place of its oldest unpinned one.
    Backup("2021-1-1_10-00-05", 1, CompleteSave("newest"));
    catalogue->AddMade("2021-1-1_10-00-05", 1, true);
    ASSERT_TRUE(catalogue.WaitUntilIdle());
    EXPECT_FALSE(Exists(Backups() + "/" + slotOne[3]));
    EXPECT_TRUE(Exists(Backups() + "/" + slotOne[4]));
    EXPECT_TRUE(Exists(Backups() + "/" + slotOne[0])); // pinned
    EXPECT_EQ(5u, catalogue->Count());

    // Off again: nothing more goes.
    catalogue->SetKeepNewest(0);
    Backup("2021-1-1_10-00-06", 1, CompleteSave("one more"));
    catalogue->AddMade("2021-1-1_10-00-06", 1, true);
    ASSERT_TRUE(catalogue.WaitUntilIdle());
    EXPECT_EQ(6u, catalogue->Count());
}

TEST_F(BackupMarksTest, DeleteAllCanKeepThePinnedBackups) {
    Backup("2021-1-1_10-00-00", 1, CompleteSave("a"));
    Backup("2021-1-1_10-00-01", 1, CompleteSave("b"));
    Backup("2021-1-1_10-00-02", 2, CompleteSave("c"));
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));
    ASSERT_TRUE(Pin(*catalogue, "2021-1-1_10-00-01"));
    EXPECT_TRUE(catalogue.RemoveNow(catalogue->Everything(true)).AllGone());
    EXPECT_EQ(std::set<std::string>{"2021-1-1_10-00-01"}, Stamps(catalogue));
    EXPECT_TRUE(Exists(Backups() + "/2021-1-1_10-00-01/GTASAsf1.b"));

    EXPECT_TRUE(catalogue.RemoveNow(catalogue->Everything()).AllGone());
    EXPECT_TRUE(Stamps(catalogue).empty());
    EXPECT_EQ(0u, catalogue->PinnedCount());
}

TEST_F(BackupMarksTest, ASaveNoBackupHoldsIsBackedUpBeforeARestoreReplacesIt) {
    const wxDateTime now(1, wxDateTime::Mar, 2021, 10, 0, 0);
    const wxString save = User() + "/GTASAsf3.b";
    WriteFile(save, CompleteSave("played since"));
    Backup("2021-1-1_10-00-00", 3, CompleteSave("older"));
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));

    // Held by no backup: a new one holds its bytes.
    const platform::Result first =
        saves::KeepSaveBeforeRestore(*catalogue, User(), wxString(), 3, now);
    ASSERT_TRUE(first) << first.Words();
    const saves::BackupId kept = IdOf(*catalogue, saves::MakeStamp(now).ToStdString());
    ASSERT_NE(saves::NoBackup, kept);
    EXPECT_EQ(ReadFile(save), ReadFile(catalogue->CopyPath(kept)));
    EXPECT_EQ(2u, catalogue->Count());

    // Held now: no second backup of the same save.
    ASSERT_TRUE(saves::KeepSaveBeforeRestore(*catalogue, User(), wxString(), 3, now));
    EXPECT_EQ(2u, catalogue->Count());
    // No save in the slot: nothing to keep.
    ASSERT_TRUE(saves::KeepSaveBeforeRestore(*catalogue, User(), wxString(), 4, now));
    EXPECT_EQ(2u, catalogue->Count());

    // Every name of the next minute taken: it says so, and leaves nothing behind.
    WriteFile(save, CompleteSave("played again"));
    const wxDateTime later = now + wxTimeSpan::Hours(1);
    for (int ahead = 0; ahead <= 60; ++ahead)
        MakeDirs(Backups() + "/" + saves::MakeStamp(later + wxTimeSpan::Seconds(ahead)));
    const size_t before = Entries(Backups()).size();
    const platform::Result refused =
        saves::KeepSaveBeforeRestore(*catalogue, User(), wxString(), 3, later);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.Words().empty());
    EXPECT_EQ(before, Entries(Backups()).size());
}

TEST_F(BackupMarksTest, TheBackupBeforeARestoreKeepsTheCleoFileTheRestoreReplaces) {
    const wxDateTime now(1, wxDateTime::Mar, 2021, 10, 0, 0);
    const std::string made = saves::MakeStamp(now).ToStdString();
    const std::string played = CompleteSave("played since");
    const std::string restored = "2021-1-1_09-00-00", other = "2021-1-1_10-00-00";
    struct Case {
        const char* what;
        const char* inSlot;   // the slot's CLEO file now, nullptr for none
        bool otherHoldsSave;  // the backup `other` holds the save's bytes
        const char* besideIt; // and this CLEO file beside it, nullptr for none
        bool kept;            // a backup of the save is made before the restore
    };
    const Case cases[] = {
        {"held by no backup", "scripts now", false, nullptr, true},
        {"held with the same CLEO file", "scripts now", true, "scripts now", false},
        {"held with another CLEO file", "scripts now", true, "other scripts", true},
        {"held without the CLEO file", "scripts now", true, nullptr, true},
        {"no CLEO file, held without one", nullptr, true, nullptr, false},
        {"no CLEO file, held with one", nullptr, true, "other scripts", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)platform::RemoveFolderTree(User());
        (void)platform::RemoveFolderTree(dir / "data");
        (void)platform::RemoveFolderTree(dir / "game");
        MakeDirs(Backups());
        const wxString game = dir / "game", cleoFolder = saves::CleoSavesFolderPath(game);
        MakeDirs(cleoFolder);
        WriteFile(User() + "/GTASAsf3.b", played);
        if (c.inSlot)
            WriteFile(cleoFolder + "/cs2.sav", c.inSlot);
        Backup(restored, 3, CompleteSave("restored"));
        WriteFile(Backups() + "/" + restored + "/cs2.sav", "restored scripts");
        Backup(other, 3, c.otherHoldsSave ? played : CompleteSave("other"));
        if (c.besideIt)
            WriteFile(Backups() + "/" + other + "/cs2.sav", c.besideIt);
        TestCatalogue catalogue(Index());
        ASSERT_TRUE(catalogue.LoadNow(User()));

        const saves::RestoreOutcome outcome =
            saves::RestoreKeepingTheSave(*catalogue, User(), game, IdOf(*catalogue, restored), now);
        ASSERT_EQ(saves::RestoreOutcome::Step::Restored, outcome.step) << outcome.result.Words();
        // Both of the backup's files are in place.
        EXPECT_EQ(CompleteSave("restored"), ReadFile(User() + "/GTASAsf3.b"));
        EXPECT_EQ("restored scripts", ReadFile(cleoFolder + "/cs2.sav"));
        // What they replaced is held by a backup: the one made now, or the one that held both.
        const saves::BackupId kept = IdOf(*catalogue, made);
        EXPECT_EQ(c.kept, kept != saves::NoBackup);
        EXPECT_EQ(c.kept ? 3u : 2u, catalogue->Count());
        if (kept == saves::NoBackup)
            continue;
        EXPECT_EQ(played, ReadFile(catalogue->CopyPath(kept)));
        EXPECT_EQ(c.inSlot != nullptr, catalogue->Get(kept).cleo);
        EXPECT_EQ((c.inSlot ? std::set<std::string>{"GTASAsf3.b", "cs2.sav"}
                            : std::set<std::string>{"GTASAsf3.b"}),
                  Entries(Backups() + "/" + made));
        if (c.inSlot) {
            EXPECT_EQ(c.inSlot, ReadFile(catalogue->CleoCopyPath(kept)));
        }
    }
}

} // namespace

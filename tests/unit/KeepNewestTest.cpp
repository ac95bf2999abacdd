// The cap on backups over real folders: it counts whole saves only, tells new from old by when a
// backup was made (never by its folder's name), removes only the copy it made, and never the
// only good copy of a save.
#include "core/saves/KeepNewest.h"
#include "core/platform/Folders.h"
#include "core/saves/BackupCatalogue.h"
#include "core/saves/BackupIndex.h"
#include "core/saves/BackupReading.h"
#include "core/saves/RecordFile.h"
#include "core/saves/SaveSlots.h"
#include "tests/TestCatalogue.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <set>
#include <string>
#include <vector>

using testing_files::CompleteSave;
using testing_files::Entries;
using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::ReadFile;
using testing_files::SetModificationTime;
using testing_files::TempDir;
using testing_files::TestCatalogue;
using testing_files::WriteFile;
using W = saves::Wholeness;

namespace {

// 2021-01-01 00:00:00 UTC: the copies' times are set from here, an hour apart.
constexpr long long Hour0 = 1609459200;

class KeepNewestTest : public ::testing::Test {
protected:
    KeepNewestTest() { MakeDirs(Backups()); }
    wxString User() const { return dir / "user"; }
    wxString Backups() const { return User() + "/Backups"; }
    wxString Index() const { return dir / "data/backups-index.txt"; }
    wxString Copy(const std::string& stamp, int slot) const {
        return Backups() + "/" + stamp + "/GTASAsf" + std::to_string(slot) + ".b";
    }
    // A backup folder `stamp` holding `bytes` as slot `slot`'s copy, its time `hour` hours after
    // Hour0 (copies keep the time the game wrote the save at).
    void Backup(const std::string& stamp, int slot, const std::string& bytes, int hour) {
        MakeDirs(Backups() + "/" + stamp);
        WriteFile(Copy(stamp, slot), bytes);
        ASSERT_TRUE(SetModificationTime(Copy(stamp, slot), Hour0 + 3600LL * hour));
    }
    // The backup the program has just made of slot `slot` under `stamp`, as the watcher tells it.
    saves::BackupId Made(TestCatalogue& catalogue, const std::string& stamp, int slot,
                         const std::string& bytes, int hour) {
        Backup(stamp, slot, bytes, hour);
        const saves::BackupId id =
            catalogue->AddMade(stamp, slot, saves::IsCompleteSave(Copy(stamp, slot)));
        EXPECT_TRUE(catalogue.WaitUntilIdle());
        return id;
    }
    std::set<std::string> Listed(TestCatalogue& catalogue) {
        std::set<std::string> stamps;
        for (const auto& [stamp, seen] : catalogue.Backups())
            stamps.insert(stamp);
        return stamps;
    }

    TempDir dir;
};

} // namespace

TEST_F(KeepNewestTest, ATornSaveNeverCostsTheSlotsLastWholeBackup) {
    // The game crashed while it saved: the save is cut short, or of the right size with a wrong
    // sum. Its backup is kept (it may be all there is of that save), but it is no good copy.
    std::string wrongSum = CompleteSave("torn", 7);
    wrongSum[5000] = static_cast<char>(wrongSum[5000] ^ 0x10);
    const struct {
        const char* what;
        std::string torn;
    } cases[] = {
        {"cut short", CompleteSave("torn", 7).substr(0, 120000)},
        {"a wrong sum", wrongSum},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_TRUE(platform::RemoveFolderTree(Backups()));
        MakeDirs(Backups());
        Backup("2021-1-1_10-00-00", 1, CompleteSave("good", 1), 1);
        TestCatalogue catalogue(Index());
        ASSERT_TRUE(catalogue.LoadNow(User()));
        catalogue->SetKeepNewest(1);
        ASSERT_TRUE(catalogue.WaitUntilIdle());

        const saves::BackupId torn = Made(catalogue, "2021-1-1_11-00-00", 1, test.torn, 2);
        ASSERT_NE(saves::NoBackup, torn);
        EXPECT_EQ(W::NotWhole, catalogue->Get(torn).whole);
        // The good save is still in a backup, and so is the torn one.
        EXPECT_EQ(CompleteSave("good", 1), ReadFile(Copy("2021-1-1_10-00-00", 1)));
        EXPECT_TRUE(Exists(Copy("2021-1-1_11-00-00", 1)));

        // A good save after it takes the place of the older good one; the torn one stays.
        Made(catalogue, "2021-1-1_12-00-00", 1, CompleteSave("good again", 2), 3);
        EXPECT_EQ((std::set<std::string>{"2021-1-1_11-00-00", "2021-1-1_12-00-00"}),
                  Listed(catalogue));
        EXPECT_FALSE(Exists(Backups() + "/2021-1-1_10-00-00"));
    }
}

TEST_F(KeepNewestTest, AModsWholeSavesOfAnotherSizeCountAsTheGamesDo) {
    // A total conversion writes saves of 227 KB: whole, they count, and the newest one (read
    // again first, to the end) stays as the slot's good copy.
    Backup("2021-1-1_10-00-00", 1, CompleteSave("oldest", 1, 227 * 1024), 1);
    Backup("2021-1-1_11-00-00", 1, CompleteSave("older", 2, 227 * 1024), 2);
    Backup("2021-1-1_12-00-00", 1, CompleteSave("newest", 3, 227 * 1024), 3);
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));
    catalogue->SetKeepNewest(1);
    ASSERT_TRUE(catalogue.WaitUntilIdle());
    EXPECT_EQ(std::set<std::string>{"2021-1-1_12-00-00"}, Listed(catalogue));
    EXPECT_EQ(CompleteSave("newest", 3, 227 * 1024), ReadFile(Copy("2021-1-1_12-00-00", 1)));
    EXPECT_EQ(std::set<std::string>{"2021-1-1_12-00-00"}, Entries(Backups()));
}

TEST_F(KeepNewestTest, ABackupThatGoesTakesTheCleoFileKeptWithItsCopy) {
    // Each backup of slot 2 keeps its CLEO file; one of them has a file of the player's too.
    for (const int hour : {1, 2, 3}) {
        const std::string stamp = "2021-1-1_1" + std::to_string(hour) + "-00-00";
        Backup(stamp, 2, CompleteSave("save", hour), hour);
        WriteFile(Backups() + "/" + stamp + "/cs1.sav", "scripts");
    }
    WriteFile(Backups() + "/2021-1-1_12-00-00/mine.txt", "the player's");
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));
    catalogue->SetKeepNewest(1);
    ASSERT_TRUE(catalogue.WaitUntilIdle());
    // The oldest went whole; of the other only the copy and its CLEO file went, its folder stays
    // with what else is in it.
    EXPECT_EQ((std::set<std::string>{"2021-1-1_12-00-00", "2021-1-1_13-00-00"}),
              Entries(Backups()));
    EXPECT_EQ(std::set<std::string>{"mine.txt"}, Entries(Backups() + "/2021-1-1_12-00-00"));
    EXPECT_EQ((std::set<std::string>{"GTASAsf2.b", "cs1.sav"}),
              Entries(Backups() + "/2021-1-1_13-00-00"));
}

TEST_F(KeepNewestTest, NewIsWhenABackupWasMadeNeverWhatItsFolderIsNamed) {
    // A folder named for 2099 (a player's, or the clock was wrong once) with an old copy in it.
    Backup("2099-1-1_00-00-00", 1, CompleteSave("from long ago", 1), 0);
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));
    catalogue->SetKeepNewest(1);
    ASSERT_TRUE(catalogue.WaitUntilIdle());

    // The backup made now is the newest, whatever the other folder's name says.
    Made(catalogue, "2027-1-3_10-00-00", 1, CompleteSave("today", 2), 5);
    EXPECT_EQ(CompleteSave("today", 2), ReadFile(Copy("2027-1-3_10-00-00", 1)));
    EXPECT_EQ(std::set<std::string>{"2027-1-3_10-00-00"}, Listed(catalogue));

    // The clock set back (or a flight west): the next backup's name and its copy's time are
    // earlier than the last one's, and it is still the one made last.
    Made(catalogue, "2026-6-1_09-00-00", 1, CompleteSave("after the clock went back", 3), 4);
    EXPECT_EQ(CompleteSave("after the clock went back", 3), ReadFile(Copy("2026-6-1_09-00-00", 1)));
    EXPECT_EQ(std::set<std::string>{"2026-6-1_09-00-00"}, Listed(catalogue));

    // Known across a restart too: the index keeps when each backup was made.
    catalogue->Shutdown();
    TestCatalogue again(Index());
    ASSERT_TRUE(again.LoadNow(User()));
    Backup("2026-6-1_08-00-00", 1, CompleteSave("a copy put back by hand", 4), 3);
    again->Load(User());
    ASSERT_TRUE(again.WaitUntilIdle());
    again->SetKeepNewest(1);
    ASSERT_TRUE(again.WaitUntilIdle());
    EXPECT_EQ(std::set<std::string>{"2026-6-1_09-00-00"}, Listed(again));
    EXPECT_TRUE(Exists(Copy("2026-6-1_09-00-00", 1)));
}

TEST_F(KeepNewestTest, OnlyTheCopyItMadeGoesAndEachSlotsCopyCountsOnItsOwn) {
    // A backup of slot 3 with the player's own files beside its copy (the copy makes it the
    // backup of slot 3, whatever the folder lists first), and a newer one.
    const std::string mine = "2021-1-1_10-00-00";
    Backup(mine, 3, CompleteSave("old one", 1), 1);
    for (const char* kind : {".txt", ".png"})
        WriteFile(Backups() + "/" + mine + "/mine" + kind, "the player's own");
    const std::set<std::string> players = [&] {
        std::set<std::string> names = Entries(Backups() + "/" + mine);
        names.erase("GTASAsf3.b");
        return names;
    }();
    Backup("2021-1-1_12-00-00", 3, CompleteSave("newest three", 2), 4);
    // A folder holding copies of slots 1 and 5: whichever it lists first is the slot with a
    // newer backup elsewhere; the other one's copy is the only one of its slot.
    const std::string two = "2021-1-1_10-00-01";
    Backup(two, 1, CompleteSave("slot one", 3), 2);
    Backup(two, 5, CompleteSave("slot five", 4), 2);
    const int first = platform::ReadSubfolder(Backups(), two, 0).entry == "GTASAsf1.b" ? 1 : 5;
    const int other = first == 1 ? 5 : 1;
    const std::string otherBytes = ReadFile(Copy(two, other));
    Backup("2021-1-1_12-00-01", first, CompleteSave("newest", 5), 4);
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));

    // Told before it acts: what a cap of one removes now.
    const saves::BackupCatalogue::Amount beyond =
        catalogue->AmountOf(catalogue->BeyondKeepNewest(1));
    EXPECT_EQ(2u, beyond.count);
    EXPECT_EQ(2 * saves::SaveSize, beyond.bytes);
    EXPECT_EQ((first == 1 ? std::vector<int>{1, 3} : std::vector<int>{3, 5}), beyond.slots);

    catalogue->SetKeepNewest(1);
    ASSERT_TRUE(catalogue.WaitUntilIdle());
    // Of the first folder only the copy went; the player's files and their folder stay, and
    // the folder is listed for what it holds now.
    EXPECT_FALSE(Exists(Copy(mine, 3)));
    EXPECT_EQ(players, Entries(Backups() + "/" + mine));
    ASSERT_EQ(1u, catalogue.Backups().count(mine));
    EXPECT_EQ("", catalogue.Backups().at(mine).slot);
    // The other slot's copy in the shared folder is there as it was, listed as its own now.
    EXPECT_FALSE(Exists(Copy(two, first)));
    EXPECT_EQ(otherBytes, ReadFile(Copy(two, other)));
    EXPECT_EQ(std::to_string(other), catalogue.Backups().at(two).slot);
    EXPECT_TRUE(Exists(Copy("2021-1-1_12-00-00", 3)));
    EXPECT_TRUE(Exists(Copy("2021-1-1_12-00-01", first)));
}

TEST_F(KeepNewestTest, TheCopyThatStaysIsReadBeforeAnythingGoes) {
    // Checked whole once, then torn in place since (same size, its time put back): only a read
    // shows it. The index, or the catalogue's own memory, may say whole; the cap reads it first.
    Backup("2021-1-1_10-00-00", 2, CompleteSave("older", 1), 1);
    Backup("2021-1-1_11-00-00", 2, CompleteSave("old", 2), 2);
    Backup("2021-1-1_12-00-00", 2, CompleteSave("newest", 3), 3);
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));
    std::string torn = CompleteSave("newest", 3);
    torn[777] = static_cast<char>(torn[777] ^ 1);
    WriteFile(Copy("2021-1-1_12-00-00", 2), torn);
    ASSERT_TRUE(SetModificationTime(Copy("2021-1-1_12-00-00", 2), Hour0 + 3 * 3600));

    catalogue->SetKeepNewest(1);
    ASSERT_TRUE(catalogue.WaitUntilIdle());
    // The torn one is known as such now; the newest good one stays as the slot's last good copy.
    const saves::BackupId newest = catalogue->Find(0, "2021-1-1_12-00-00");
    ASSERT_NE(saves::NoBackup, newest);
    EXPECT_EQ(W::NotWhole, catalogue->Get(newest).whole);
    EXPECT_EQ(CompleteSave("old", 2), ReadFile(Copy("2021-1-1_11-00-00", 2)));
    EXPECT_FALSE(Exists(Backups() + "/2021-1-1_10-00-00"));
}

TEST_F(KeepNewestTest, AnIndexNotWrittenByTheProgramIsNotBelieved) {
    // A torn copy, and an index that calls it whole: one written to the old, unsealed format, and
    // one whose seal is not the program's.
    std::string torn = CompleteSave("torn", 1);
    torn[100] = static_cast<char>(torn[100] ^ 1);
    Backup("2021-1-1_10-00-00", 3, torn, 1);
    {
        TestCatalogue catalogue(Index());
        ASSERT_TRUE(catalogue.LoadNow(User()));
        ASSERT_EQ(W::NotWhole, catalogue.Backups().at("2021-1-1_10-00-00").whole);
    }
    const std::string written = ReadFile(Index());
    ASSERT_FALSE(written.empty());
    // The same records with the one flag turned, closed as a record file is.
    std::vector<std::string> lines;
    size_t start = written.find('\n') + 1;
    while (written.compare(start, 4, "end\t") != 0) {
        const size_t end = written.find('\n', start);
        lines.push_back(written.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(2u, lines.size());
    // Fields: stamp, slot, size, modified, change key, whole, ...
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
        const size_t tab = lines[1].find('\t', from);
        fields.push_back(lines[1].substr(from, tab - from));
        if (tab == std::string::npos)
            break;
        from = tab + 1;
    }
    ASSERT_EQ("0", fields[5]);
    fields[5] = "1";
    std::string crafted;
    for (const std::string& field : fields)
        crafted += (crafted.empty() ? "" : "\t") + field;
    lines[1] = crafted;
    const saves::RecordKey strangers(saves::RecordKeyBytes, 'x');
    for (const saves::RecordKey* key :
         {static_cast<const saves::RecordKey*>(nullptr), &strangers}) {
        SCOPED_TRACE(key ? "another key" : "no seal");
        ASSERT_TRUE(saves::WriteRecordFile(Index(), "brimvale backups index 4", lines, key));
        TestCatalogue catalogue(Index());
        ASSERT_TRUE(catalogue.LoadNow(User()));
        EXPECT_EQ(W::NotWhole, catalogue.Backups().at("2021-1-1_10-00-00").whole);
    }
}

TEST(RecordSeal, IsSipHash24) {
    // The reference vectors of SipHash-2-4 (key 00 01 ... 0f, messages 00 01 ... of each length).
    saves::RecordKey key;
    for (int i = 0; i < 16; ++i)
        key += static_cast<char>(i);
    std::string message;
    for (int i = 0; i < 15; ++i)
        message += static_cast<char>(i);
    EXPECT_EQ(0x726fdb47dd0e0e31ull, saves::SealOf(key, message.data(), 0));
    EXPECT_EQ(0x74f839c593dc67fdull, saves::SealOf(key, message.data(), 1));
    EXPECT_EQ(0x93f5f5799a932462ull, saves::SealOf(key, message.data(), 8));
    EXPECT_EQ(0xa129ca6149be45e5ull, saves::SealOf(key, message.data(), 15));
}

namespace {

// A backup as the store keeps it, made at `made` (ms), whole or not.
saves::Backup Known(const std::string& stamp, int slot, long long made,
                    saves::Wholeness whole = saves::Wholeness::Whole) {
    saves::Backup backup;
    backup.stamp = stamp;
    backup.time = saves::StampNumber(stamp);
    backup.slot = static_cast<uint8_t>(slot);
    backup.size = saves::SaveSize;
    backup.made = made;
    backup.whole = whole;
    return backup;
}

} // namespace

TEST(KeepNewestChoice, CountsWholeStampedUnpinnedBackupsNewestByWhenMade) {
    // One store, one question per case: what a cap of 1 takes of it.
    saves::BackupStore store;
    const saves::BackupId old = store.Add(Known("2021-1-1_10-00-00", 1, 1000));
    const saves::BackupId newer = store.Add(Known("2021-1-1_09-00-00", 1, 2000)); // name: older
    // Newer, but no whole save (torn; not checked yet), and a folder of another name.
    store.Add(Known("2021-1-1_11-00-00", 1, 3000, saves::Wholeness::NotWhole));
    store.Add(Known("2021-1-1_12-00-00", 1, 4000, saves::Wholeness::Unknown));
    store.Add(Known("my own copy", 1, 500));
    const saves::BackupId two = store.Add(Known("2021-1-1_10-00-01", 2, 900));
    const saves::BackupId twoNewer = store.Add(Known("2021-1-1_10-00-02", 2, 950));
    auto none = [](saves::BackupId) { return false; };
    using Ids = std::vector<saves::BackupId>;

    // Newest by when made, whatever the names; only whole, stamped backups count.
    saves::KeepNewestChoice choice = saves::ChooseBeyondKeepNewest(store, 1, 0, none);
    EXPECT_EQ((Ids{old, two}), choice.beyond);
    EXPECT_EQ((Ids{newer, twoNewer}), choice.keepers);
    // Of one slot only.
    EXPECT_EQ((Ids{two}), saves::ChooseBeyondKeepNewest(store, 1, 2, none).beyond);
    // A pinned one counts as kept beside the newest.
    EXPECT_EQ((Ids{two}), saves::ChooseBeyondKeepNewest(store, 1, 0, [&](saves::BackupId id) {
                              return id == old;
                          }).beyond);
    // Enough room: nothing.
    EXPECT_TRUE(saves::ChooseBeyondKeepNewest(store, 2, 0, none).beyond.empty());
    EXPECT_TRUE(saves::ChooseBeyondKeepNewest(store, 0, 0, none).beyond.empty());
    // The one just made is never beyond, even where its time says it is older (a clock set back).
    const saves::BackupId made = store.AddMade(Known("2020-1-1_00-00-00", 2, 10), 2);
    EXPECT_GT(store.Get(made).made, store.Get(twoNewer).made);
    choice = saves::ChooseBeyondKeepNewest(store, 1, 2, none);
    EXPECT_EQ((Ids{made}), choice.keepers);
    EXPECT_EQ((Ids{twoNewer, two}), choice.beyond);
}

// The auto-backup watcher over real save files in a temporary user folder, with a clock that
// moves only when a test says so and a view of the files a test can bend where it plays a
// writer still at work or a folder that shows no sign of a change.
#include "core/saves/SaveWatcher.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Folders.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"
#include "tests/FakeWorld.h"
#include "tests/TestCatalogue.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#ifdef __WINDOWS__
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using testing_files::CompleteSave;
using testing_files::Entries;
using testing_files::Exists;
using testing_files::MakeDirs;
#ifndef __WINDOWS__
using testing_files::Native;
#endif
using testing_files::ReadFile;
using testing_files::SetImmutable;
using testing_files::TempDir;
using testing_files::WriteFile;
using testing_world::FakeClock;

namespace {

// The stamp of the fake clock's second `second` (0 is where it starts).
std::string StampAt(int second) {
    const int clock = 9 * 3600 + 5 * 60 + 7 + second;
    char text[32];
    std::snprintf(text, sizeof text, "2021-2-27_%02d-%02d-%02d", clock / 3600, clock / 60 % 60,
                  clock % 60);
    return text;
}

const std::string Second0 = StampAt(0);
const std::string Second1 = StampAt(1);

// The system's view of the files unless a test gives its own answer.
class TestView : public saves::SaveFileView {
public:
    using SaveFileView::SaveFileView;
    std::function<bool(const wxString& path)> beingWritten;
    std::function<bool(const wxString& folder)> maybeChanged;
    // Told before each question about a file's time, so a test can change the file just then.
    std::function<void(const wxString& path)> beforeTime;

    bool BeingWritten(const wxString& path, long gamePid) override {
        return beingWritten ? beingWritten(path) : SaveFileView::BeingWritten(path, gamePid);
    }
    bool MaybeChanged(const wxString& folder) override {
        return maybeChanged ? maybeChanged(folder) : SaveFileView::MaybeChanged(folder);
    }
    wxDateTime ModificationTime(const wxString& path, bool* exists) override {
        if (beforeTime)
            beforeTime(path);
        return SaveFileView::ModificationTime(path, exists);
    }
};

using Copies = std::vector<std::pair<int, std::string>>; // slot, stamp

// A user folder with its Backups folder, watched with a fake clock and no game running.
struct Watched {
    Watched() {
        MakeDirs(Backups());
        Reload();
    }
    // The backups read again, after a test made some by hand.
    void Reload() { EXPECT_TRUE(backups.LoadNow(User())); }

    wxString User() const { return dir.path(); }
    // The game's install folder (with CLEO only where a test gives it its save folder).
    wxString Install() const { return game.path(); }
    wxString CleoFolder() const { return saves::CleoSavesFolderPath(Install()); }
    wxString Cleo(int slot) const { return saves::CleoFilePath(Install(), saves::SlotText(slot)); }
    wxString CleoCopy(const std::string& stamp, int slot) const {
        return Folder(stamp) + "/" + saves::CleoFileName(saves::SlotText(slot));
    }
    wxString Backups() const { return saves::BackupsFolderPath(User()); }
    wxString Slot(int slot) const { return saves::SlotFilePath(User(), saves::SlotText(slot)); }
    wxString Folder(const std::string& stamp) const {
        return saves::BackupFolderPath(User(), wxString::FromUTF8(stamp));
    }
    wxString Copy(const std::string& stamp, int slot) const {
        return saves::BackupCopyPath(User(), wxString::FromUTF8(stamp), saves::SlotText(slot));
    }

    // Writes a save with a modification time of its own, milliseconds included.
    static void WriteSave(const wxString& path, const std::string& bytes, time_t seconds,
                          long ms = 0) {
        WriteFile(path, bytes);
        SetTime(path, seconds, ms);
    }
    static void SetTime(const wxString& path, time_t seconds, long ms = 0) {
        ASSERT_TRUE(testing_files::SetModificationTime(path, seconds, ms));
    }
    // The backups folder removed for good from outside, then the backups panel's next look for
    // outside changes. (On Windows a folder removed while a watch of it is open stays, its name
    // taken, until the watch lets go: at that look.)
    void RemoveBackupsFolder() {
        (void)platform::RemoveFolderTree(Backups());
        backups->LookForOutsideChanges();
        ASSERT_FALSE(Exists(Backups()));
    }

    // One tick; what it copied, as (slot, stamp). The failures it reported go to `failures`.
    Copies Tick(bool lastPass = false, long gamePid = 0) {
        const saves::TickResult result = watcher.Tick(User(), Install(), gamePid, lastPass);
        failures.clear();
        for (const saves::SlotFailure& failure : result.newFailures)
            failures.push_back(failure.slot);
        Copies copies;
        for (const saves::SlotBackup& copy : result.copied)
            copies.emplace_back(copy.slot, std::string(copy.stamp.utf8_str()));
        return copies;
    }

    // The copy of `slot` in the backup `stamp` is the only file there and matches the save in
    // bytes and modification time.
    void ExpectBackup(const std::string& stamp, int slot, const wxString& save) {
        SCOPED_TRACE(stamp);
        const std::string name(saves::SlotFileName(saves::SlotText(slot)).utf8_str());
        EXPECT_EQ(std::set<std::string>{name}, Entries(Folder(stamp)));
        EXPECT_EQ(ReadFile(save), ReadFile(Copy(stamp, slot)));
        bool exists = false;
        const wxDateTime copied = platform::ModificationTime(Copy(stamp, slot), &exists);
        ASSERT_TRUE(exists);
        EXPECT_EQ(platform::ModificationTime(save), copied);
    }

    TempDir dir;
    TempDir game;
    TempDir data; // the program's own data: the backups' index
    FakeClock clock;
    platform::ProcessProbe probe;
    TestView view{probe};
    testing_files::TestCatalogue backups{data / "index.txt"};
    saves::SaveWatcher watcher{view, clock, *backups};
    std::vector<int> failures; // of the latest Tick
};

class SaveWatcherTest : public ::testing::Test, protected Watched {};

TEST_F(SaveWatcherTest, ChangedSaveIsCopiedOnceAndTheBaselineNotAtAll) {
    const std::string first = CompleteSave("first save", 1);
    WriteSave(Slot(1), first, 1600000000, 250);
    WriteSave(Slot(2), CompleteSave("second save", 2), 1600000100, 500);
    watcher.TakeBaseline(User());
    EXPECT_EQ(Copies{}, Tick());
    EXPECT_EQ(std::set<std::string>{}, Entries(Backups()));

    // The game saves into slot 2: same size, new bytes, a time with milliseconds.
    WriteSave(Slot(2), CompleteSave("second SAVE", 3), 1600000200, 123);
    EXPECT_EQ((Copies{{2, Second0}}), Tick());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(std::set<std::string>{Second0}, Entries(Backups()));
    ExpectBackup(Second0, 2, Slot(2));

    // Seen once is enough, however often the watcher looks again.
    for (int tick = 0; tick < 3; ++tick) {
        clock.Advance(1000);
        EXPECT_EQ(Copies{}, Tick());
    }
    EXPECT_EQ(std::set<std::string>{Second0}, Entries(Backups()));

    // A save written into an empty slot is new too; only its time tells a rewrite with the
    // same bytes from the save already seen.
    WriteSave(Slot(5), CompleteSave("fifth save", 5), 1600000300);
    WriteSave(Slot(1), first, 1600000000, 251);
    EXPECT_EQ((Copies{{1, StampAt(3)}, {5, StampAt(4)}}), Tick());
    clock.Advance(1000);
    EXPECT_EQ(Copies{}, Tick());
    ExpectBackup(StampAt(3), 1, Slot(1));
    ExpectBackup(StampAt(4), 5, Slot(5));
}

TEST_F(SaveWatcherTest, SaveHeldByItsWriterIsCopiedOnlyOnceReleased) {
    struct Case {
        const char* name;
        std::string bytes;
        int ticksAfterRelease; // between the writer letting go and the copy
    };
    const Case cases[] = {
        {"a whole save", CompleteSave("new", 2), 0},
        // Its steadiness counts from the tick that finds it let go of.
        {"a file of another kind", "new", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        w.WriteSave(w.Slot(3), CompleteSave("old", 1), 1600000000);
        w.watcher.TakeBaseline(w.User());
        bool held = true;
        w.view.beingWritten = [&](const wxString& path) { return held && path == w.Slot(3); };

        w.WriteSave(w.Slot(3), c.bytes, 1600000100);
        for (int tick = 0; tick < 3; ++tick) {
            EXPECT_EQ(Copies{}, w.Tick());
            EXPECT_TRUE(w.failures.empty());
            EXPECT_TRUE(w.watcher.HasPending());
            w.clock.Advance(1000);
        }
        EXPECT_EQ(std::set<std::string>{}, Entries(w.Backups()));

        // Nothing shows in the folder any more when the writer lets go: the watcher remembers.
        held = false;
        const int copiedAt = 3 + c.ticksAfterRelease;
        for (int tick = 3; tick <= copiedAt + 1; ++tick) {
            SCOPED_TRACE(tick);
            EXPECT_EQ((tick == copiedAt ? Copies{{3, StampAt(tick)}} : Copies{}), w.Tick());
            w.clock.Advance(1000);
        }
        EXPECT_FALSE(w.watcher.HasPending());
        EXPECT_EQ(std::set<std::string>{StampAt(copiedAt)}, Entries(w.Backups()));
        w.ExpectBackup(StampAt(copiedAt), 3, w.Slot(3));
    }
}

TEST_F(SaveWatcherTest, FileOfAnotherKindIsTakenOnceUnchangedForTwoMoreTicks) {
    const std::string whole = CompleteSave("whole", 1);
    std::string wrongSum = CompleteSave("wrong sum", 2);
    wrongSum.back() ^= 1;
    const std::string cutShort = CompleteSave("cut short", 3).substr(0, 100000);
    const std::string oneTooMany = CompleteSave("one too many", 4) + '\0';
    const std::string small = "first save";
    const std::string modded = CompleteSave("a mod's", 5, 227 * 1024);
    std::string tornModded = CompleteSave("a mod's, torn", 6, 197 * 1024);
    tornModded[1000] ^= 1;
    struct Write {
        int tick; // written just before this tick, with a time of its own
        std::string bytes;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        int copiedAt;
    };
    const Case cases[] = {
        {"a whole save, for contrast", {{0, whole}}, 0},
        {"a mod's whole save of another size", {{0, modded}}, 0},
        {"a mod's save with a wrong sum", {{0, tornModded}}, 2},
        {"a few bytes", {{0, small}}, 2},
        {"a save cut short", {{0, cutShort}}, 2},
        {"the size of a save with a wrong sum", {{0, wrongSum}}, 2},
        {"a save with one byte too many", {{0, oneTooMany}}, 2},
        {"changed at the next tick", {{0, small}, {1, cutShort}}, 3},
        {"changed at the tick it was due", {{0, small}, {2, wrongSum}}, 4},
        {"rewritten with the same bytes", {{0, small}, {1, small}}, 3},
        {"made whole while it waited", {{0, small}, {1, whole}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        w.watcher.TakeBaseline(w.User());
        // The folder shows the writes only: every other look is the watcher's own doing.
        bool wrote = false;
        w.view.maybeChanged = [&](const wxString&) { return std::exchange(wrote, false); };
        for (int tick = 0; tick <= c.copiedAt + 1; ++tick) {
            SCOPED_TRACE(tick);
            for (const Write& write : c.writes) {
                if (write.tick == tick) {
                    w.WriteSave(w.Slot(3), write.bytes, 1600000000 + tick);
                    wrote = true;
                }
            }
            EXPECT_EQ((tick == c.copiedAt ? Copies{{3, StampAt(tick)}} : Copies{}), w.Tick());
            EXPECT_TRUE(w.failures.empty());
            w.clock.Advance(1000);
        }
        EXPECT_EQ(std::set<std::string>{StampAt(c.copiedAt)}, Entries(w.Backups()));
        w.ExpectBackup(StampAt(c.copiedAt), 3, w.Slot(3));
        EXPECT_EQ(c.writes.back().bytes, ReadFile(w.Copy(StampAt(c.copiedAt), 3)));
    }
}

TEST_F(SaveWatcherTest, TwoSavesInOneSecondGoIntoTwoFolders) {
    watcher.TakeBaseline(User());
    WriteSave(Slot(1), CompleteSave("one", 1), 1600000000);
    WriteSave(Slot(2), CompleteSave("two", 2), 1600000001);

    // The second save's backup would go into the first one's folder: it takes the next second,
    // in the same tick, and that is no failure.
    EXPECT_EQ((Copies{{1, Second0}, {2, Second1}}), Tick());
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(watcher.HasPending());
    clock.Advance(1000);
    EXPECT_EQ(Copies{}, Tick());

    EXPECT_EQ((std::set<std::string>{Second0, Second1}), Entries(Backups()));
    ExpectBackup(Second0, 1, Slot(1));
    ExpectBackup(Second1, 2, Slot(2));
    // The backups taken are in the catalogue at once, with their marks.
    const auto listed = backups.Backups();
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(saves::Wholeness::Whole, listed.at(Second0).whole);
    EXPECT_EQ("2", listed.at(Second1).slot);
}

// Two slots saved in turn faster than the watcher looks: each one, every time it changed, gets a
// backup of its own, whatever the other one does in the same tick.
TEST_F(SaveWatcherTest, SlotsSavedInTurnFasterThanTheTickAreEachBackedUpEveryTime) {
    watcher.TakeBaseline(User());
    std::set<std::string> folders;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        WriteSave(Slot(1), CompleteSave("one", 10 + static_cast<unsigned>(round)),
                  1600000000 + 10 * round);
        WriteSave(Slot(3), CompleteSave("three", 30 + static_cast<unsigned>(round)),
                  1600000005 + 10 * round);
        const Copies copies = Tick();
        ASSERT_EQ(2u, copies.size());
        EXPECT_EQ(1, copies[0].first);
        EXPECT_EQ(3, copies[1].first);
        EXPECT_NE(copies[0].second, copies[1].second);
        for (const auto& [slot, stamp] : copies) {
            EXPECT_TRUE(folders.insert(stamp).second) << "a stamp taken twice: " << stamp;
            ExpectBackup(stamp, slot, Slot(slot));
        }
        EXPECT_TRUE(failures.empty());
        // Under two seconds between looks: the clock's second changes at most once.
        clock.Advance(round % 2 ? 1000 : 400);
    }
    EXPECT_EQ(folders, Entries(Backups()));
}

TEST_F(SaveWatcherTest, LastPassTakesEverySaveLetGoOfAsItIs) {
    WriteSave(Slot(8), CompleteSave("untouched", 8), 1600000000);
    watcher.TakeBaseline(User());
    // The game is gone; its last writes leave no sign in the folder.
    view.maybeChanged = [](const wxString&) { return false; };
    bool held = true;
    view.beingWritten = [&](const wxString& path) { return held && path == Slot(3); };
    WriteSave(Slot(1), "half a save", 1600000100);
    WriteSave(Slot(2), CompleteSave("whole", 2), 1600000101);
    WriteSave(Slot(3), "held", 1600000102);
    EXPECT_EQ(Copies{}, Tick()); // an ordinary tick sees nothing to do

    // No wait for steadiness; the second save takes the next free second.
    EXPECT_EQ((Copies{{1, Second0}, {2, Second1}}), Tick(true));
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(watcher.HasPending()); // the save still held

    // Let go of within the same second: it goes after the two.
    held = false;
    EXPECT_EQ((Copies{{3, StampAt(2)}}), Tick(true));
    EXPECT_FALSE(watcher.HasPending());
    EXPECT_EQ(Copies{}, Tick(true));

    EXPECT_EQ((std::set<std::string>{Second0, Second1, StampAt(2)}), Entries(Backups()));
    ExpectBackup(Second0, 1, Slot(1));
    ExpectBackup(Second1, 2, Slot(2));
    ExpectBackup(StampAt(2), 3, Slot(3));
}

TEST_F(SaveWatcherTest, LastPassLooksUpToAMinuteAheadForAFreeStampThenSaysSo) {
    struct Case {
        const char* name;
        int taken; // the folders of seconds 0 to taken - 1 are there already
        std::vector<int> slots;
        Copies copied;
        std::vector<int> failures; // the slots reported: no free name for them
    };
    std::vector<int> all; // every slot's save
    for (int slot = 1; slot <= saves::SlotCount; ++slot)
        all.push_back(slot);
    const std::vector<int> firstFour(all.begin(), all.begin() + 4),
        others(all.begin() + 4, all.end());
    auto run = [](int from, std::vector<int> slots) {
        Copies copies;
        for (int slot : slots)
            copies.emplace_back(slot, StampAt(from++));
        return copies;
    };
    const int ahead = saves::SaveWatcher::StampsAhead;
    const Case cases[] = {
        {"every slot's save, no second taken", 0, all, run(0, all), {}},
        {"this second taken", 1, {5}, {{5, Second1}}, {}},
        {"the next minute taken too", ahead, {5}, {{5, StampAt(ahead)}}, {}},
        {"a second more taken", ahead + 1, {5}, {}, {5}},
        {"every slot's save, this second taken", 1, all, run(1, all), {}},
        {"every slot's save, all but four seconds taken", ahead - 3, all, run(ahead - 3, firstFour),
         others},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        w.watcher.TakeBaseline(w.User());
        std::set<std::string> folders;
        for (int second = 0; second < c.taken; ++second) {
            MakeDirs(w.Folder(StampAt(second)));
            folders.insert(StampAt(second));
        }
        w.Reload();
        for (int slot : c.slots)
            w.WriteSave(w.Slot(slot), CompleteSave("save", slot), 1600000000 + slot);

        EXPECT_EQ(c.copied, w.Tick(true));
        EXPECT_EQ(c.failures, w.failures);
        // A save that found no free name is still waiting for one (and told only once).
        EXPECT_EQ(!c.failures.empty(), w.watcher.HasPending());
        for (const auto& [slot, stamp] : c.copied) {
            w.ExpectBackup(stamp, slot, w.Slot(slot));
            folders.insert(stamp);
        }
        EXPECT_EQ(folders, Entries(w.Backups()));
        for (int second = 0; second < c.taken; ++second)
            EXPECT_EQ(std::set<std::string>{}, Entries(w.Folder(StampAt(second))));
        EXPECT_EQ(Copies{}, w.Tick(true)) << "again";
        EXPECT_EQ(std::vector<int>{}, w.failures) << "told twice";
    }
}

TEST_F(SaveWatcherTest, StartWatchingBacksUpASaveThatNoBackupHolds) {
    const time_t saved = 1600000000;
    struct Backup {
        std::string stamp;
        int slot;
        time_t seconds;
        long ms;
        bool sameBytes = false; // the save's bytes; otherwise an earlier save's
    };
    struct Case {
        const char* name;
        std::vector<Backup> backups;
        bool copied;
    };
    const Case cases[] = {
        {"no backups", {}, true},
        {"a backup of it", {{"2020-1-1_00-00-01", 2, saved, 250, true}}, false},
        {"a backup a millisecond off", {{"2020-1-1_00-00-01", 2, saved, 251}}, true},
        {"an older backup of the slot", {{"2020-1-1_00-00-01", 2, saved - 100, 250}}, true},
        {"a backup of that time in another slot", {{"2020-1-1_00-00-01", 3, saved, 250}}, true},
        {"a backup of it among others",
         {{"2020-1-1_00-00-01", 2, saved - 100, 250},
          {"2020-1-1_00-00-02", 3, saved, 250},
          {"2020-1-1_00-00-03", 2, saved, 250, true},
          {"2020-1-1_00-00-04", 2, saved + 100, 250}},
         false},
        // Saved again without a change: the newest backup holds it already.
        {"its bytes in the newest backup of the slot, at another time",
         {{"2020-1-1_00-00-01", 2, saved - 100, 250},
          {"2020-1-1_00-00-02", 2, saved - 50, 0, true}},
         false},
        {"its bytes in an older backup of the slot only",
         {{"2020-1-1_00-00-01", 2, saved - 100, 250, true},
          {"2020-1-1_00-00-02", 2, saved - 50, 0}},
         true},
    };
    const std::string bytes = CompleteSave("kept", 2);
    const std::string earlier = CompleteSave("earlier", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        w.WriteSave(w.Slot(2), bytes, saved, 250);
        std::set<std::string> folders;
        for (const Backup& backup : c.backups) {
            MakeDirs(w.Folder(backup.stamp));
            w.WriteSave(w.Copy(backup.stamp, backup.slot), backup.sameBytes ? bytes : earlier,
                        backup.seconds, backup.ms);
            folders.insert(backup.stamp);
        }
        w.Reload();
        // Nothing happens in the folder: what the watcher does is its own choice.
        w.view.maybeChanged = [](const wxString&) { return false; };
        w.watcher.TakeBaseline(w.User());
        EXPECT_EQ(Copies{}, w.Tick());
        w.clock.Advance(1000);

        w.watcher.StartWatching(w.User());
        EXPECT_EQ((c.copied ? Copies{{2, Second1}} : Copies{}), w.Tick());
        EXPECT_TRUE(w.failures.empty());
        w.clock.Advance(1000);
        EXPECT_EQ(Copies{}, w.Tick());
        if (c.copied) {
            w.ExpectBackup(Second1, 2, w.Slot(2));
            folders.insert(Second1);
        }
        EXPECT_EQ(folders, Entries(w.Backups()));
    }
}

TEST_F(SaveWatcherTest, BackupsFolderRemovedMeanwhileIsMadeAgain) {
    watcher.TakeBaseline(User());
    WriteSave(Slot(1), CompleteSave("first", 1), 1600000000);
    EXPECT_EQ((Copies{{1, Second0}}), Tick());

    RemoveBackupsFolder();
    WriteSave(Slot(1), CompleteSave("second", 2), 1600000100);
    clock.Advance(1000);
    EXPECT_EQ((Copies{{1, Second1}}), Tick());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(std::set<std::string>{Second1}, Entries(Backups()));
    ExpectBackup(Second1, 1, Slot(1));

    // Gone again when the next game starts: the save it held has no backup left.
    RemoveBackupsFolder();
    watcher.StartWatching(User());
    clock.Advance(1000);
    EXPECT_EQ((Copies{{1, StampAt(2)}}), Tick());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(std::set<std::string>{StampAt(2)}, Entries(Backups()));
    ExpectBackup(StampAt(2), 1, Slot(1));
}

#ifndef __WINDOWS__
TEST_F(SaveWatcherTest, FailedBackupIsReportedOnceAndRetriedUntilItWorks) {
    struct Case {
        const char* name;
        std::function<bool(Watched& w)> breakIt;
        std::function<bool(Watched& w)> mend;
        bool mayBeRefused; // a mount needs privileges a test machine may not give
    };
    const Case cases[] = {
        // Once the file is gone the watcher makes the folder itself.
        {"a file in the place of the Backups folder",
         [](Watched& w) {
             if (!platform::RemoveFolderTree(w.Backups()))
                 return false;
             WriteFile(w.Backups(), "not a folder");
             return true;
         },
         [](Watched& w) { return ::unlink(Native(w.Backups()).c_str()) == 0; }, false},
        {"no Backups folder, and the user folder cannot be changed",
         [](Watched& w) {
             return platform::RemoveFolderTree(w.Backups()) && SetImmutable(w.User());
         },
         [](Watched& w) { return SetImmutable(w.User(), false); }, false},
        {"Backups folder cannot be changed", [](Watched& w) { return SetImmutable(w.Backups()); },
         [](Watched& w) { return SetImmutable(w.Backups(), false); }, false},
        // The backup folder is made, but the copy runs out of room half way.
        {"Backups folder full",
         [](Watched& w) {
             return ::mount("tmpfs", Native(w.Backups()).c_str(), "tmpfs", 0, "size=64k") == 0;
         },
         [](Watched& w) { return ::umount2(Native(w.Backups()).c_str(), MNT_DETACH) == 0; }, true},
    };
    // Whole saves, too big for the small file system.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        struct Unmount {
            wxString path;
            ~Unmount() { ::umount2(Native(path).c_str(), MNT_DETACH); }
        } unmountAtEnd{w.Backups()};
        // The folder shows the first writes only: every retry after that is the watcher's own.
        bool quiet = false;
        w.view.maybeChanged = [&](const wxString&) { return !quiet; };
        auto tick = [&](const std::vector<int>& expectedFailures) {
            const Copies copies = w.Tick();
            EXPECT_EQ(expectedFailures, w.failures);
            w.clock.Advance(1000);
            return copies;
        };

        w.watcher.TakeBaseline(w.User());
        w.WriteSave(w.Slot(1), CompleteSave("one", 1), 1600000000);
        w.WriteSave(w.Slot(2), CompleteSave("two", 2), 1600000001);
        if (!c.breakIt(w)) {
            if (c.mayBeRefused)
                GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
            if (!testing_files::HasRootPowers())
                GTEST_SKIP() << "making the backup fail so (" << c.name
                             << ") needs root: it and the cases after it were not run";
            FAIL() << "could not make the backup fail";
        }
        EXPECT_EQ(Copies{}, tick({1, 2}));
        quiet = true;
        EXPECT_EQ(Copies{}, tick({}));
        EXPECT_EQ(Copies{}, tick({}));
        EXPECT_EQ(std::set<std::string>{}, Entries(w.Backups())); // no half-made backup left
        ASSERT_TRUE(c.mend(w));

        EXPECT_EQ((Copies{{1, StampAt(3)}, {2, StampAt(4)}}), tick({}));
        EXPECT_EQ(Copies{}, tick({}));
        w.ExpectBackup(StampAt(3), 1, w.Slot(1));
        w.ExpectBackup(StampAt(4), 2, w.Slot(2));

        // A later save that fails is a new failure, reported once again.
        ASSERT_TRUE(c.breakIt(w));
        quiet = false;
        w.WriteSave(w.Slot(1), CompleteSave("three", 3), 1600000100);
        EXPECT_EQ(Copies{}, tick({1}));
        quiet = true;
        EXPECT_EQ(Copies{}, tick({}));
        ASSERT_TRUE(c.mend(w));
        EXPECT_EQ((Copies{{1, StampAt(7)}}), tick({}));
        w.ExpectBackup(StampAt(7), 1, w.Slot(1));
    }
}

#endif

TEST_F(SaveWatcherTest, SaveRewrittenDuringTheCopyIsNotKept) {
    enum class Strike { WriterBack, NewTime, SameTime };
    struct Case {
        const char* name;
        Strike strike;
        bool cleo; // it befalls the slot's CLEO file, written with the save
    };
    const Case cases[] = {
        {"its writer is back at it", Strike::WriterBack, false},
        {"written again", Strike::NewTime, false},
        // A file time too coarse to move: the copy mixes two saves, its bytes tell.
        {"rewritten in place within the same file time", Strike::SameTime, false},
        {"its CLEO file's writer is back at it", Strike::WriterBack, true},
        {"its CLEO file written again", Strike::NewTime, true},
        {"its CLEO file rewritten in place within the same file time", Strike::SameTime, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        w.WriteSave(w.Slot(4), CompleteSave("old", 1), 1600000000);
        w.watcher.TakeBaseline(w.User());
        w.WriteSave(w.Slot(4), CompleteSave("new", 2), 1600000100);
        if (c.cleo) {
            MakeDirs(w.CleoFolder());
            w.WriteSave(w.Cleo(4), "scripts as saved", 1600000101);
        }
        const wxString struckFile = c.cleo ? w.Cleo(4) : w.Slot(4);
        const wxString struckCopy = c.cleo ? w.CleoCopy(Second0, 4) : w.Copy(Second0, 4);
        // It happens once, just when the first copy is in place.
        bool struck = false;
        auto strikes = [&](const wxString& path) {
            if (struck || path != struckFile || !Exists(struckCopy))
                return false;
            return struck = true;
        };
        if (c.strike == Strike::WriterBack) {
            w.view.beingWritten = strikes;
        } else {
            const time_t time = c.strike == Strike::NewTime ? 1600000102 : 1600000101;
            w.view.beforeTime = [&, time](const wxString& path) {
                if (!strikes(path))
                    return;
                if (c.cleo)
                    w.WriteSave(w.Cleo(4), "scripts as saved again", time);
                else
                    w.WriteSave(w.Slot(4), CompleteSave("newer", 3), time + 100);
            };
        }

        EXPECT_EQ(Copies{}, w.Tick());
        EXPECT_TRUE(struck);
        EXPECT_TRUE(w.failures.empty());
        EXPECT_EQ(std::set<std::string>{}, Entries(w.Backups()));

        w.clock.Advance(1000);
        EXPECT_EQ((Copies{{4, Second1}}), w.Tick());
        if (c.cleo) {
            EXPECT_EQ((std::set<std::string>{"GTASAsf4.b", "cs3.sav"}), Entries(w.Folder(Second1)));
            EXPECT_EQ(ReadFile(w.Slot(4)), ReadFile(w.Copy(Second1, 4)));
            EXPECT_EQ(ReadFile(w.Cleo(4)), ReadFile(w.CleoCopy(Second1, 4)));
        } else {
            w.ExpectBackup(Second1, 4, w.Slot(4));
        }
    }
}

TEST_F(SaveWatcherTest, CleoFileWrittenWithTheSaveIsKeptBesideItsCopyAndNeverAStaleOne) {
    // The game saves slot 3 just before the first look; where CLEO keeps its saves, cs2.sav is
    // written a little before or after the save, or not at all (an old one stays). The watcher
    // looks once a second.
    const time_t saved = 1600000000;
    constexpr int None = 1000000; // no such write
    struct Case {
        const char* name;
        bool cleoInstalled;
        int oldCleo;   // an earlier save's CLEO file there before, its time from `saved`
        int writtenAt; // the tick before which the game writes its CLEO file
        int cleoTime;  // that file's time from `saved`
        int heldUntil; // its writer holds it before this tick
        bool lastPass; // the game has ended: the watcher's last pass, at the first look
        int copiedAt;
        bool kept; // the CLEO file written with the save is beside the copy
    };
    const int wait = saves::SaveWatcher::CleoWithinSeconds;
    const Case cases[] = {
        {"no CLEO", false, None, None, 0, 0, false, 0, false},
        {"written a little before the save", true, -3600, 0, -2, 0, false, 0, true},
        {"written a little after the save", true, -3600, 1, 2, 0, false, 1, true},
        {"written the next second, the first there is", true, None, 1, 1, 0, false, 1, true},
        {"an earlier save's left as it was", true, -3600, None, 0, 0, false, wait, false},
        {"none at all", true, None, None, 0, 0, false, wait, false},
        {"one written long after the save", true, None, 0, 60, 0, false, wait, false},
        {"held by its writer a while", true, -3600, 0, 1, 2, false, 2, true},
        {"held by its writer for good", true, -3600, 0, 1, None, false, wait, false},
        {"an earlier save's, on the last pass", true, -3600, None, 0, 0, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        if (c.cleoInstalled)
            MakeDirs(w.CleoFolder());
        if (c.oldCleo != None)
            w.WriteSave(w.Cleo(3), "an earlier save's scripts", saved + c.oldCleo);
        w.watcher.TakeBaseline(w.User());
        w.WriteSave(w.Slot(3), CompleteSave("saved", 1), saved);
        int tick = 0;
        w.view.beingWritten = [&](const wxString& path) {
            return path == w.Cleo(3) && tick < c.heldUntil;
        };
        const std::string written = "the scripts of this save";
        for (; tick <= c.copiedAt; ++tick) {
            SCOPED_TRACE(tick);
            if (tick == c.writtenAt)
                w.WriteSave(w.Cleo(3), written, saved + c.cleoTime);
            saves::TickResult result = w.watcher.Tick(w.User(), w.Install(), 0, c.lastPass);
            EXPECT_TRUE(result.newFailures.empty());
            if (tick < c.copiedAt) {
                EXPECT_TRUE(result.copied.empty());
                EXPECT_TRUE(w.watcher.HasPending());
            } else {
                ASSERT_EQ(1u, result.copied.size());
                EXPECT_EQ(c.kept, result.copied[0].cleo);
            }
            w.clock.Advance(1000);
        }
        const std::string stamp = StampAt(c.copiedAt);
        EXPECT_EQ(std::set<std::string>{stamp}, Entries(w.Backups()));
        EXPECT_EQ((c.kept ? std::set<std::string>{"GTASAsf3.b", "cs2.sav"}
                          : std::set<std::string>{"GTASAsf3.b"}),
                  Entries(w.Folder(stamp)));
        EXPECT_EQ(ReadFile(w.Slot(3)), ReadFile(w.Copy(stamp, 3)));
        if (c.kept) {
            // As written with the save, its time kept.
            EXPECT_EQ(written, ReadFile(w.CleoCopy(stamp, 3)));
            EXPECT_EQ(platform::ModificationTime(w.Cleo(3)),
                      platform::ModificationTime(w.CleoCopy(stamp, 3)));
        }
        // The catalogue knows it keeps one.
        const saves::BackupId id = w.backups->Find(0, stamp);
        ASSERT_NE(saves::NoBackup, id);
        EXPECT_EQ(3, w.backups->Get(id).slot);
        EXPECT_EQ(c.kept, w.backups->Get(id).cleo);
        // Nothing more is taken of that save.
        EXPECT_TRUE(w.watcher.Tick(w.User(), w.Install(), 0).copied.empty());
    }
}

TEST_F(SaveWatcherTest, ASaveHeldByItsNewestBackupIsBackedUpAgainWhenItsCleoFileDiffers) {
    MakeDirs(CleoFolder());
    const time_t saved = 1600000000;
    WriteSave(Slot(2), CompleteSave("two", 1), saved);
    WriteSave(Cleo(2), "first scripts", saved);
    EXPECT_EQ((Copies{{2, Second0}}), Tick());
    clock.Advance(1000);
    // Saved again with the same bytes: held by that backup as long as its CLEO file is too.
    WriteSave(Slot(2), CompleteSave("two", 1), saved + 10);
    WriteSave(Cleo(2), "first scripts", saved + 10);
    EXPECT_EQ(Copies{}, Tick());
    clock.Advance(1000);
    WriteSave(Slot(2), CompleteSave("two", 1), saved + 20);
    WriteSave(Cleo(2), "other scripts", saved + 20);
    EXPECT_EQ((Copies{{2, StampAt(2)}}), Tick());
    EXPECT_EQ("other scripts", ReadFile(CleoCopy(StampAt(2), 2)));
}

TEST_F(SaveWatcherTest, ACopyThatFailedItsCheckAndCannotBeRemovedIsTold) {
    WriteSave(Slot(4), CompleteSave("old", 1), 1600000000);
    watcher.TakeBaseline(User());
    WriteSave(Slot(4), CompleteSave("new", 2), 1600000100);
    // Just when the copy is in place, its writer is back at it, and the copy's folder cannot go:
    // the backups folder may no longer change (Linux), or a program holds the copy (Windows).
#ifdef __WINDOWS__
    std::unique_ptr<testing_files::InUse> held;
    const unsigned long refusal = ERROR_SHARING_VIOLATION;
#else
    if (!testing_files::HasRootPowers())
        GTEST_SKIP() << "making the backups folder unchangeable (chattr +i) needs root";
    const unsigned long refusal = EPERM;
#endif
    bool struck = false;
    view.beingWritten = [&](const wxString& path) {
        if (struck || path != Slot(4) || !Exists(Copy(Second0, 4)))
            return false;
#ifdef __WINDOWS__
        held = std::make_unique<testing_files::InUse>(Copy(Second0, 4));
        EXPECT_TRUE(held->ok());
#else
        EXPECT_TRUE(SetImmutable(Backups()));
#endif
        return struck = true;
    };

    const saves::TickResult result = watcher.Tick(User(), wxString(), 0);
    ASSERT_TRUE(struck);
    EXPECT_TRUE(result.copied.empty());
    // The player is told where the copy stays, and why.
    ASSERT_EQ(1u, result.newFailures.size());
    EXPECT_EQ(4, result.newFailures[0].slot);
    const wxString why = result.newFailures[0].why;
    EXPECT_NE(wxString::npos, why.find(Folder(Second0))) << why;
    EXPECT_NE(wxString::npos, why.find(wxSysErrorMsgStr(refusal))) << why;
    EXPECT_TRUE(watcher.HasPending());

    // The save is taken again once the folder may change.
#ifdef __WINDOWS__
    held.reset();
#else
    ASSERT_TRUE(SetImmutable(Backups(), false));
#endif
    clock.Advance(1000);
    EXPECT_EQ((Copies{{4, Second1}}), Tick());
    ExpectBackup(Second1, 4, Slot(4));
}

TEST_F(SaveWatcherTest, BytesTellAChangeAndIdenticalSavesAreKeptOnce) {
    const time_t first = 1600000000;
    const std::string a = CompleteSave("a", 1), b = CompleteSave("b", 1);
    watcher.TakeBaseline(User());
    WriteSave(Slot(1), a, first);
    EXPECT_EQ((Copies{{1, Second0}}), Tick());
    struct Step {
        const char* name;
        const std::string& bytes;
        time_t time;
        bool copied;
    };
    const Step steps[] = {
        {"the same bytes saved again later", a, first + 100, false},
        // FAT and exFAT keep file times in two-second steps.
        {"other bytes within the same file time", b, first + 100, true},
        {"the first bytes again", a, first + 200, true},
        {"and once more", a, first + 300, false},
    };
    std::set<std::string> folders = {Second0};
    int second = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        clock.Advance(1000);
        ++second;
        WriteSave(Slot(1), step.bytes, step.time);
        const Copies expected = step.copied ? Copies{{1, StampAt(second)}} : Copies{};
        EXPECT_EQ(expected, Tick());
        EXPECT_TRUE(failures.empty());
        EXPECT_FALSE(watcher.HasPending());
        if (step.copied) {
            ExpectBackup(StampAt(second), 1, Slot(1));
            folders.insert(StampAt(second));
        }
        EXPECT_EQ(folders, Entries(Backups()));
    }
}

TEST_F(SaveWatcherTest, ReadOnlySaveIsBackedUp) {
    struct Case {
        const char* name;
        std::function<bool(const wxString& save)> lock;
    };
    const Case cases[] = {
#ifndef __WINDOWS__
        {"read-only",
         [](const wxString& save) { return ::chmod(Native(save).c_str(), 0444) == 0; }},
#endif
        // Not even root may write it, so the case holds whoever runs the tests.
        {"unchangeable", [](const wxString& save) { return SetImmutable(save); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        w.watcher.TakeBaseline(w.User());
        w.WriteSave(w.Slot(7), CompleteSave("locked", 7), 1600000000);
        ASSERT_ROOT_STEP(c.lock(w.Slot(7)), std::string("a save that is ") + c.name);

        EXPECT_EQ((Copies{{7, Second0}}), w.Tick());
        EXPECT_TRUE(w.failures.empty());
        EXPECT_FALSE(w.watcher.HasPending());
        w.ExpectBackup(Second0, 7, w.Slot(7));
    }
}

#ifndef __WINDOWS__
TEST_F(SaveWatcherTest, SaveTheRunningGameHoldsOpenIsWaitedFor) {
    WriteSave(Slot(1), CompleteSave("held", 1), 1600000000);
    // The game leads its own process group and holds the save open for writing until told.
    int commands[2], answers[2];
    ASSERT_EQ(0, ::pipe(commands));
    ASSERT_EQ(0, ::pipe(answers));
    const std::string save = Native(Slot(1));
    const pid_t game = ::fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        ::setpgid(0, 0);
        const int fd = ::open(save.c_str(), O_WRONLY);
        (void)!::write(answers[1], fd >= 0 ? "h" : "x", 1);
        char command = 0;
        (void)!::read(commands[0], &command, 1);
        ::close(fd);
        (void)!::write(answers[1], "c", 1);
        while (::read(commands[0], &command, 1) > 0) {
        }
        ::_exit(0);
    }
    ::setpgid(game, game);
    ::close(commands[0]);
    ::close(answers[1]);
    struct End {
        pid_t pid;
        int fd;
        ~End() {
            ::close(fd);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } end{game, commands[1]};
    char answer = 0;
    ASSERT_EQ(1, ::read(answers[0], &answer, 1));
    ASSERT_EQ('h', answer);

    EXPECT_EQ(Copies{}, Tick(false, game));
    EXPECT_TRUE(watcher.HasPending());
    // The last pass leaves it too while the game still holds it.
    EXPECT_EQ(Copies{}, Tick(true, game));
    EXPECT_EQ(std::set<std::string>{}, Entries(Backups()));

    ASSERT_EQ(1, ::write(commands[1], "c", 1));
    ASSERT_EQ(1, ::read(answers[0], &answer, 1));
    ::close(answers[0]);
    clock.Advance(1000);
    EXPECT_EQ((Copies{{1, Second1}}), Tick(false, game));
    EXPECT_TRUE(failures.empty());
    ExpectBackup(Second1, 1, Slot(1));
}

// Runs `body` in a child process that gets `seconds` to finish and returns what `body` returned,
// so a call that blocks fails the test instead of holding up the suite.
bool RunInChild(int seconds, const std::function<std::string()>& body, std::string* out,
                std::string* why) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        *why = "no pipe";
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        *why = "no fork";
        return false;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::alarm(static_cast<unsigned>(seconds));
        const std::string text = body();
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(pipeEnds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                ::_exit(3);
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            out->append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        *why = WTERMSIG(status) == SIGALRM
                   ? "did not finish in time"
                   : std::string("killed by ") + strsignal(WTERMSIG(status));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = "ended with " + std::to_string(WEXITSTATUS(status));
        return false;
    }
    return true;
}

TEST_F(SaveWatcherTest, SlotThatIsNoFileIsReportedOncePerSaveAndLeavesNothing) {
    struct Case {
        const char* name;
        std::function<bool(const wxString& slot)> make;
    };
    const Case cases[] = {
        // A copy that opened it the ordinary way would wait for a writer for ever.
        {"a pipe", [](const wxString& slot) { return ::mkfifo(Native(slot).c_str(), 0644) == 0; }},
        {"a folder", [](const wxString& slot) { return ::mkdir(Native(slot).c_str(), 0755) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        w.watcher.TakeBaseline(w.User());
        ASSERT_TRUE(c.make(w.Slot(4)));
        Watched::SetTime(w.Slot(4), 1600000000);
        w.WriteSave(w.Slot(2), CompleteSave("fine", 2), 1600000001);

        // Each tick as "copies / failures"; the slot gets a new time before tick 6.
        std::string ticks, why;
        const bool finished = RunInChild(
            5,
            [&] {
                std::string text;
                for (int tick = 0; tick < 9; ++tick) {
                    if (tick == 6)
                        Watched::SetTime(w.Slot(4), 1600000100);
                    for (const auto& [slot, stamp] : w.Tick(tick == 4))
                        text += std::to_string(slot) + "@" + stamp + " ";
                    text += "/";
                    for (int slot : w.failures)
                        text += " " + std::to_string(slot);
                    text += "\n";
                    w.clock.Advance(1000);
                }
                return text;
            },
            &ticks, &why);
        ASSERT_TRUE(finished) << "the ticks " << why;
        // Found at tick 0, steady at tick 2; the last pass (tick 4) retries it quietly; changed
        // before tick 6, it is a new save, steady and reported again at tick 8.
        EXPECT_EQ("2@" + Second0 +
                      " /\n"
                      "/\n"
                      "/ 4\n"
                      "/\n"
                      "/\n"
                      "/\n"
                      "/\n"
                      "/\n"
                      "/ 4\n",
                  ticks);
        EXPECT_EQ(std::set<std::string>{Second0}, Entries(w.Backups()));
        w.ExpectBackup(Second0, 2, w.Slot(2));
        EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf2.b", "GTASAsf4.b"}),
                  Entries(w.User()));
    }
}

TEST_F(SaveWatcherTest, SlotLinkedToAFileElsewhereIsSeenThoughTheFolderShowsNothing) {
    struct Case {
        const char* name;
        bool link;
        Copies copied;
    };
    const Case cases[] = {
        {"link to a save elsewhere", true, {{6, Second1}}},
        // The contrast: a plain save changed where the folder shows nothing is not looked at.
        {"plain save", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        TempDir elsewhere;
        const wxString save = c.link ? elsewhere / "real save.b" : w.Slot(6);
        w.WriteSave(save, CompleteSave("old", 1), 1600000000);
        if (c.link) {
            ASSERT_EQ(0, ::symlink(Native(save).c_str(), Native(w.Slot(6)).c_str()));
        }
        int calls = 0;
        w.view.maybeChanged = [&](const wxString&) { return ++calls == 1; };
        w.watcher.TakeBaseline(w.User());
        EXPECT_EQ(Copies{}, w.Tick());

        w.WriteSave(save, CompleteSave("new", 2), 1600000100, 7);
        w.clock.Advance(1000);
        EXPECT_EQ(c.copied, w.Tick());
        if (!c.link)
            continue;
        // The backup holds the save itself, not a second link to it.
        w.ExpectBackup(Second1, 6, save);
        struct stat info {};
        ASSERT_EQ(0, ::lstat(Native(w.Copy(Second1, 6)).c_str(), &info));
        EXPECT_TRUE(S_ISREG(info.st_mode));
    }
}

TEST_F(SaveWatcherTest, ACopyWhosePermissionBitsAreRefusedIsKeptAndToldOnce) {
    // As on a FAT stick, which keeps no permission bits: in a child the system refuses them.
    watcher.TakeBaseline(User());
    WriteSave(Slot(1), CompleteSave("one", 1), 1600000000);
    WriteSave(Slot(2), CompleteSave("two", 2), 1600000001);
    // Each tick as "copies/told"; slot 1 is saved again before the second.
    std::string ticks, why;
    const bool finished = RunInChild(
        5,
        [&] {
            if (!testing_files::RefuseSystemCall(SYS_fchmod))
                return std::string("no refusal");
            std::string text;
            for (int tick = 1; tick <= 2; ++tick) {
                if (tick == 2) {
                    clock.Advance(1000);
                    WriteSave(Slot(1), CompleteSave("one again", 3), 1600000100);
                }
                const saves::TickResult result = watcher.Tick(User(), wxString(), 0);
                text += std::to_string(result.copied.size()) + "/";
                for (const saves::SlotFailure& note : result.notKept)
                    text += std::to_string(note.slot) + ": " + std::string(note.why.utf8_str());
                text += result.newFailures.empty() ? " " : " failed ";
            }
            return text;
        },
        &ticks, &why);
    ASSERT_TRUE(finished) << why;
    EXPECT_EQ("2/1: " + std::string(wxSysErrorMsgStr(EPERM).utf8_str()) + " 1/ ", ticks);
    // Every copy is kept as a backup, with the save's bytes and time.
    EXPECT_EQ((std::set<std::string>{Second0, Second1, StampAt(2)}), Entries(Backups()));
    ExpectBackup(Second1, 2, Slot(2));
    ExpectBackup(StampAt(2), 1, Slot(1));
    EXPECT_EQ(CompleteSave("one", 1), ReadFile(Copy(Second0, 1)));
}

#endif

} // namespace

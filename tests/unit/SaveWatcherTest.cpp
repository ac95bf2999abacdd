// The auto-backup watcher over real save files in a temporary user folder, with a clock that
// moves only when a test says so and a view of the files a test can bend where it plays a
// writer still at work or a folder that shows no sign of a change.
#include "core/saves/SaveWatcher.h"
#include "core/platform/FileTimes.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"
#include "tests/FakeWorld.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using testing_files::Entries;
using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::ReadFile;
using testing_files::SetImmutable;
using testing_files::TempDir;
using testing_files::WriteFile;
using testing_world::FakeClock;

namespace {

// The stamps of the fake clock's first seconds.
const std::string Second0 = "2021-2-27_09-05-07";
const std::string Second1 = "2021-2-27_09-05-08";

// The system's view of the files unless a test gives its own answer.
class TestView : public saves::SaveFileView {
public:
    using SaveFileView::SaveFileView;
    std::function<bool(const wxString& path)> beingWritten;
    std::function<bool(const wxString& folder)> maybeChanged;

    bool BeingWritten(const wxString& path, long gamePid) override {
        return beingWritten ? beingWritten(path) : SaveFileView::BeingWritten(path, gamePid);
    }
    bool MaybeChanged(const wxString& folder) override {
        return maybeChanged ? maybeChanged(folder) : SaveFileView::MaybeChanged(folder);
    }
};

using Copies = std::vector<std::pair<int, std::string>>; // slot, stamp

// A user folder with its Backups folder, watched with a fake clock and no game running.
struct Watched {
    Watched() { MakeDirs(Backups()); }

    wxString User() const { return dir.path(); }
    wxString Backups() const { return saves::BackupsFolderPath(User()); }
    wxString Slot(int slot) const { return saves::SlotFilePath(User(), saves::SlotText(slot)); }
    wxString Copy(const std::string& stamp, int slot) const {
        return saves::BackupCopyPath(User(), wxString::FromUTF8(stamp), saves::SlotText(slot));
    }

    // Writes a save with a modification time of its own, milliseconds included.
    static void WriteSave(const wxString& path, const std::string& bytes, time_t seconds,
                          long ms = 0) {
        WriteFile(path, bytes);
        const struct timespec times[2] = {{seconds, ms * 1000000}, {seconds, ms * 1000000}};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, Native(path).c_str(), times, 0));
    }

    // One tick; what it copied, as (slot, stamp). The failures it reported go to `failures`.
    Copies Tick() {
        const saves::TickResult result = watcher.Tick(User(), 0);
        failures = result.newFailures;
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
        EXPECT_EQ(std::set<std::string>{name},
                  Entries(saves::BackupFolderPath(User(), wxString::FromUTF8(stamp))));
        EXPECT_EQ(ReadFile(save), ReadFile(Copy(stamp, slot)));
        bool exists = false;
        const wxDateTime copied = platform::ModificationTime(Copy(stamp, slot), &exists);
        ASSERT_TRUE(exists);
        EXPECT_EQ(platform::ModificationTime(save), copied);
    }

    TempDir dir;
    FakeClock clock;
    platform::ProcessProbe probe;
    TestView view{probe};
    saves::SaveWatcher watcher{view, clock};
    std::vector<int> failures; // of the latest Tick
};

class SaveWatcherTest : public ::testing::Test, protected Watched {};

TEST_F(SaveWatcherTest, ChangedSaveIsCopiedOnceAndTheBaselineNotAtAll) {
    WriteSave(Slot(1), "first save", 1600000000, 250);
    WriteSave(Slot(2), "second save", 1600000100, 500);
    watcher.TakeBaseline(User());
    EXPECT_EQ(Copies{}, Tick());
    EXPECT_EQ(std::set<std::string>{}, Entries(Backups()));

    // The game saves into slot 2: same size, new bytes, a time with milliseconds.
    WriteSave(Slot(2), "second SAVE", 1600000200, 123);
    EXPECT_EQ((Copies{{2, Second0}}), Tick());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(Second0, std::string(watcher.LastStamp().utf8_str()));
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
    WriteSave(Slot(5), "fifth save", 1600000300);
    WriteSave(Slot(1), "first save", 1600000000, 251);
    EXPECT_EQ((Copies{{1, "2021-2-27_09-05-10"}}), Tick());
    clock.Advance(1000);
    EXPECT_EQ((Copies{{5, "2021-2-27_09-05-11"}}), Tick());
    ExpectBackup("2021-2-27_09-05-10", 1, Slot(1));
    ExpectBackup("2021-2-27_09-05-11", 5, Slot(5));
}

TEST_F(SaveWatcherTest, SaveHeldByItsWriterIsCopiedOnlyOnceReleased) {
    WriteSave(Slot(3), "old", 1600000000);
    watcher.TakeBaseline(User());
    bool held = true;
    view.beingWritten = [&](const wxString& path) { return held && path == Slot(3); };

    WriteSave(Slot(3), "new", 1600000100);
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(Copies{}, Tick());
        EXPECT_TRUE(failures.empty());
        clock.Advance(1000);
    }
    EXPECT_EQ(std::set<std::string>{}, Entries(Backups()));

    // Nothing shows in the folder any more when the writer lets go: the watcher remembers.
    held = false;
    EXPECT_EQ((Copies{{3, "2021-2-27_09-05-10"}}), Tick());
    clock.Advance(1000);
    EXPECT_EQ(Copies{}, Tick());
    EXPECT_EQ(std::set<std::string>{"2021-2-27_09-05-10"}, Entries(Backups()));
    ExpectBackup("2021-2-27_09-05-10", 3, Slot(3));
}

TEST_F(SaveWatcherTest, TwoSavesInOneSecondGoIntoTwoFolders) {
    watcher.TakeBaseline(User());
    WriteSave(Slot(1), "one", 1600000000);
    WriteSave(Slot(2), "two", 1600000001);

    // The second save's backup would go into the first one's folder: it waits, and that is no
    // failure, however often the watcher looks within the same second.
    EXPECT_EQ((Copies{{1, Second0}}), Tick());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(Copies{}, Tick());
    EXPECT_TRUE(failures.empty());
    clock.Advance(1000);
    EXPECT_EQ((Copies{{2, Second1}}), Tick());
    EXPECT_TRUE(failures.empty());
    clock.Advance(1000);
    EXPECT_EQ(Copies{}, Tick());

    EXPECT_EQ((std::set<std::string>{Second0, Second1}), Entries(Backups()));
    ExpectBackup(Second0, 1, Slot(1));
    ExpectBackup(Second1, 2, Slot(2));
}

TEST_F(SaveWatcherTest, FailedBackupIsReportedOnceAndRetriedUntilItWorks) {
    auto mountSmall = [](const wxString& b) {
        return ::mount("tmpfs", Native(b).c_str(), "tmpfs", 0, "size=64k") == 0;
    };
    auto unmount = [](const wxString& b) { return ::umount2(Native(b).c_str(), MNT_DETACH) == 0; };
    struct Case {
        const char* name;
        std::function<bool(const wxString& backups)> breakIt;
        std::function<bool(const wxString& backups)> mend;
        bool mayBeRefused; // a mount needs privileges a test machine may not give
    };
    const Case cases[] = {
        {"no Backups folder", [](const wxString& b) { return saves::RemoveFolderTree(b); },
         [](const wxString& b) { return wxFileName::Mkdir(b); }, false},
        {"Backups folder cannot be changed",
         [](const wxString& b) { return SetImmutable(b, true); },
         [](const wxString& b) { return SetImmutable(b, false); }, false},
        // The backup folder is made, but the copy runs out of room half way.
        {"Backups folder full", mountSmall, unmount, true},
    };
    // Saves of about the real size, too big for the small file system.
    auto save = [](char fill) { return std::string(200 * 1024, fill); };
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
        w.WriteSave(w.Slot(1), save('1'), 1600000000);
        w.WriteSave(w.Slot(2), save('2'), 1600000001);
        if (!c.breakIt(w.Backups())) {
            if (c.mayBeRefused)
                GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
            FAIL() << "could not make the backup fail";
        }
        EXPECT_EQ(Copies{}, tick({1, 2}));
        quiet = true;
        EXPECT_EQ(Copies{}, tick({}));
        EXPECT_EQ(Copies{}, tick({}));
        EXPECT_EQ(std::set<std::string>{}, Entries(w.Backups())); // no half-made backup left
        ASSERT_TRUE(c.mend(w.Backups()));

        EXPECT_EQ((Copies{{1, "2021-2-27_09-05-10"}}), tick({}));
        EXPECT_EQ((Copies{{2, "2021-2-27_09-05-11"}}), tick({}));
        EXPECT_EQ(Copies{}, tick({}));
        w.ExpectBackup("2021-2-27_09-05-10", 1, w.Slot(1));
        w.ExpectBackup("2021-2-27_09-05-11", 2, w.Slot(2));

        // A later save that fails is a new failure, reported once again.
        ASSERT_TRUE(c.breakIt(w.Backups()));
        quiet = false;
        w.WriteSave(w.Slot(1), save('3'), 1600000100);
        EXPECT_EQ(Copies{}, tick({1}));
        quiet = true;
        EXPECT_EQ(Copies{}, tick({}));
        ASSERT_TRUE(c.mend(w.Backups()));
        EXPECT_EQ((Copies{{1, "2021-2-27_09-05-15"}}), tick({}));
        w.ExpectBackup("2021-2-27_09-05-15", 1, w.Slot(1));
    }
}

TEST_F(SaveWatcherTest, SaveRewrittenDuringTheCopyIsNotKept) {
    WriteSave(Slot(4), "old", 1600000000);
    watcher.TakeBaseline(User());
    WriteSave(Slot(4), "new", 1600000100);
    // The writer is back at the save by the time the copy is done, and gone again after.
    int looks = 0;
    view.beingWritten = [&](const wxString& path) { return path == Slot(4) && ++looks == 2; };

    EXPECT_EQ(Copies{}, Tick());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(std::set<std::string>{}, Entries(Backups()));

    clock.Advance(1000);
    EXPECT_EQ((Copies{{4, Second1}}), Tick());
    ExpectBackup(Second1, 4, Slot(4));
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
        w.WriteSave(save, "old", 1600000000);
        if (c.link) {
            ASSERT_EQ(0, ::symlink(Native(save).c_str(), Native(w.Slot(6)).c_str()));
        }
        int calls = 0;
        w.view.maybeChanged = [&](const wxString&) { return ++calls == 1; };
        w.watcher.TakeBaseline(w.User());
        EXPECT_EQ(Copies{}, w.Tick());

        w.WriteSave(save, "new", 1600000100, 7);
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

} // namespace

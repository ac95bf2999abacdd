// The backups catalogue over real folders: what it reads of each backup, what it keeps of them
// between runs, and how the operations keep it current without a second listing.
#include "core/saves/BackupCatalogue.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "core/saves/BackupIndex.h"
#include "core/saves/RecordFile.h"
#include "core/saves/SaveSlots.h"
#include "tests/PumpEvents.h"
#include "tests/TestCatalogue.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>
#ifndef __WINDOWS__
#include <cerrno>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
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
using testing_files::TestCatalogue;
using testing_files::WriteFile;
using Seen = TestCatalogue::Seen;
using W = saves::Wholeness;

namespace {

// A save file whose name (bytes 9 to 29) is `name`.
std::string SaveBytes(const std::string& name) {
    return std::string(9, '\x01') + name + std::string(1, '\0') + std::string(40, '\x7f');
}

// A whole save's size with a wrong checksum: a copy torn where nobody can see it by the size.
std::string TornSave(const std::string& name) {
    std::string bytes = CompleteSave(name, 3);
    bytes[1000] = static_cast<char>(bytes[1000] + 1);
    return bytes;
}

// Every long-work report, for tests that look at what the window would show.
class Recorder : public saves::CatalogueListener {
public:
    void Resetting() override {}
    void Reset() override { ++resets; }
    void Added(saves::BackupId) override { ++added; }
    void Removing(saves::BackupId) override { ++removed; }
    void Changed(saves::BackupId) override { ++changed; }
    void Working(const saves::CatalogueWork& work) override { works.push_back(work); }
    bool Checked() const {
        for (const saves::CatalogueWork& work : works) {
            if (work.kind == saves::CatalogueWork::Kind::Checking)
                return true;
        }
        return false;
    }
    int resets = 0, added = 0, removed = 0, changed = 0;
    std::vector<saves::CatalogueWork> works;
};

class BackupCatalogueTest : public ::testing::Test {
protected:
    BackupCatalogueTest() { MakeDirs(Backups()); }
    wxString User() const { return dir / "user"; }
    wxString Backups() const { return User() + "/Backups"; }
    wxString Index() const { return dir / "data/backups-index.txt"; }
    void Backup(const std::string& stamp, const std::string& file, const std::string& bytes) {
        MakeDirs(Backups() + "/" + stamp);
        WriteFile(Backups() + "/" + stamp + "/" + file, bytes);
    }
    // A catalogue as a new run of the program has it: read from disk (and its index).
    std::map<std::string, Seen> Read(Recorder* recorder = nullptr) {
        TestCatalogue catalogue(Index());
        catalogue->SetListener(recorder);
        EXPECT_TRUE(catalogue.LoadNow(User()));
        return catalogue.Backups();
    }

    TempDir dir;
};

#ifndef __WINDOWS__
// The backups as the unprivileged user "nobody" reads them, in a child process, so that a folder
// with no permissions really cannot be listed: one line "stamp name slot" each.
std::string ReadAsNobody(const wxString& user, const wxString& index) {
    const std::optional<std::string> read = testing_files::RunInChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        std::string out;
        TestCatalogue catalogue(index);
        if (!catalogue.LoadNow(user))
            ::_exit(5);
        for (const auto& [stamp, seen] : catalogue.Backups())
            out += stamp + ' ' + seen.name + ' ' + seen.slot + '\n';
        return out;
    });
    EXPECT_TRUE(read.has_value()) << "the child could not read the backups as nobody";
    return read.value_or(std::string());
}
#endif

} // namespace

TEST_F(BackupCatalogueTest, OneBackupPerFolderWithTheNameSlotAndWholenessOfItsFirstEntry) {
    WriteFile(Backups() + "/loose file.b", SaveBytes("Loose"));
    WriteFile(Backups() + "/GTASAsf2.b", SaveBytes("Not in a folder"));
    MakeDirs(Backups() + "/2021-1-1_00-00-00");
    Backup("2021-2-27_09-05-07", "GTASAsf4.b", SaveBytes("Grove Street"));
    Backup("holiday pictures", "GTASAsf8.b", SaveBytes("Los Santos"));
    MakeDirs(Backups() + "/2021-3-3_10-00-00/nested");
    WriteFile(Backups() + "/2021-3-3_10-00-00/nested/GTASAsf1.b", SaveBytes("Deeper"));
    Backup("2021-4-4_10-00-00", "notes.txt", "123456789Badlands");
    Backup("2021-5-5_10-00-00", "GTASAsf3.b", "tiny");
    Backup("2021-6-6_10-00-00", "GTASAsf5.b", CompleteSave("Whole"));
    // The size of a whole save is not enough: its checksum is looked at too.
    Backup("2021-7-7_10-00-00", "GTASAsf6.b", TornSave("Torn"));
    // A mod's save of another size is whole by its marker and sum alone; torn, it is not.
    Backup("2021-8-8_10-00-00", "GTASAsf7.b", CompleteSave("Mod", 4, 227 * 1024));
    std::string tornMod = CompleteSave("Mod torn", 5, 197 * 1024);
    tornMod[1000] = static_cast<char>(tornMod[1000] + 1);
    Backup("2021-9-9_10-00-00", "GTASAsf2.b", tornMod);
    // The game's size and the right sum, but not the first block's marker.
    std::string unmarked = CompleteSave("Unmarked", 6);
    unmarked[0] = 'b';
    Backup("2021-10-10_10-00-00", "GTASAsf1.b", testing_files::WithSum(unmarked));

    const std::map<std::string, Seen> expected = {
        {"2021-1-1_00-00-00", {"", "", W::NotWhole}},
        {"2021-2-27_09-05-07", {"Grove Street", "4", W::NotWhole}},
        {"holiday pictures", {"Los Santos", "8", W::NotWhole}},
        {"2021-3-3_10-00-00", {"", "", W::NotWhole}},
        {"2021-4-4_10-00-00", {"Badlands", "", W::NotWhole}},
        {"2021-5-5_10-00-00", {"", "3", W::NotWhole}},
        {"2021-6-6_10-00-00", {"Whole", "5", W::Whole}},
        {"2021-7-7_10-00-00", {"Torn", "6", W::NotWhole}},
        {"2021-8-8_10-00-00", {"Mod", "7", W::Whole}},
        {"2021-9-9_10-00-00", {"Mod torn", "2", W::NotWhole}},
        {"2021-10-10_10-00-00", {"Unmarked", "1", W::NotWhole}},
    };
    EXPECT_EQ(expected, Read());
    // Read again, now with what the first run kept: the same.
    EXPECT_EQ(expected, Read());
}

// The first entry the system lists in the folder `folder` (nothing picked over it).
std::string ListedFirst(const wxString& folder) {
    const wxFileName name = wxFileName::DirName(folder);
    wxFileName parent = name;
    parent.RemoveLastDir();
    return std::string(
        platform::ReadSubfolder(parent.GetPath(), name.GetDirs().Last(), 0).entry.utf8_str());
}

TEST(Folders, TheEntryPickedStandsForTheFolderWhateverTheSystemListsFirst) {
    // "main..." stands for the folder, a name ending in ".k" is marked 3.
    platform::EntryNames names;
    names.main = [](std::string_view name) { return name.substr(0, 4) == "main"; };
    names.mark = [](std::string_view name) {
        return name.size() > 2 && name.substr(name.size() - 2) == ".k" ? 3 : -1;
    };
    TempDir dir;
    // Folders of a main file and another, until the system has listed each of them first (in
    // the names' hash order on ext4, by when they were made on tmpfs, by name on NTFS: the other
    // is named to come before or after it).
    std::set<std::string> listedFirst;
    for (int n = 0; n < 200 && listedFirst.size() < 2; ++n) {
        const wxString folder = dir / wxString::Format("folder%d", n);
        MakeDirs(folder);
        const std::string main = "main" + std::to_string(n),
                          other = (n % 4 < 2 ? "a" : "z") + std::to_string(n) + ".k";
        for (const std::string& file : n % 2 ? std::vector{main, other} : std::vector{other, main})
            WriteFile(folder + "/" + file, file + " bytes, and more");
        const std::string first = ListedFirst(folder);
        listedFirst.insert(first == main ? "main" : "other");
        SCOPED_TRACE(first);
        for (const platform::Subfolder& read :
             {platform::ReadSubfolder(dir.path(), wxString::Format("folder%d", n), 4, &names)}) {
            EXPECT_EQ(main, std::string(read.entry.utf8_str()));
            EXPECT_EQ(1u << 3, read.marks);
            EXPECT_EQ("main", read.entryHead);
            EXPECT_EQ(static_cast<long long>(main.size() + 16), read.entrySize);
        }
    }
    ASSERT_EQ((std::set<std::string>{"main", "other"}), listedFirst)
        << "the system listed the main file first every time, or never";
    // The listing of them all picks alike; a folder of other files alone stands by its first.
    MakeDirs(dir / "other files");
    WriteFile(dir / "other files/a", "a");
    WriteFile(dir / "other files/b", "b");
    size_t seen = 0;
    platform::ForEachSubfolder(
        dir.path(), 0, false, true,
        [&](platform::Subfolder& folder) {
            ++seen;
            if (folder.name == "other files")
                EXPECT_EQ(ListedFirst(dir / "other files"), std::string(folder.entry.utf8_str()));
            else
                EXPECT_TRUE(folder.entry.StartsWith("main")) << folder.entry;
            return true;
        },
        &names);
    EXPECT_GE(seen, 3u);
}

TEST_F(BackupCatalogueTest, ASaveWithItsCleoFileIsTheSlotsBackupWithCleoStateInEitherOrder) {
    // Each slot's copy and its CLEO file, made in both orders: on ext4 the names' hash order
    // decides what is listed first, on tmpfs (here /dev/shm, where there is one) the order they
    // were made in.
    std::vector<wxString> users = {User()};
#ifndef __WINDOWS__
    std::string shm = "/dev/shm/brimvale-test-XXXXXX";
    if (wxDirExists("/dev/shm") && ::mkdtemp(shm.data()))
        users.push_back(wxString(shm) + "/user");
    struct Remove {
        std::string folder;
        ~Remove() {
            if (folder.back() != 'X')
                (void)platform::RemoveFolderTree(wxString(folder));
        }
    } removeShm{shm};
#endif
    std::set<std::string> listedFirst;
    for (const wxString& user : users) {
        SCOPED_TRACE(std::string(user.utf8_str()));
        const wxString backups = saves::BackupsFolderPath(user);
        MakeDirs(backups);
        std::map<std::string, Seen> expected;
        std::map<std::string, bool> cleo;
        for (int slot = 1; slot <= saves::SlotCount; ++slot) {
            const wxString text = saves::SlotText(slot);
            for (const bool copyFirst : {true, false}) {
                const std::string stamp =
                    "2021-1-" + std::to_string(slot) + "_0" + (copyFirst ? "0" : "1") + "-00-00";
                const wxString folder = backups + "/" + stamp;
                MakeDirs(folder);
                const std::vector<wxString> files = {saves::SlotFileName(text),
                                                     saves::CleoFileName(text)};
                for (size_t i = 0; i < 2; ++i)
                    WriteFile(folder + "/" + files[copyFirst ? i : 1 - i],
                              (copyFirst ? i : 1 - i) == 0
                                  ? CompleteSave("Slot " + std::string(text.utf8_str()))
                                  : std::string("scripts"));
                listedFirst.insert(ListedFirst(folder).substr(0, 2) == "cs" ? "CLEO file" : "copy");
                expected[stamp] = {"Slot " + std::string(text.utf8_str()),
                                   std::string(text.utf8_str()), W::Whole};
                cleo[stamp] = true;
            }
        }
        // The player's file and a CLEO file without a slot's copy: as before, its first entry
        // stands for it (a backup of no slot, keeping no CLEO state); a CLEO file of another
        // slot beside a copy is no CLEO state of that copy's.
        MakeDirs(backups + "/2022-1-1_00-00-00");
        WriteFile(backups + "/2022-1-1_00-00-00/notes.txt", "123456789Notes");
        WriteFile(backups + "/2022-1-1_00-00-00/cs2.sav", "123456789Scripts");
        const std::string first = ListedFirst(backups + "/2022-1-1_00-00-00");
        expected["2022-1-1_00-00-00"] = {first == "notes.txt" ? "Notes" : "Scripts", "",
                                         W::NotWhole};
        cleo["2022-1-1_00-00-00"] = false;
        MakeDirs(backups + "/2022-1-2_00-00-00");
        WriteFile(backups + "/2022-1-2_00-00-00/GTASAsf3.b", CompleteSave("Three"));
        WriteFile(backups + "/2022-1-2_00-00-00/cs0.sav", "scripts of slot 1");
        expected["2022-1-2_00-00-00"] = {"Three", "3", W::Whole};
        cleo["2022-1-2_00-00-00"] = false;

        for (const bool again : {false, true}) { // the second time with the index
            SCOPED_TRACE(again ? "read again" : "read");
            TestCatalogue catalogue(Index());
            ASSERT_TRUE(catalogue.LoadNow(user));
            EXPECT_EQ(expected, catalogue.Backups());
            catalogue->ForEach([&](saves::BackupId id, const saves::Backup& backup) {
                SCOPED_TRACE(backup.stamp);
                EXPECT_EQ(cleo[backup.stamp], backup.cleo);
                EXPECT_EQ(cleo[backup.stamp], catalogue->Row(id).cleo);
                EXPECT_EQ(backup.cleo
                              ? platform::JoinPath(
                                    platform::JoinPath(backups, saves::FromUtf8(backup.stamp)),
                                    saves::CleoFileName(saves::SlotText(backup.slot)))
                              : wxString(),
                          catalogue->CleoCopyPath(id));
            });
        }
    }
#ifndef __WINDOWS__
    // Both orders came about (the test shows nothing where they did not).
    EXPECT_EQ((std::set<std::string>{"CLEO file", "copy"}), listedFirst);
#endif
}

TEST_F(BackupCatalogueTest, MissingBackupsFolderGivesNoBackups) {
    ASSERT_TRUE(platform::RemoveFolderTree(Backups()));
    EXPECT_TRUE(Read().empty());
    WriteFile(Backups(), "a file, not a folder");
    EXPECT_TRUE(Read().empty());
}

#ifndef __WINDOWS__
// Links, permission bits and times to the nanosecond, as this system has them.
TEST_F(BackupCatalogueTest, BrokenLinksAmongTheFoldersDoNotStopTheReading) {
    Backup("2021-1-1_00-00-00", "GTASAsf5.b", SaveBytes("First"));
    ASSERT_EQ(0, ::symlink("no such folder", Native(Backups() + "/dangling").c_str()));
    ASSERT_EQ(0, ::symlink("loop", Native(Backups() + "/loop").c_str()));
    Backup("2021-9-9_00-00-00", "GTASAsf6.b", SaveBytes("Second"));
    // A backup folder whose only entry is a dangling link.
    MakeDirs(Backups() + "/2021-7-7_00-00-00");
    ASSERT_EQ(0, ::symlink("gone", Native(Backups() + "/2021-7-7_00-00-00/GTASAsf7.b").c_str()));

    const std::map<std::string, Seen> seen = Read();
    EXPECT_EQ((Seen{"First", "5", W::NotWhole}), seen.at("2021-1-1_00-00-00"));
    EXPECT_EQ((Seen{"Second", "6", W::NotWhole}), seen.at("2021-9-9_00-00-00"));
    ASSERT_EQ(1u, seen.count("2021-7-7_00-00-00"));
    EXPECT_EQ("", seen.at("2021-7-7_00-00-00").name);
}

TEST_F(BackupCatalogueTest, FolderThatCannotBeListedStillGivesABackup) {
    if (!testing_files::HasRootPowers())
        GTEST_SKIP() << "reading as another user (setpriv) needs root";
    Backup("2021-1-1_00-00-00", "GTASAsf1.b", SaveBytes("Readable"));
    Backup("2021-2-2_00-00-00", "GTASAsf2.b", SaveBytes("Locked away"));
    Backup("2021-3-3_00-00-00", "GTASAsf3.b", SaveBytes("Also readable"));
    for (const wxString& path : {dir.path(), User(), Backups(), Backups() + "/2021-1-1_00-00-00",
                                 Backups() + "/2021-3-3_00-00-00"})
        ASSERT_EQ(0, ::chmod(Native(path).c_str(), 0755));
    ASSERT_EQ(0, ::chmod(Native(Backups() + "/2021-2-2_00-00-00").c_str(), 0700));
    EXPECT_EQ("2021-1-1_00-00-00 Readable 1\n"
              "2021-2-2_00-00-00  \n"
              "2021-3-3_00-00-00 Also readable 3\n",
              ReadAsNobody(User(), dir / "nobody-index.txt"));
}

#endif

// A copy changed after it was checked is checked again, even with its size and modification
// time put back as they were (a tool that copies times, say).
TEST_F(BackupCatalogueTest, WhatTheIndexKeepsCountsOnlyForTheCopyItDescribes) {
    Backup("2021-1-1_00-00-00", "GTASAsf1.b", CompleteSave("Whole", 1));
    Backup("2021-1-2_00-00-00", "GTASAsf2.b", CompleteSave("Stays", 2));
    const wxString copy = Backups() + "/2021-1-1_00-00-00/GTASAsf1.b";
    ASSERT_TRUE(testing_files::SetModificationTime(copy, 1600000000, 250));
    Recorder first;
    ASSERT_EQ(W::Whole, Read(&first).at("2021-1-1_00-00-00").whole);
    EXPECT_TRUE(first.Checked());
    EXPECT_FALSE(saves::ReadBackupIndex(Index()).empty());
    // Known from the index: nothing to check.
    Recorder second;
    EXPECT_EQ(W::Whole, Read(&second).at("2021-1-1_00-00-00").whole);
    EXPECT_FALSE(second.Checked());

    WriteFile(copy, TornSave("Whole"));
    ASSERT_TRUE(testing_files::SetModificationTime(copy, 1600000000, 250));
    Recorder third;
    const std::map<std::string, Seen> seen = Read(&third);
    EXPECT_EQ(W::NotWhole, seen.at("2021-1-1_00-00-00").whole);
    EXPECT_EQ(W::Whole, seen.at("2021-1-2_00-00-00").whole);
    EXPECT_TRUE(third.Checked());
}

// An index written before a mod's saves counted as whole says NotWhole for them: it is of an
// earlier version, read as none, so that each copy is checked once more.
TEST_F(BackupCatalogueTest, AnIndexOfTheVersionBeforeModsSavesCountedIsCheckedAgain) {
    Backup("2021-1-1_00-00-00", "GTASAsf1.b", CompleteSave("Mod", 1, 227 * 1024));
    Backup("2021-1-2_00-00-00", "GTASAsf2.b", CompleteSave("Game", 2));
    const std::map<std::string, Seen> expected = Read();
    ASSERT_EQ(W::Whole, expected.at("2021-1-1_00-00-00").whole);
    // The records as the version before wrote them: the mod's save not whole, sealed with the
    // program's own key.
    const std::string written = ReadFile(Index());
    std::vector<std::string> lines;
    for (size_t start = written.find('\n') + 1; written.compare(start, 4, "end\t") != 0;) {
        const size_t end = written.find('\n', start);
        lines.push_back(written.substr(start, end - start));
        start = end + 1;
    }
    bool turned = false;
    for (std::string& line : lines) {
        // Fields: stamp, slot, size, modified, change key, whole, ...
        std::vector<size_t> starts = {0};
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', tab + 1))
            starts.push_back(tab + 1);
        if (starts.size() > 6 && line.substr(0, starts[1] - 1) == saves::Hex("2021-1-1_00-00-00") &&
            line.compare(starts[5], 2, "1\t") == 0) {
            line[starts[5]] = '0';
            turned = true;
        }
    }
    ASSERT_TRUE(turned);
    const auto keyLines =
        saves::ReadRecordFile(saves::BackupIndexKeyPath(Index()), "brimvale backups index key 1");
    ASSERT_TRUE(keyLines && keyLines->size() == 1 && (*keyLines)[0].size() == 1);
    saves::RecordKey key;
    ASSERT_TRUE(saves::FromHex((*keyLines)[0][0], key));
    ASSERT_TRUE(saves::WriteRecordFile(Index(), "brimvale backups index 3", lines, &key));

    EXPECT_TRUE(saves::ReadBackupIndex(Index()).empty());
    Recorder recorder;
    EXPECT_EQ(expected, Read(&recorder));
    EXPECT_TRUE(recorder.Checked());
    EXPECT_FALSE(saves::ReadBackupIndex(Index()).empty());
}

TEST_F(BackupCatalogueTest, DamagedIndexIsIgnoredAndWrittenAgain) {
    Backup("2021-1-1_00-00-00", "GTASAsf1.b", CompleteSave("Whole"));
    Backup("2021-1-2_00-00-00", "GTASAsf2.b", TornSave("Torn"));
    const std::map<std::string, Seen> expected = Read();
    ASSERT_EQ(W::Whole, expected.at("2021-1-1_00-00-00").whole);
    const std::string good = ReadFile(Index());
    ASSERT_FALSE(good.empty());

    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    // "1" (whole) and "0" swapped on a record: a line that still reads, with the sum now wrong.
    const size_t mark = flipped.find("\t1\t");
    ASSERT_NE(std::string::npos, mark);
    flipped[mark + 1] = '0';
    const Damage damages[] = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"not an index", "hello\n"},
        {"a record changed", flipped},
        {"a line added",
         good.substr(0, good.rfind("end")) + "x\ty\n" + good.substr(good.rfind("end"))},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        WriteFile(Index(), damage.bytes);
        EXPECT_TRUE(saves::ReadBackupIndex(Index()).empty());
        Recorder recorder;
        EXPECT_EQ(expected, Read(&recorder));
        EXPECT_TRUE(recorder.Checked());
        EXPECT_FALSE(saves::ReadBackupIndex(Index()).empty());
    }
    // The index lives outside the backups folder, which holds only backups.
    EXPECT_EQ((std::set<std::string>{"2021-1-1_00-00-00", "2021-1-2_00-00-00"}),
              Entries(Backups()));
}

#ifndef __WINDOWS__
// The index is only a help: where it cannot be written (a full disk, a folder that may not be
// changed), the backups are read all the same and nothing is left half-written.
TEST_F(BackupCatalogueTest, IndexThatCannotBeWrittenChangesNothing) {
    Backup("2021-1-1_00-00-00", "GTASAsf1.b", CompleteSave("Whole"));
    Backup("2021-1-2_00-00-00", "GTASAsf2.b", TornSave("Torn"));
    const std::map<std::string, Seen> expected = Read();
    const std::string before = ReadFile(Index());
    ASSERT_FALSE(before.empty());
    const wxString data = dir / "data";
    Backup("2021-1-3_00-00-00", "GTASAsf3.b", CompleteSave("New"));
    ASSERT_ROOT_STEP(SetImmutable(data), "making a file or folder unchangeable (chattr +i)");
    std::map<std::string, Seen> now = Read();
    EXPECT_TRUE(SetImmutable(data, false));
    EXPECT_EQ(3u, now.size());
    EXPECT_EQ((Seen{"New", "3", W::Whole}), now["2021-1-3_00-00-00"]);
    now.erase("2021-1-3_00-00-00");
    EXPECT_EQ(expected, now);
    EXPECT_EQ(before, ReadFile(Index()));
    EXPECT_EQ((std::set<std::string>{"backups-index.key", "backups-index.txt"}), Entries(data));
}
#endif

TEST_F(BackupCatalogueTest, OperationsKeepItCurrentWithoutAnotherListing) {
    Backup("2021-1-1_00-00-00", "GTASAsf1.b", CompleteSave("Old one", 1));
    Backup("2021-1-3_00-00-00", "GTASAsf1.b", CompleteSave("Newest one", 2));
    Backup("2021-1-2_00-00-00", "GTASAsf2.b", CompleteSave("Two", 3));
    TestCatalogue catalogue(Index());
    Recorder recorder;
    catalogue->SetListener(&recorder);
    ASSERT_TRUE(catalogue.LoadNow(User()));
    auto copy = [this](const char* stamp, const char* slot) {
        return saves::BackupCopyPath(User(), stamp, slot);
    };
    EXPECT_EQ(copy("2021-1-3_00-00-00", "1"), catalogue->NewestCopy(1));
    EXPECT_EQ(wxString(), catalogue->NewestCopy(3));

    // A backup made by the program: added at once, the newest of its slot.
    Backup("2021-1-4_00-00-00", "GTASAsf1.b", CompleteSave("Made now", 4));
    ASSERT_TRUE(testing_files::SetModificationTime(Backups() + "/2021-1-4_00-00-00/GTASAsf1.b",
                                                   1600000123, 456));
    const saves::BackupId made = catalogue->AddMade("2021-1-4_00-00-00", 1, true);
    ASSERT_NE(saves::NoBackup, made);
    EXPECT_EQ(1, recorder.added);
    EXPECT_EQ((Seen{"Made now", "1", W::Whole}), catalogue.Backups().at("2021-1-4_00-00-00"));
    EXPECT_EQ(copy("2021-1-4_00-00-00", "1"), catalogue->NewestCopy(1));
    EXPECT_EQ(std::vector<saves::BackupId>{made}, catalogue->CopiesWrittenAt(1, 1600000123456LL));
    EXPECT_EQ(std::vector<saves::BackupId>{}, catalogue->CopiesWrittenAt(2, 1600000123456LL));

    // Delete: gone from the disk (into the trash) and from the catalogue.
    EXPECT_EQ(1u, catalogue.RemoveNow({made}).removed);
    EXPECT_FALSE(Exists(Backups() + "/2021-1-4_00-00-00"));
    EXPECT_EQ(0u, catalogue.Backups().count("2021-1-4_00-00-00"));
    EXPECT_EQ(copy("2021-1-3_00-00-00", "1"), catalogue->NewestCopy(1));

#ifndef __WINDOWS__
    // A delete the system refuses keeps the backup, on disk and listed, and says why.
    const wxString locked = Backups() + "/2021-1-2_00-00-00";
    ASSERT_ROOT_STEP(SetImmutable(locked), "making a file or folder unchangeable (chattr +i)");
    const saves::BackupId two = catalogue->Find(0, "2021-1-2_00-00-00");
    ASSERT_NE(saves::NoBackup, two);
    const saves::BackupCatalogue::Removal refused = catalogue.RemoveNow({two});
    EXPECT_EQ(0u, refused.removed);
    EXPECT_EQ(1u, refused.failed);
    EXPECT_TRUE(refused.why.Contains(wxSysErrorMsgStr(EPERM))) << refused.why;
    EXPECT_EQ((Seen{"Two", "2", W::Whole}), catalogue.Backups().at("2021-1-2_00-00-00"));
    EXPECT_EQ(CompleteSave("Two", 3), ReadFile(locked + "/GTASAsf2.b"));

    // Delete All: every backup goes, files beside them stay; what could not go is still listed.
    WriteFile(Backups() + "/a note", "kept");
    const saves::BackupCatalogue::Removal all = catalogue.RemoveNow(catalogue->Everything());
    EXPECT_FALSE(all.AllGone());
    EXPECT_EQ(1u, all.failed);
    EXPECT_TRUE(all.why.Contains(wxSysErrorMsgStr(EPERM))) << all.why;
    EXPECT_EQ((std::set<std::string>{"2021-1-2_00-00-00", "a note"}), Entries(Backups()));
    EXPECT_EQ((std::set<std::string>{"2021-1-2_00-00-00"}), [&] {
        std::set<std::string> stamps;
        for (const auto& entry : catalogue.Backups())
            stamps.insert(entry.first);
        return stamps;
    }());
    ASSERT_TRUE(SetImmutable(locked, false));
#endif
    EXPECT_TRUE(catalogue.RemoveNow(catalogue->Everything()).AllGone());
    EXPECT_TRUE(catalogue.Backups().empty());
    EXPECT_EQ(0u, catalogue->Count());
}

#ifndef __WINDOWS__
TEST_F(BackupCatalogueTest, WhereADiskHasNoTrashABackupGoesOnlyForGoodAndOnlyWhatWasMade) {
    // Backups on a file system the desktop keeps no trash on (a tmpfs, as a stick with none).
    MakeDirs(User());
    ASSERT_ROOT_STEP(::mount("tmpfs", Native(User()).c_str(), "tmpfs", 0, "size=4m") == 0,
                     "mounting a tmpfs");
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{Native(User())};
    MakeDirs(Backups());
    Backup("2021-1-1_00-00-00", "GTASAsf1.b", CompleteSave("One"));
    Backup("2021-1-2_00-00-00", "GTASAsf2.b", CompleteSave("Two"));
    WriteFile(Backups() + "/2021-1-2_00-00-00/notes.txt", "the player's");
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));
    const std::vector<saves::BackupId> both = catalogue->Everything();
    ASSERT_EQ(2u, both.size());

    // Asked to go to the trash: nothing changes, and which backups could not go is told.
    const saves::BackupCatalogue::Removal told = catalogue.RemoveNow(both);
    EXPECT_EQ(0u, told.removed);
    EXPECT_EQ(0u, told.failed);
    EXPECT_EQ((std::set<saves::BackupId>(both.begin(), both.end())),
              std::set<saves::BackupId>(told.noTrash.begin(), told.noTrash.end()));
    EXPECT_EQ(CompleteSave("One"), ReadFile(Backups() + "/2021-1-1_00-00-00/GTASAsf1.b"));
    EXPECT_EQ(2u, catalogue->Count());

    // For good, as the player then agreed: only the copy the program made goes, and a folder
    // with anything else in it stays, listed for what it holds.
    const saves::BackupId two = catalogue->Find(0, "2021-1-2_00-00-00");
    const saves::BackupCatalogue::Removal gone = catalogue.RemoveNow(told.noTrash, true);
    EXPECT_EQ(0u, gone.failed);
    EXPECT_FALSE(Exists(Backups() + "/2021-1-1_00-00-00"));
    EXPECT_EQ("the player's", ReadFile(Backups() + "/2021-1-2_00-00-00/notes.txt"));
    // (The slot's copy stands for the folder whatever is listed first.)
    EXPECT_FALSE(Exists(Backups() + "/2021-1-2_00-00-00/GTASAsf2.b"));
    EXPECT_EQ(std::set<std::string>{"2021-1-2_00-00-00"}, [&] {
        std::set<std::string> stamps;
        for (const auto& entry : catalogue.Backups())
            stamps.insert(entry.first);
        return stamps;
    }());
    EXPECT_TRUE(catalogue->Has(two));
}
#endif

TEST_F(BackupCatalogueTest, ChangesMadeFromOutsideAreFound) {
    Backup("2021-1-1_00-00-00", "GTASAsf1.b", CompleteSave("Stays"));
    Backup("2021-1-2_00-00-00", "GTASAsf2.b", CompleteSave("Removed by hand"));
    TestCatalogue catalogue(Index());
    ASSERT_TRUE(catalogue.LoadNow(User()));
    ASSERT_EQ(2u, catalogue->Count());
    // Nothing changed: the look costs a call and finds nothing.
    catalogue->LookForOutsideChanges();
    ASSERT_TRUE(catalogue.WaitUntilIdle());
    EXPECT_EQ(2u, catalogue->Count());

    ASSERT_TRUE(platform::RemoveFolderTree(Backups() + "/2021-1-2_00-00-00"));
    Backup("2021-1-3_00-00-00", "GTASAsf3.b", TornSave("Put there by hand"));
    std::map<std::string, Seen> seen;
    EXPECT_TRUE(testing_events::WaitUntil([&] {
        catalogue->LookForOutsideChanges();
        catalogue.WaitUntilIdle();
        catalogue.RunPosted();
        seen = catalogue.Backups();
        return seen.size() == 2 && seen.count("2021-1-3_00-00-00");
    })) << "the removal and the addition made from outside were not both found";
    EXPECT_EQ((std::map<std::string, Seen>{
                  {"2021-1-1_00-00-00", {"Stays", "1", W::Whole}},
                  {"2021-1-3_00-00-00", {"Put there by hand", "3", W::NotWhole}}}),
              seen);
}

TEST_F(BackupCatalogueTest, ShutdownStopsLongWorkAtOnceAndLeavesNothingHalfDone) {
    for (int i = 0; i < 40; ++i)
        Backup("2021-1-" + std::to_string(1 + i % 28) + "_00-00-" + std::to_string(10 + i),
               "GTASAsf1.b", CompleteSave("Many", static_cast<unsigned>(i)));
    const std::set<std::string> before = Entries(Backups());
    // Each step of the work takes a while, so that the shutdown comes in the middle of it.
    std::atomic<int> steps{0};
    auto slow = [&steps] {
        ++steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "Delete All" : "first reading");
        steps = 0;
        TestCatalogue catalogue(Index(), slow);
        catalogue->Load(User());
        if (deleting) {
            ASSERT_TRUE(catalogue.WaitUntilIdle());
            steps = 0;
            catalogue->Delete(catalogue->Everything(), nullptr);
        }
        ASSERT_TRUE(
            testing_events::WaitUntil([&steps] { return steps >= 5; }, testing_events::WaitMs, 1))
            << "the long work did not begin";
        catalogue->Shutdown();
        // It stopped at the step it was at, long before the work would have ended.
        EXPECT_LT(steps.load(), 20);
        const std::set<std::string> after = Entries(Backups());
        if (!deleting) {
            EXPECT_EQ(before, after);
            continue;
        }
        EXPECT_LT(after.size(), before.size());
        EXPECT_GT(after.size(), 0u);
        // Each backup is either gone or whole: none was left half-removed.
        for (const std::string& stamp : after)
            EXPECT_EQ(std::set<std::string>{"GTASAsf1.b"}, Entries(Backups() + "/" + stamp))
                << stamp;
    }
}

// The catalogue orders backups by the number its stamp stands for: the names MakeStamp writes,
// and no other.
TEST(StampNumber, ReadsWhatMakeStampWritesAndNothingElse) {
    const std::pair<const char*, long long> cases[] = {
        {"2021-2-27_09-05-07", 20210227090507LL},
        {"2021-11-3_23-40-00", 20211103234000LL},
        {"2024-2-29_00-00-00", 20240229000000LL},
        {"2022-1-1_00-00-00", 20220101000000LL},
        {"2023-2-29_00-00-00", 0},  // no such day
        {"2021-02-27_09-05-07", 0}, // MakeStamp writes no leading zero in the date
        {"2021-2-27_9-05-07", 0},   // but two digits in the time
        {"2021-13-1_00-00-00", 0},
        {"2021-1-32_00-00-00", 0},
        {"2021-1-1_24-00-00", 0},
        {"2021-1-1_00-60-00", 0},
        {"2021-1-1_00-00-00x", 0},
        {"2021-1-1", 0},
        {"holiday pictures", 0},
        {"", 0},
    };
    for (const auto& [stamp, number] : cases) {
        EXPECT_EQ(number, saves::StampNumber(stamp)) << stamp;
        // The same names that the stamps' own reader takes.
        EXPECT_EQ(number != 0, saves::StampTime(stamp).IsValid()) << stamp;
    }
    // Its order is the order in time, where the text's is not.
    EXPECT_LT(saves::StampNumber("2024-2-1_00-00-00"), saves::StampNumber("2024-10-29_08-00-00"));
}

// Reading the backups again tells the view what changed, not that anything may have: the
// backups that stayed keep their ids, and a list of thousands is not built again for nothing.
TEST_F(BackupCatalogueTest, ReadingAgainTellsOnlyWhatChanged) {
    for (int day = 1; day <= 5; ++day)
        Backup("2021-1-" + std::to_string(day) + "_00-00-00", "GTASAsf1.b",
               CompleteSave("Day", static_cast<unsigned>(day)));
    TestCatalogue catalogue(Index());
    Recorder recorder;
    catalogue->SetListener(&recorder);
    ASSERT_TRUE(catalogue.LoadNow(User()));
    const int resets = recorder.resets; // the new folder's empty list, then its backups
    recorder.added = recorder.removed = recorder.changed = 0; // the checks of the first reading
    const saves::BackupId kept = catalogue->Find(0, "2021-1-3_00-00-00");
    ASSERT_NE(saves::NoBackup, kept);

    // Nothing changed: nothing is said.
    ASSERT_TRUE(catalogue.LoadNow(User()));
    EXPECT_EQ(resets, recorder.resets);
    EXPECT_EQ(0, recorder.added + recorder.removed + recorder.changed);
    EXPECT_EQ(kept, catalogue->Find(0, "2021-1-3_00-00-00"));

    // One gone, one new, one replaced by a torn copy.
    ASSERT_TRUE(platform::RemoveFolderTree(Backups() + "/2021-1-1_00-00-00"));
    Backup("2021-1-9_00-00-00", "GTASAsf2.b", CompleteSave("New"));
    WriteFile(Backups() + "/2021-1-5_00-00-00/GTASAsf1.b", TornSave("Day"));
    ASSERT_TRUE(catalogue.LoadNow(User()));
    EXPECT_EQ(resets, recorder.resets);
    EXPECT_EQ(1, recorder.removed);
    EXPECT_EQ(1, recorder.added);
    EXPECT_GE(recorder.changed, 1);
    EXPECT_EQ(kept, catalogue->Find(0, "2021-1-3_00-00-00"));
    const std::map<std::string, Seen> seen = catalogue.Backups();
    EXPECT_EQ(5u, seen.size());
    EXPECT_EQ(0u, seen.count("2021-1-1_00-00-00"));
    EXPECT_EQ(W::NotWhole, seen.at("2021-1-5_00-00-00").whole);
    EXPECT_EQ((Seen{"New", "2", W::Whole}), seen.at("2021-1-9_00-00-00"));
}

// Reading again when more than a thousand backups came (a folder of old backups copied in): the
// catalogue takes them all as they are on disk, every one found by its folder and stamp; and
// the same with nobody listening.
TEST_F(BackupCatalogueTest, ReadingAgainAfterThousandsCameKeepsEveryBackupAsItIs) {
    auto make = [this](int i) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2021-2-%d_%02d-%02d-07", 1 + i / 3600 % 28, i / 60 % 60,
                      i % 60);
        Backup(stamp, "GTASAsf1.b", SaveBytes("Save"));
    };
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "a view listening" : "nobody listening");
        ASSERT_TRUE(platform::RemoveFolderTree(Backups()));
        MakeDirs(Backups());
        make(0);
        make(1);
        TestCatalogue catalogue(Index());
        Recorder recorder;
        if (listening)
            catalogue->SetListener(&recorder);
        ASSERT_TRUE(catalogue.LoadNow(User()));
        for (int i = 2; i < (listening ? 1200 : 3); ++i)
            make(i);
        ASSERT_TRUE(catalogue.LoadNow(User()));
        size_t empty = 0, unfound = 0;
        catalogue->ForEach([&](saves::BackupId id, const saves::Backup& backup) {
            empty += backup.stamp.empty() || backup.name != "Save";
            unfound += catalogue->Find(backup.folder, backup.stamp) != id;
        });
        EXPECT_EQ(listening ? 1200u : 3u, catalogue->Count());
        EXPECT_EQ(0u, empty);
        EXPECT_EQ(0u, unfound);
    }
}

// Another folder chosen and the program closed before it was read: what was learned of both
// folders is kept.
TEST_F(BackupCatalogueTest, ClosingWhileAnotherFolderIsReadKeepsWhatWasLearnedOfBoth) {
    const wxString other = dir / "other";
    for (int i = 0; i < 5; ++i) {
        const wxString folder = other + "/Backups/2021-3-" + std::to_string(1 + i) + "_00-00-00";
        MakeDirs(folder);
        WriteFile(folder + "/GTASAsf1.b", CompleteSave("Other", static_cast<unsigned>(i)));
    }
    auto records = [this](const wxString& user) {
        const auto index = saves::ReadBackupIndex(Index());
        const auto found = index.find(std::string(saves::BackupsFolderPath(user).utf8_str()));
        return found == index.end() ? size_t(0) : found->second.size();
    };
    {
        TestCatalogue first(Index());
        ASSERT_TRUE(first.LoadNow(other));
    }
    ASSERT_EQ(5u, records(other));
    std::atomic<bool> slow{false};
    TestCatalogue catalogue(Index(), [&slow] {
        if (slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    ASSERT_TRUE(catalogue.LoadNow(User()));
    Backup("2021-1-9_00-00-00", "GTASAsf1.b", CompleteSave("Made"));
    ASSERT_NE(saves::NoBackup, catalogue->AddMade("2021-1-9_00-00-00", 1, true));
    slow = true;
    catalogue->Load(other);
    catalogue->Shutdown();
    EXPECT_EQ(5u, records(other));
    EXPECT_EQ(1u, records(User()));
}

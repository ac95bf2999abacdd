/*
 * Exercises the listing of backups, the restoring of one save slot and the removal of a folder
 * tree, against real files in a temporary folder built for each test. A listing test lays out
 * backup folders and compares the rows it gets with expected stamp, name and slot texts. A restore
 * test places a current save, a .bak and a backup copy, calls RestoreBackup, then reads the files
 * back and compares the folder entries too, so that a leftover file also fails. Tests that need
 * links, permission bits or another user are built only outside Windows.
 */
#include "core/saves/BackupOps.h"
#include "core/platform/Folders.h"
#include "core/saves/SaveSlots.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#ifndef __WINDOWS__
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

namespace {

// A save file whose name (bytes 9 to 29) is `name`.
std::string SaveBytes(const std::string& name) {
    // The zero byte ends the name and the 0x7f bytes stand behind it, so a reader that ran past
    // the end of the name would bring them into the row. "Grove Street" gives 9 + 12 + 1 + 40 = 62
    // bytes, with the name starting at offset 9.
    return std::string(9, '\x01') + name + std::string(1, '\0') + std::string(40, '\x7f');
}

using Row = std::tuple<std::string, std::string, std::string>; // stamp, name, slot

// Keying by stamp makes a comparison independent of the order of the listing. Two rows with the
// same stamp collapse into the later one, so a caller that cares about duplicates must also
// compare the number of rows.
std::map<std::string, Row> ByStamp(const std::vector<saves::BackupRow>& rows) {
    std::map<std::string, Row> byStamp;
    for (const saves::BackupRow& row : rows) {
        byStamp[std::string(row.stamp.utf8_str())] =
            Row(row.stamp.utf8_str(), row.name.utf8_str(), row.slot.utf8_str());
    }
    return byStamp;
}

#ifndef __WINDOWS__
// ListBackups run as the unprivileged user "nobody" in a child process, so that a folder with
// no permissions really cannot be listed. The rows come back one per line.
std::vector<Row> ListBackupsAsNobody(const wxString& backups) {
    // The child writes its rows into fds[1] and the parent reads them from fds[0]. Each side
    // closes the end it does not use.
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // Changing user happens in a child because it cannot be undone, and the test process needs its
    // own rights for the tests that follow.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. Setting the real, effective and saved ids together leaves no way back to the old
        // rights. All this needs a privileged test run; otherwise the child ends with status 3 and
        // the check of the status below fails.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        // One line per row, with tabs between the fields, so names used with this helper must
        // contain neither a tab nor a newline.
        std::string out;
        for (const saves::BackupRow& row : saves::ListBackups(backups)) {
            out += std::string(row.stamp.utf8_str()) + '\t' + std::string(row.name.utf8_str()) +
                   '\t' + std::string(row.slot.utf8_str()) + '\n';
        }
        // A short or failed write becomes status 4, so that a cut listing is not taken for a
        // complete one. Leaving through _exit keeps the child from running the exit handlers and
        // flushing the buffered output it inherited from the test program.
        const bool ok = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(ok ? 0 : 4);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        // The read returns 0 only when no write end is open any more, which is why the parent
        // closed its own copy first. Reading comes before waitpid because a child with more output
        // than the pipe holds would block until someone reads.
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // A signal that interrupts the read is no end of data, so the read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A failed child could also deliver an empty text, which would look like a listing without
    // rows; the status tells the two apart.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::vector<Row> rows;
    size_t start = 0;
    while (start < text.size()) {
        // The child ends each row with a newline, so a complete text has one for each start
        // position.
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        const size_t tab1 = line.find('\t');
        const size_t tab2 = line.find('\t', tab1 + 1);
        // For "2021-1-1_00-00-00", "Readable" and "1" the tabs are at 17 and 26: the stamp is the
        // first 17 characters, the name is the 26 - 17 - 1 = 8 characters from 18, and the slot is
        // what follows 26.
        rows.emplace_back(line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1),
                          line.substr(tab2 + 1));
        start = end + 1;
    }
    return rows;
}
#endif

} // namespace

// Files lying directly in the backups folder give no row, while a folder gives one whatever its
// name is. Name and slot are found separately: the name comes from the bytes of the file, the slot
// from the file's name, and either may stay empty.
TEST(ListBackups, OneRowPerFolderWithTheNameAndSlotOfItsFirstEntry) {
    TempDir dir;
    const wxString backups = dir / "Backups";
    MakeDirs(backups);
    WriteFile(backups + "/loose file.b", SaveBytes("Loose"));
    WriteFile(backups + "/GTASAsf2.b", SaveBytes("Not in a folder"));
    MakeDirs(backups + "/2021-1-1_00-00-00");
    MakeDirs(backups + "/2021-2-27_09-05-07");
    WriteFile(backups + "/2021-2-27_09-05-07/GTASAsf4.b", SaveBytes("Grove Street"));
    MakeDirs(backups + "/holiday pictures");
    WriteFile(backups + "/holiday pictures/GTASAsf8.b", SaveBytes("Los Santos"));
    // The only entry is itself a folder, and the save inside it must not be found: the row stays
    // without name and slot.
    MakeDirs(backups + "/2021-3-3_10-00-00/nested");
    WriteFile(backups + "/2021-3-3_10-00-00/nested/GTASAsf1.b", SaveBytes("Deeper"));
    MakeDirs(backups + "/2021-4-4_10-00-00");
    // Nine filler bytes put "Badlands" where a save has its name. The name is therefore shown, but
    // notes.txt is no slot file name and the slot stays empty.
    WriteFile(backups + "/2021-4-4_10-00-00/notes.txt", "123456789Badlands");
    MakeDirs(backups + "/2021-5-5_10-00-00");
    // Four bytes end before the name would begin at offset 9, so the name is empty, while the file
    // name still gives slot 3.
    WriteFile(backups + "/2021-5-5_10-00-00/GTASAsf3.b", "tiny");

    const std::map<std::string, Row> expected = {
        {"2021-1-1_00-00-00", Row("2021-1-1_00-00-00", "", "")},
        {"2021-2-27_09-05-07", Row("2021-2-27_09-05-07", "Grove Street", "4")},
        {"holiday pictures", Row("holiday pictures", "Los Santos", "8")},
        {"2021-3-3_10-00-00", Row("2021-3-3_10-00-00", "", "")},
        {"2021-4-4_10-00-00", Row("2021-4-4_10-00-00", "Badlands", "")},
        {"2021-5-5_10-00-00", Row("2021-5-5_10-00-00", "", "3")},
    };
    const std::vector<saves::BackupRow> rows = saves::ListBackups(backups);
    // The map would hide a stamp listed twice, so the number of rows is compared on its own.
    EXPECT_EQ(expected.size(), rows.size());
    EXPECT_EQ(expected, ByStamp(rows));
}

// Both a path that does not exist and a path that is a plain file must give an empty list.
TEST(ListBackups, MissingBackupsFolderGivesNoRows) {
    TempDir dir;
    EXPECT_TRUE(saves::ListBackups(dir / "Backups").empty());
    WriteFile(dir / "Backups", "a file, not a folder");
    EXPECT_TRUE(saves::ListBackups(dir / "Backups").empty());
}

#ifndef __WINDOWS__
// Links, permission bits and times to the nanosecond, as this system has them.
TEST(ListBackups, BrokenLinksAmongTheFoldersDoNotStopTheListing) {
    TempDir dir;
    const wxString backups = dir / "Backups";
    MakeDirs(backups + "/2021-1-1_00-00-00");
    WriteFile(backups + "/2021-1-1_00-00-00/GTASAsf5.b", SaveBytes("First"));
    ASSERT_EQ(0, ::symlink("no such folder", Native(backups + "/dangling").c_str()));
    // The link names itself, so following it fails with an error about too many links, unlike the
    // dangling link, whose target is simply absent.
    ASSERT_EQ(0, ::symlink("loop", Native(backups + "/loop").c_str()));
    MakeDirs(backups + "/2021-9-9_00-00-00");
    WriteFile(backups + "/2021-9-9_00-00-00/GTASAsf6.b", SaveBytes("Second"));
    // A backup folder whose only entry is a dangling link.
    MakeDirs(backups + "/2021-7-7_00-00-00");
    ASSERT_EQ(0, ::symlink("gone", Native(backups + "/2021-7-7_00-00-00/GTASAsf7.b").c_str()));

    // Only the real folders are looked up here; whether the two broken links get rows of their own
    // is left open.
    const std::map<std::string, Row> rows = ByStamp(saves::ListBackups(backups));
    EXPECT_EQ(Row("2021-1-1_00-00-00", "First", "5"), rows.at("2021-1-1_00-00-00"));
    EXPECT_EQ(Row("2021-9-9_00-00-00", "Second", "6"), rows.at("2021-9-9_00-00-00"));
    // Asserted first, because at() throws for a missing key.
    ASSERT_EQ(1u, rows.count("2021-7-7_00-00-00"));
    EXPECT_EQ("", std::get<1>(rows.at("2021-7-7_00-00-00")));
}

// A folder that may not be opened keeps its row with an empty name and slot, and the folders
// around it are still read.
TEST(ListBackups, FolderThatCannotBeListedStillGivesARow) {
    TempDir dir;
    const wxString backups = dir / "Backups";
    MakeDirs(backups + "/2021-1-1_00-00-00");
    WriteFile(backups + "/2021-1-1_00-00-00/GTASAsf1.b", SaveBytes("Readable"));
    MakeDirs(backups + "/2021-2-2_00-00-00");
    WriteFile(backups + "/2021-2-2_00-00-00/GTASAsf2.b", SaveBytes("Locked away"));
    MakeDirs(backups + "/2021-3-3_00-00-00");
    WriteFile(backups + "/2021-3-3_00-00-00/GTASAsf3.b", SaveBytes("Also readable"));
    // The other user must be able to enter each folder on the way and read the two open backups,
    // whatever mode they were created with.
    for (const wxString& path :
         {dir.path(), backups, backups + "/2021-1-1_00-00-00", backups + "/2021-3-3_00-00-00"})
        ASSERT_EQ(0, ::chmod(Native(path).c_str(), 0755));
    // Only the owner may list this folder now. A privileged user would get past the mode, hence
    // the listing as another user.
    ASSERT_EQ(0, ::chmod(Native(backups + "/2021-2-2_00-00-00").c_str(), 0700));

    std::vector<Row> rows = ListBackupsAsNobody(backups);
    // The order of the rows is not what is tested, so they are sorted to match the list below,
    // which is in order of stamp.
    std::sort(rows.begin(), rows.end());
    const std::vector<Row> expected = {
        Row("2021-1-1_00-00-00", "Readable", "1"),
        Row("2021-2-2_00-00-00", "", ""),
        Row("2021-3-3_00-00-00", "Also readable", "3"),
    };
    EXPECT_EQ(expected, rows);
}

#endif

namespace {

// Which path is made unchangeable while the restore runs, to force a failure at a different step.
enum class Locked { Nothing, UserFolder, Bak, Save };

// One restore and its outcome. The files are laid out for slot 3 and the folder of Stamp whatever
// the case asks for, so a case with another slot or stamp shows that these files stay untouched.
struct RestoreCase {
    const char* what;
    const char* save;  // the slot's current contents, nullptr for none
    const char* bak;   // the .bak's contents, nullptr for none
    const char* copy;  // the backup's copy of the slot, nullptr for none
    const char* stamp; // the backup folder the restore is asked for
    const char* slot;  // the slot text the restore is asked for
    Locked locked;
    bool restored;     // what RestoreBackup returns
    const char* after; // the slot afterwards, nullptr for none
    const char* bakAfter;
};

// The backup folder that the restore tests lay out on disk.
const char* const Stamp = "2021-2-27_09-05-07";

} // namespace

TEST(RestoreBackup, PutsTheCopyInAndKeepsTheReplacedSaveAsBak) {
    const RestoreCase cases[] = {
        {"save and bak", "current", "older", "backup", Stamp, "3", Locked::Nothing, true, "backup",
         "current"},
        {"save only", "current", nullptr, "backup", Stamp, "3", Locked::Nothing, true, "backup",
         "current"},
        {"bak only", nullptr, "older", "backup", Stamp, "3", Locked::Nothing, true, "backup",
         nullptr},
        {"empty slot", nullptr, nullptr, "backup", Stamp, "3", Locked::Nothing, true, "backup",
         nullptr},
        {"no copy in the backup", "current", "older", nullptr, Stamp, "3", Locked::Nothing, false,
         "current", "older"},
        {"missing backup folder", "current", "older", "backup", "2020-1-1_00-00-00", "3",
         Locked::Nothing, false, "current", "older"},
        {"slot 0", "current", "older", "backup", Stamp, "0", Locked::Nothing, false, "current",
         "older"},
        {"slot 9", "current", "older", "backup", Stamp, "9", Locked::Nothing, false, "current",
         "older"},
        {"slot 03", "current", "older", "backup", Stamp, "03", Locked::Nothing, false, "current",
         "older"},
        {"empty slot text", "current", "older", "backup", Stamp, "", Locked::Nothing, false,
         "current", "older"},
        {"slot with a path", "current", "older", "backup", Stamp, "3/../3", Locked::Nothing, false,
         "current", "older"},
        {"stamp ..", "current", "older", "backup", "..", "3", Locked::Nothing, false, "current",
         "older"},
        {"stamp .", "current", "older", "backup", ".", "3", Locked::Nothing, false, "current",
         "older"},
        {"stamp with a slash", "current", "older", "backup", "a/b", "3", Locked::Nothing, false,
         "current", "older"},
        {"empty stamp", "current", "older", "backup", "", "3", Locked::Nothing, false, "current",
         "older"},
        {"user folder unwritable", "current", "older", "backup", Stamp, "3", Locked::UserFolder,
         false, "current", "older"},
        {"bak cannot be moved", "current", "older", "backup", Stamp, "3", Locked::Bak, false,
         "current", "older"},
        {"save cannot be moved", "current", "older", "backup", Stamp, "3", Locked::Save, false,
         "current", "older"},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so neither files nor locks carry over to the next.
        TempDir dir;
        const wxString user = dir.path();
        const wxString backupFolder = saves::BackupFolderPath(user, Stamp);
        MakeDirs(backupFolder);
        const wxString slotFile = saves::SlotFilePath(user, "3");
        const wxString bakFile = saves::BakFilePath(user, "3");
        if (c.save)
            WriteFile(slotFile, c.save);
        if (c.bak)
            WriteFile(bakFile, c.bak);
        // Without a copy the backup folder still exists but is empty, which differs from the case
        // that asks for a missing folder.
        if (c.copy)
            WriteFile(saves::BackupCopyPath(user, Stamp, "3"), c.copy);
        // Another backup's copy lies beside, as it would in a real Backups folder.
        MakeDirs(saves::BackupFolderPath(user, "2021-1-1_00-00-00"));
        WriteFile(saves::BackupCopyPath(user, "2021-1-1_00-00-00", "3"), "other backup");
        // Other slots stay as they are.
        WriteFile(saves::SlotFilePath(user, "1"), "slot one");
        // Taken before any lock and any restore, as the state that the backups must still have at
        // the end.
        const std::set<std::string> backupsBefore = Entries(saves::BackupsFolderPath(user));
        const std::set<std::string> copyFolderBefore = Entries(backupFolder);

#ifdef __WINDOWS__
        // There a file is locked by a program holding it open; a folder cannot be locked so.
        if (c.locked == Locked::UserFolder)
            continue;
        // Held by a pointer so that the file can be released before its contents are read back.
        std::unique_ptr<testing_files::InUse> inUse;
        if (c.locked != Locked::Nothing) {
            inUse = std::make_unique<testing_files::InUse>(c.locked == Locked::Bak ? bakFile
                                                                                   : slotFile);
            ASSERT_TRUE(inUse->ok());
        }
#else
        switch (c.locked) {
        case Locked::Nothing:
            break;
        case Locked::UserFolder:
            // With the folder locked, the restore must fail without having changed the slot or its
            // .bak.
            ASSERT_TRUE(SetImmutable(user));
            break;
        case Locked::Bak:
            ASSERT_TRUE(SetImmutable(bakFile));
            break;
        case Locked::Save:
            // The .bak is still free to move here, yet "older" must be in place afterwards: a
            // restore that had already moved it away has to put it back.
            ASSERT_TRUE(SetImmutable(slotFile));
            break;
        }
#endif

        // Pressing twice: a refused restore must not change anything the second time either.
        const wxString slotAsked = c.slot;
        // A successful restore runs only once, since a second one would replace the restored save
        // in turn and leave "backup" instead of "current" as the .bak.
        const int presses = c.restored ? 1 : 2;
        for (int press = 0; press < presses; ++press) {
            EXPECT_EQ(c.restored, saves::RestoreBackup(user, c.stamp, slotAsked));
        }

        // These two names are present in every case; the slot file and the .bak join them only
        // where the case expects them. Comparing the whole set therefore also proves that a file
        // expected to be absent is absent.
        std::set<std::string> expected = {"Backups", "GTASAsf1.b"};
#ifdef __WINDOWS__
        inUse.reset();
#endif
        if (c.after) {
            EXPECT_EQ(c.after, ReadFile(slotFile));
            expected.insert("GTASAsf3.b");
        }
        if (c.bakAfter) {
            EXPECT_EQ(c.bakAfter, ReadFile(bakFile));
            expected.insert("GTASAsf3.bak");
        }
        // No temporary file or stray copy is left in the user folder.
        EXPECT_EQ(expected, Entries(user));
        EXPECT_EQ("slot one", ReadFile(saves::SlotFilePath(user, "1")));
        // The backups themselves are never touched.
        EXPECT_EQ(backupsBefore, Entries(saves::BackupsFolderPath(user)));
        EXPECT_EQ(copyFolderBefore, Entries(backupFolder));
        if (c.copy) {
            EXPECT_EQ(c.copy, ReadFile(saves::BackupCopyPath(user, Stamp, "3")));
        }
        EXPECT_EQ("other backup", ReadFile(saves::BackupCopyPath(user, "2021-1-1_00-00-00", "3")));
    }
}

#ifndef __WINDOWS__
// Links, permission bits and times to the nanosecond, as this system has them.
TEST(RestoreBackup, RestoredSaveKeepsTheBackupsModificationTime) {
    // The restored file must carry the time of the copy, not the time of the restore.
    TempDir dir;
    const wxString copy = saves::BackupCopyPath(dir.path(), Stamp, "6");
    MakeDirs(saves::BackupFolderPath(dir.path(), Stamp));
    WriteFile(copy, "backup");
    // The first entry is the access time and the second the modification time. The quarter second
    // in the latter would be lost by a copy that keeps whole seconds only.
    struct timespec times[2] = {{1500000000, 0}, {1500000000, 250000000}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, Native(copy).c_str(), times, 0));
    // An existing save makes the restore take the path that replaces a file.
    WriteFile(saves::SlotFilePath(dir.path(), "6"), "current");

    ASSERT_TRUE(saves::RestoreBackup(dir.path(), Stamp, "6"));
    struct stat info {};
    ASSERT_EQ(0, ::stat(Native(saves::SlotFilePath(dir.path(), "6")).c_str(), &info));
    EXPECT_EQ(1500000000, info.st_mtim.tv_sec);
    EXPECT_EQ(250000000, info.st_mtim.tv_nsec);
}

#endif

// The slot number is valid and the backup folder does hold a copy, only for slot 3. Slot 4 must
// neither receive that copy nor lose its save or .bak.
TEST(RestoreBackup, RefusesASlotTheBackupHoldsNoCopyOf) {
    TempDir dir;
    MakeDirs(saves::BackupFolderPath(dir.path(), Stamp));
    WriteFile(saves::BackupCopyPath(dir.path(), Stamp, "3"), "backup of slot 3");
    WriteFile(saves::SlotFilePath(dir.path(), "4"), "current");
    WriteFile(saves::BakFilePath(dir.path(), "4"), "older");

    EXPECT_FALSE(saves::RestoreBackup(dir.path(), Stamp, "4"));
    EXPECT_EQ("current", ReadFile(saves::SlotFilePath(dir.path(), "4")));
    EXPECT_EQ("older", ReadFile(saves::BakFilePath(dir.path(), "4")));
    EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf4.b", "GTASAsf4.bak"}),
              Entries(dir.path()));
}

TEST(RestoreBackup, RefusesACopyThatIsAFolder) {
    TempDir dir;
    // Creates a folder under the very name the copy would have, so checking only that the path
    // exists would accept it.
    MakeDirs(saves::BackupCopyPath(dir.path(), Stamp, "2"));
    WriteFile(saves::SlotFilePath(dir.path(), "2"), "current");
    WriteFile(saves::BakFilePath(dir.path(), "2"), "older");

    EXPECT_FALSE(saves::RestoreBackup(dir.path(), Stamp, "2"));
    EXPECT_EQ("current", ReadFile(saves::SlotFilePath(dir.path(), "2")));
    EXPECT_EQ("older", ReadFile(saves::BakFilePath(dir.path(), "2")));
    EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf2.b", "GTASAsf2.bak"}),
              Entries(dir.path()));
}

#ifndef __WINDOWS__
// The tree mixes nested folders, an empty folder, a hidden file and a broken link; each one left
// behind would keep its parent from being removed.
TEST(RemoveFolderTree, RemovesNestedContent) {
    TempDir dir;
    const wxString tree = dir / "2021-2-27_09-05-07";
    MakeDirs(tree + "/a/b/c");
    WriteFile(tree + "/GTASAsf1.b", "save");
    WriteFile(tree + "/.hidden", "h");
    WriteFile(tree + "/a/b/c/deep", "d");
    MakeDirs(tree + "/empty");
    // A check that follows links would call this entry absent, although it still occupies the
    // folder.
    ASSERT_EQ(0, ::symlink("nowhere", Native(tree + "/a/dangling").c_str()));
    WriteFile(dir / "beside", "stays");

    EXPECT_TRUE(platform::RemoveFolderTree(tree));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(std::set<std::string>{"beside"}, Entries(dir.path()));
}

// Removing a link must delete the link alone, whether it lies inside the tree or is the path
// given.
TEST(RemoveFolderTree, LinksAreRemovedNotFollowed) {
    TempDir dir;
    const wxString outside = dir / "outside";
    MakeDirs(outside + "/sub");
    WriteFile(outside + "/keep.txt", "keep");
    WriteFile(outside + "/sub/also", "also");

    // Links inside the tree to the outside folder and to a file in it.
    const wxString tree = dir / "tree";
    MakeDirs(tree + "/inner");
    ASSERT_EQ(0, ::symlink(Native(outside).c_str(), Native(tree + "/to-folder").c_str()));
    ASSERT_EQ(0, ::symlink(Native(outside + "/keep.txt").c_str(),
                           Native(tree + "/inner/to-file").c_str()));
    EXPECT_TRUE(platform::RemoveFolderTree(tree));
    EXPECT_FALSE(Exists(tree));

    // The path itself a link to the outside folder.
    ASSERT_EQ(0, ::symlink(Native(outside).c_str(), Native(dir / "link").c_str()));
    // The path names a link to a folder, so emptying it as a folder would delete the contents of
    // outside.
    EXPECT_TRUE(platform::RemoveFolderTree(dir / "link"));
    EXPECT_FALSE(Exists(dir / "link"));

    EXPECT_EQ((std::set<std::string>{"keep.txt", "sub"}), Entries(outside));
    EXPECT_EQ("keep", ReadFile(outside + "/keep.txt"));
    EXPECT_EQ("also", ReadFile(outside + "/sub/also"));
}

// One entry that cannot be removed makes the result false but does not stop the work: "free" and
// "top" go, and "stuck" remains because it still holds the locked file.
TEST(RemoveFolderTree, ReportsWhatCannotBeRemovedAndRemovesTheRest) {
    TempDir dir;
    const wxString tree = dir / "tree";
    MakeDirs(tree + "/stuck");
    MakeDirs(tree + "/free");
    WriteFile(tree + "/stuck/GTASAsf1.b", "locked");
    WriteFile(tree + "/free/GTASAsf2.b", "free");
    WriteFile(tree + "/top", "top");
    ASSERT_TRUE(SetImmutable(tree + "/stuck/GTASAsf1.b"));

    EXPECT_FALSE(platform::RemoveFolderTree(tree));
    EXPECT_EQ("locked", ReadFile(tree + "/stuck/GTASAsf1.b"));
    EXPECT_EQ(std::set<std::string>{"stuck"}, Entries(tree));
}
#endif

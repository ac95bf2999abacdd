/*
 * Runs the backup operations against real temporary folders: making the Backups folder, restoring
 * a slot from a backup, and deleting a folder tree. Each test lays out files with short marker
 * texts, calls the operation, then compares both file contents and complete folder listings, so a
 * lost file and a leftover one are both caught. Refusals are provoked with real locks: the
 * immutable flag on Linux, a file held open on Windows. What a refused restore must guarantee is
 * that the save, its .bak and the backups stay exactly as they were. No state passes between
 * tests, since each works in its own temporary folder.
 */
#include "core/saves/BackupOps.h"
#include "core/platform/Folders.h"
#include "core/saves/SaveSlots.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/log.h>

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

// What is made unchangeable just before the restore is asked for, so that a different step of it
// fails: creating entries in the user folder, replacing the .bak, or moving the save away.
enum class Locked { Nothing, UserFolder, Bak, Save };

// One row of the restore table, filled by position, so the field order must match the rows. The
// copy is put under `Stamp` and slot 3 whatever the row says; `stamp` and `slot` are only what the
// restore is asked for, which lets a row ask for something that is not there.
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

// The backup folder that the tests below create, and that a row names when its request is meant to
// find the copy.
const char* const Stamp = "2021-2-27_09-05-07";

} // namespace

TEST(BackupsFolder, IsMadeWhereMissingAndWhatKeepsItFromBeingMadeIsTold) {
    TempDir dir;
    // Inside the user-files folder: the one folder.
    MakeDirs(dir / "user");
    ASSERT_TRUE(saves::EnsureBackupsFolder(dir / "user"));
    EXPECT_TRUE(wxDirExists(dir / "user/Backups"));
    // Finding the folder already there counts as success, so callers may ask before each use
    // without checking first.
    EXPECT_TRUE(saves::EnsureBackupsFolder(dir / "user")); // there already
    // A file in its place stays, and says why the folder is not there.
    MakeDirs(dir / "taken");
    WriteFile(dir / "taken/Backups", "not a folder");
#ifdef __WINDOWS__
    const int exists = 183; // ERROR_ALREADY_EXISTS
#else
    const int exists = EEXIST;
#endif
    // The result is expected to carry the system's own message, so the expected text is built from
    // the platform's error number rather than written out, which keeps the test independent of the
    // system's language.
    const platform::Result taken = saves::EnsureBackupsFolder(dir / "taken");
    EXPECT_FALSE(taken);
    EXPECT_EQ(wxSysErrorMsgStr(exists), taken.Words());
    EXPECT_EQ("not a folder", ReadFile(dir / "taken/Backups"));
#ifndef __WINDOWS__
    // Backups of a Proton prefix, kept outside it: the folders above are made too.
    testing_files::EnvGuard dataHome("XDG_DATA_HOME");
    // Points the data folder into the temporary one; without this the next call would make folders
    // in the real home of whoever runs the test.
    dataHome.Set(dir / "data");
    // The number after compatdata ends up in the name of the backups folder: compatdata/12120
    // gives Brimvale/Backups/steam-12120 under the data folder.
    const wxString prefixUser = dir / "steamapps/compatdata/12120/pfx/drive_c/users/steamuser/"
                                      "Documents/GTA San Andreas User Files";
    MakeDirs(prefixUser);
    ASSERT_TRUE(saves::EnsureBackupsFolder(prefixUser));
    EXPECT_TRUE(wxDirExists(dir / "data/Brimvale/Backups/steam-12120"));
    EXPECT_FALSE(Exists(prefixUser + "/Backups"));
    // A user-files folder that may not be changed.
    MakeDirs(dir / "locked");
    // An immutable folder refuses new entries even to root, which plain permission bits would not,
    // and the error is then EPERM rather than EACCES. Setting the flag itself needs root rights.
    ASSERT_ROOT_STEP(SetImmutable(dir / "locked"), "making a user-files folder unchangeable");
    const platform::Result locked = saves::EnsureBackupsFolder(dir / "locked");
    // The flag is taken off before the checks, because an immutable folder cannot be deleted; the
    // outcome was already captured while it was on.
    ASSERT_TRUE(SetImmutable(dir / "locked", false));
    EXPECT_FALSE(locked);
    EXPECT_EQ(wxSysErrorMsgStr(EPERM), locked.Words());
#endif
}

// Runs each row in a fresh folder. A successful restore moves the current save to .bak, dropping
// the older .bak: "current" and "older" become "backup" and "current". With no current save there
// is nothing to keep, so the "bak only" row ends with no .bak at all. The refused rows expect the
// starting contents back.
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
        TempDir dir;
        const wxString user = dir.path();
        // Built from the constant and not from the row's stamp, so rows such as ".." or "a/b"
        // never decide where the test itself writes.
        const wxString backupFolder = saves::BackupFolderPath(user, Stamp);
        MakeDirs(backupFolder);
        const wxString slotFile = saves::SlotFilePath(user, "3");
        const wxString bakFile = saves::BakFilePath(user, "3");
        if (c.save)
            WriteFile(slotFile, c.save);
        if (c.bak)
            WriteFile(bakFile, c.bak);
        if (c.copy)
            WriteFile(saves::BackupCopyPath(user, Stamp, "3"), c.copy);
        // Another backup's copy lies beside, as it would in a real Backups folder.
        MakeDirs(saves::BackupFolderPath(user, "2021-1-1_00-00-00"));
        WriteFile(saves::BackupCopyPath(user, "2021-1-1_00-00-00", "3"), "other backup");
        // Other slots stay as they are.
        WriteFile(saves::SlotFilePath(user, "1"), "slot one");
        // Listings taken after the setup and before the restore, to show later that it added
        // nothing to the backups and removed nothing from them.
        const std::set<std::string> backupsBefore = Entries(saves::BackupsFolderPath(user));
        const std::set<std::string> copyFolderBefore = Entries(backupFolder);

#ifdef __WINDOWS__
        // There a file is locked by a program holding it open; a folder cannot be locked so.
        if (c.locked == Locked::UserFolder)
            continue;
        // Declared outside the `if` so that the file stays held open during the restore and until
        // the reset further down.
        std::unique_ptr<testing_files::InUse> inUse;
        if (c.locked != Locked::Nothing) {
            inUse = std::make_unique<testing_files::InUse>(c.locked == Locked::Bak ? bakFile
                                                                                   : slotFile);
            ASSERT_TRUE(inUse->ok());
        }
#else
        // An immutable folder blocks creating, renaming and removing entries in it. An immutable
        // file blocks only its own renaming and removal, so the last two cases let the restore
        // begin its work in a writable folder and fail on one particular move.
        switch (c.locked) {
        case Locked::Nothing:
            break;
        case Locked::UserFolder:
            ASSERT_ROOT_STEP(SetImmutable(user),
                             "making a file or folder unchangeable (chattr +i)");
            break;
        case Locked::Bak:
            ASSERT_TRUE(SetImmutable(bakFile));
            break;
        case Locked::Save:
            ASSERT_TRUE(SetImmutable(slotFile));
            break;
        }
#endif

        // Pressing twice: a refused restore must not change anything the second time either.
        const wxString slotAsked = c.slot;
        // A successful restore is run once, because a second one would move the restored save to
        // .bak, leaving "backup" there where the row expects "current".
        const int presses = c.restored ? 1 : 2;
        for (int press = 0; press < presses; ++press) {
            EXPECT_EQ(c.restored, testing_files::RestoreFromBackups(user, c.stamp, slotAsked).Ok());
        }

        // Starts with what is present in each row; slot 3's files are added only where the row
        // expects them. A nullptr therefore demands absence: "empty slot" must end with Backups,
        // GTASAsf1.b and GTASAsf3.b, and no .bak.
        std::set<std::string> expected = {"Backups", "GTASAsf1.b"};
#ifdef __WINDOWS__
        // Lets go of the file before its contents are read back.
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
    TempDir dir;
    const wxString copy = saves::BackupCopyPath(dir.path(), Stamp, "6");
    MakeDirs(saves::BackupFolderPath(dir.path(), Stamp));
    WriteFile(copy, "backup");
    // The first entry is the access time, the second the modification time. The quarter second of
    // 250000000 ns would be lost by a restore that kept only whole seconds, and the differing
    // access time cannot be mistaken for it.
    struct timespec times[2] = {{1500000000, 0}, {1500000000, 250000000}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, Native(copy).c_str(), times, 0));
    WriteFile(saves::SlotFilePath(dir.path(), "6"), "current");

    ASSERT_TRUE(testing_files::RestoreFromBackups(dir.path(), Stamp, "6"));
    struct stat info {};
    ASSERT_EQ(0, ::stat(Native(saves::SlotFilePath(dir.path(), "6")).c_str(), &info));
    EXPECT_EQ(1500000000, info.st_mtim.tv_sec);
    EXPECT_EQ(250000000, info.st_mtim.tv_nsec);
}

#endif

// The backup folder exists and holds slot 3, so only the missing slot 4 copy can cause the
// refusal. The .bak still reading "older" shows that the current save was not moved aside first.
TEST(RestoreBackup, RefusesASlotTheBackupHoldsNoCopyOf) {
    TempDir dir;
    MakeDirs(saves::BackupFolderPath(dir.path(), Stamp));
    WriteFile(saves::BackupCopyPath(dir.path(), Stamp, "3"), "backup of slot 3");
    WriteFile(saves::SlotFilePath(dir.path(), "4"), "current");
    WriteFile(saves::BakFilePath(dir.path(), "4"), "older");

    EXPECT_FALSE(testing_files::RestoreFromBackups(dir.path(), Stamp, "4"));
    EXPECT_EQ("current", ReadFile(saves::SlotFilePath(dir.path(), "4")));
    EXPECT_EQ("older", ReadFile(saves::BakFilePath(dir.path(), "4")));
    EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf4.b", "GTASAsf4.bak"}),
              Entries(dir.path()));
}

// A folder stands under the very name the copy would have, so a check that merely asks whether the
// path exists would let it through.
TEST(RestoreBackup, RefusesACopyThatIsAFolder) {
    TempDir dir;
    MakeDirs(saves::BackupCopyPath(dir.path(), Stamp, "2"));
    WriteFile(saves::SlotFilePath(dir.path(), "2"), "current");
    WriteFile(saves::BakFilePath(dir.path(), "2"), "older");

    EXPECT_FALSE(testing_files::RestoreFromBackups(dir.path(), Stamp, "2"));
    EXPECT_EQ("current", ReadFile(saves::SlotFilePath(dir.path(), "2")));
    EXPECT_EQ("older", ReadFile(saves::BakFilePath(dir.path(), "2")));
    EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf2.b", "GTASAsf2.bak"}),
              Entries(dir.path()));
}

#ifndef __WINDOWS__
// Covers what a simple walk can miss: hidden names, empty folders, deep nesting and a dangling
// link. Anything overlooked would leave its folder non-empty and so impossible to remove.
TEST(RemoveFolderTree, RemovesNestedContent) {
    TempDir dir;
    const wxString tree = dir / "2021-2-27_09-05-07";
    MakeDirs(tree + "/a/b/c");
    WriteFile(tree + "/GTASAsf1.b", "save");
    WriteFile(tree + "/.hidden", "h");
    WriteFile(tree + "/a/b/c/deep", "d");
    MakeDirs(tree + "/empty");
    // The link's target does not exist, so a test for existence that follows links would call the
    // entry absent.
    ASSERT_EQ(0, ::symlink("nowhere", Native(tree + "/a/dangling").c_str()));
    WriteFile(dir / "beside", "stays");

    EXPECT_TRUE(platform::RemoveFolderTree(tree));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(std::set<std::string>{"beside"}, Entries(dir.path()));
}

// A link is tried in two places, inside the tree and as the path handed over. In both only the
// link may go; following it would empty the outside folder.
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
    EXPECT_TRUE(platform::RemoveFolderTree(dir / "link"));
    EXPECT_FALSE(Exists(dir / "link"));

    EXPECT_EQ((std::set<std::string>{"keep.txt", "sub"}), Entries(outside));
    EXPECT_EQ("keep", ReadFile(outside + "/keep.txt"));
    EXPECT_EQ("also", ReadFile(outside + "/sub/also"));
}

// One failure must not end the walk. The immutable file keeps its folder non-empty, so "stuck" and
// the tree itself remain, while "free" and "top" are still removed and the result reports failure.
TEST(RemoveFolderTree, ReportsWhatCannotBeRemovedAndRemovesTheRest) {
    TempDir dir;
    const wxString tree = dir / "tree";
    MakeDirs(tree + "/stuck");
    MakeDirs(tree + "/free");
    WriteFile(tree + "/stuck/GTASAsf1.b", "locked");
    WriteFile(tree + "/free/GTASAsf2.b", "free");
    WriteFile(tree + "/top", "top");
    ASSERT_ROOT_STEP(SetImmutable(tree + "/stuck/GTASAsf1.b"),
                     "making a file or folder unchangeable (chattr +i)");

    EXPECT_FALSE(platform::RemoveFolderTree(tree));
    EXPECT_EQ("locked", ReadFile(tree + "/stuck/GTASAsf1.b"));
    EXPECT_EQ(std::set<std::string>{"stuck"}, Entries(tree));
}
#endif

// Slot 3's CLEO file is cs2.sav, one number lower than the slot. The save itself must be restored
// in each row, even where the CLEO file has nowhere to go.
TEST(RestoreBackup, PutsTheSlotsCleoFileBackWithTheSaveOrLeavesTheSlotWithoutOne) {
    // How much of CLEO the game folder shows: its save folder, only the cleo folder, or neither.
    // The last value creates neither as well, and also passes an empty install path to the
    // restore.
    enum class Cleo { Installed, NoSaveFolder, NotInstalled, NoInstallFolder };
    struct Case {
        const char* what;
        Cleo cleo;
        const char* inBackup; // the backup's CLEO file, nullptr for none
        const char* inSlot;   // the slot's CLEO file before, nullptr for none
        const char* after;    // the slot's CLEO file afterwards, nullptr for none
    };
    const Case cases[] = {
        {"the backup's replaces the slot's", Cleo::Installed, "backup's scripts", "slot's scripts",
         "backup's scripts"},
        {"the backup's where the slot has none", Cleo::Installed, "backup's scripts", nullptr,
         "backup's scripts"},
        {"the backup's where CLEO has no save folder yet", Cleo::NoSaveFolder, "backup's scripts",
         nullptr, "backup's scripts"},
        {"a backup without one leaves the slot without one", Cleo::Installed, nullptr,
         "slot's scripts", nullptr},
        {"neither has one", Cleo::Installed, nullptr, nullptr, nullptr},
        {"a game without CLEO gets none", Cleo::NotInstalled, "backup's scripts", nullptr, nullptr},
        {"no install folder known", Cleo::NoInstallFolder, "backup's scripts", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const wxString user = dir / "user", game = dir / "game";
        const wxString cleoFolder = saves::CleoSavesFolderPath(game);
        MakeDirs(saves::BackupFolderPath(user, Stamp));
        MakeDirs(game);
        if (c.cleo == Cleo::Installed)
            MakeDirs(cleoFolder);
        if (c.cleo == Cleo::NoSaveFolder)
            MakeDirs(game + "/cleo");
        WriteFile(saves::BackupCopyPath(user, Stamp, "3"), "backup");
        if (c.inBackup)
            WriteFile(saves::BackupFolderPath(user, Stamp) + "/cs2.sav", c.inBackup);
        WriteFile(saves::SlotFilePath(user, "3"), "current");
        if (c.inSlot)
            WriteFile(cleoFolder + "/cs2.sav", c.inSlot);

        ASSERT_TRUE(testing_files::RestoreFromBackups(
            user, Stamp, "3", nullptr, c.cleo == Cleo::NoInstallFolder ? wxString() : game));
        EXPECT_EQ("backup", ReadFile(saves::SlotFilePath(user, "3")));
        EXPECT_EQ("current", ReadFile(saves::BakFilePath(user, "3")));
        EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf3.b", "GTASAsf3.bak"}), Entries(user));
        if (c.after) {
            EXPECT_EQ(c.after, ReadFile(cleoFolder + "/cs2.sav"));
        }
        // Nothing else beside it, no temporary.
        const bool there = c.cleo == Cleo::Installed || (c.cleo == Cleo::NoSaveFolder && c.after);
        // The restore may create the save folder only when it has a file to put there and the cleo
        // folder exists; a game without CLEO must not gain one.
        EXPECT_EQ(there, wxDirExists(cleoFolder));
        if (there) {
            EXPECT_EQ((c.after ? std::set<std::string>{"cs2.sav"} : std::set<std::string>{}),
                      Entries(cleoFolder));
        }
        // The backup is as it was.
        EXPECT_EQ((c.inBackup ? std::set<std::string>{"GTASAsf3.b", "cs2.sav"}
                              : std::set<std::string>{"GTASAsf3.b"}),
                  Entries(saves::BackupFolderPath(user, Stamp)));
    }
}

// The file operations the backups rely on, against the system's own calls: copies that never
// replace and never leave a part behind, moves that never replace, restores while a program
// holds the save, and folder removal.
#include "core/platform/FileManager.h"
#include "core/platform/FileOps.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Folders.h"
#include "core/platform/Trash.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"
#include "tests/TestFiles.h"
#include "tests/TestProcesses.h"

#include <gtest/gtest.h>

#include <wx/log.h>
#include <wx/utils.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <windows.h>

using testing_files::CompleteSave;
using testing_files::Entries;
using testing_files::Exists;
using testing_files::InUse;
using testing_files::MakeDirs;
using testing_files::ReadFile;
using testing_files::SetImmutable;
using testing_files::SetModificationTime;
using testing_files::TempDir;
using testing_files::TrashedItemFrom;
using testing_files::TrashedItemsFrom;
using testing_files::WriteFile;

namespace {

// A path that can't be looked up counts as not read-only. The check against
// INVALID_FILE_ATTRIBUTES has to be there: that value has every bit set, so the read-only bit
// alone would say yes for a missing file.
bool IsReadOnly(const wxString& path) {
    const DWORD attributes = ::GetFileAttributesW(path.wc_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Holds `path` open for writing as the game does while it saves: others may read it, nothing
// more.
class Writing {
public:
    // OPEN_EXISTING means the file must be there already; ok() tells whether the open worked.
    // While the handle lives, another open that asks for write or delete access fails with a
    // sharing violation, and so does a reader that doesn't itself share writing.
    explicit Writing(const wxString& path)
        : handle_(::CreateFileW(path.wc_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Writing() {
        if (ok())
            ::CloseHandle(handle_);
    }
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

} // namespace

// Runs a table of cases, each in a fresh folder with a "save" and an "out" folder. Each case is
// judged by the result, by the names left in "out" and by the bytes at both ends.
TEST(WindowsFiles, CopyWithoutReplacingLeavesNoPartAndNeverReplaces) {
    struct Case {
        const char* what;
        // Called once "save" and "out" exist, so a case can add to that layout or take "out" away
        // again; null leaves it as it is.
        std::function<void(const wxString& dir)> arrange; // `dir` holds "save" already
        const char* from;
        const char* to;
        bool copied;
        // Compared with the whole listing, so a part left under any other name fails the case. A
        // folder that is gone is expected to list as empty.
        std::set<std::string> targetFolderAfter; // of "out"
    };
    const Case cases[] = {
        {"a plain copy", nullptr, "save", "out/copy", true, {"copy"}},
        {"the target is there",
         [](const wxString& dir) { WriteFile(dir + "/out/copy", "old"); },
         "save",
         "out/copy",
         false,
         {"copy"}},
        {"no source", nullptr, "missing", "out/copy", false, {}},
        {"the source is a folder",
         [](const wxString& dir) { MakeDirs(dir + "/folder"); },
         "folder",
         "out/copy",
         false,
         {}},
        {"the target folder is gone",
         [](const wxString& dir) { ::RemoveDirectoryW((dir + "/out").wc_str()); },
         "save",
         "out/copy",
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string save = CompleteSave("copied", 3);
        WriteFile(dir / "save", save);
        // A time long past, with milliseconds: a copy stamped with the time of copying, or cut to
        // whole seconds, would not match it below.
        ASSERT_TRUE(SetModificationTime(dir / "save", 1600000000, 250));
        MakeDirs(dir / "out");
        if (c.arrange)
            c.arrange(dir.path());
        // Read after the case's own set-up, so it holds "old" where a target was put there, and
        // whatever ReadFile gives for a missing file elsewhere. A refused copy must leave the same
        // answer.
        const std::string targetBefore = ReadFile(dir / c.to);

        EXPECT_EQ(c.copied, platform::CopyFileNoReplace(dir / c.from, dir / c.to).Ok());

        EXPECT_EQ(c.targetFolderAfter, Entries(dir / "out"));
        if (c.copied) {
            EXPECT_EQ(save, ReadFile(dir / c.to));
            EXPECT_EQ(platform::ModificationTime(dir / "save"),
                      platform::ModificationTime(dir / c.to));
        } else {
            EXPECT_EQ(targetBefore, ReadFile(dir / c.to));
        }
        // The source has to survive in every case, the refused ones included.
        EXPECT_EQ(save, ReadFile(dir / "save"));
    }
}

TEST(WindowsFiles, CopyOfASaveInUseIsRefusedAndOfAReadOnlySaveStaysReadOnly) {
    TempDir dir;
    WriteFile(dir / "save", "bytes");
    {
        // The block ends the hold: the same copy is refused inside it and must work after it, so
        // the refusal comes from the hold and not from the paths.
        InUse held(dir / "save");
        ASSERT_TRUE(held.ok());
        EXPECT_FALSE(platform::CopyFileNoReplace(dir / "save", dir / "copy"));
        // A copy that got as far as creating its target before failing would show here as a second
        // name.
        EXPECT_EQ((std::set<std::string>{"save"}), Entries(dir.path()));
    }
    ASSERT_TRUE(SetImmutable(dir / "save"));
    EXPECT_TRUE(platform::CopyFileNoReplace(dir / "save", dir / "copy"));
    EXPECT_EQ("bytes", ReadFile(dir / "copy"));
    EXPECT_TRUE(IsReadOnly(dir / "copy"));
    // The backup of a read-only save can be deleted like any other.
    EXPECT_TRUE(platform::RemoveFolderTree(dir.path()));
}

// The steps build on each other: "a" can't go over "b", then becomes "c", then replaces "b". At
// the end one file is left, named "b" and holding "a".
TEST(WindowsFiles, MovesThatMustNotReplaceDoNotAndReplacingMovesDo) {
    TempDir dir;
    WriteFile(dir / "a", "a");
    WriteFile(dir / "b", "b");
    // A refusal must leave both files as they were, so both are read back before the next move.
    EXPECT_FALSE(platform::MoveFileNoReplace(dir / "a", dir / "b"));
    EXPECT_EQ("a", ReadFile(dir / "a"));
    EXPECT_EQ("b", ReadFile(dir / "b"));
    EXPECT_FALSE(platform::MoveFileNoReplace(dir / "missing", dir / "c"));
    EXPECT_TRUE(platform::MoveFileNoReplace(dir / "a", dir / "c"));
    EXPECT_EQ((std::set<std::string>{"b", "c"}), Entries(dir.path()));

    EXPECT_TRUE(platform::MoveReplacing(dir / "c", dir / "b"));
    EXPECT_EQ((std::set<std::string>{"b"}), Entries(dir.path()));
    EXPECT_EQ("a", ReadFile(dir / "b"));

    // A file a program holds is not replaced, and what would have replaced it stays.
    WriteFile(dir / "new", "new");
    {
        InUse held(dir / "b");
        ASSERT_TRUE(held.ok());
        EXPECT_FALSE(platform::MoveReplacing(dir / "new", dir / "b"));
    }
    EXPECT_EQ("a", ReadFile(dir / "b"));
    EXPECT_EQ("new", ReadFile(dir / "new"));
    // "new" is still there from the refused move, so a marker can't be made under that name; it
    // takes a name not yet used.
    EXPECT_FALSE(platform::CreateMarker(dir / "new"));
    EXPECT_TRUE(platform::CreateMarker(dir / "marker"));
    EXPECT_EQ("", ReadFile(dir / "marker"));
}

// Runs the same restore twice, with the slot's file held for writing and with it free, and
// compares every file the restore could touch.
TEST(WindowsFiles, RestoreWhileTheGameWritesTheSaveChangesNothing) {
    struct Case {
        const char* what;
        bool gameWrites; // holds the save open for writing, letting others read it
        bool restored;
    };
    const Case cases[] = {{"the game writes the save", true, false},
                          {"the save is free", false, true}};
    const wxString stamp = "2021-2-27_09-05-07";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const wxString user = dir.path();
        // The backup, the current save and the .bak all hold different bytes, so the checks below
        // can tell which one ended up where.
        const std::string backup = CompleteSave("backup", 1);
        const std::string current = CompleteSave("current", 2);
        MakeDirs(saves::BackupFolderPath(user, stamp));
        WriteFile(saves::BackupCopyPath(user, stamp, "3"), backup);
        WriteFile(saves::SlotFilePath(user, "3"), current);
        WriteFile(saves::BakFilePath(user, "3"), "older");

        bool restored = false;
        {
            // Empty in the case where the save is free. The block closes the handle before the
            // checks, which read the same file.
            std::unique_ptr<Writing> game;
            if (c.gameWrites) {
                game = std::make_unique<Writing>(saves::SlotFilePath(user, "3"));
                ASSERT_TRUE(game->ok());
            }
            restored = testing_files::RestoreFromBackups(user, stamp, "3").Ok();
        }

        EXPECT_EQ(c.restored, restored);
        // The same three names are expected either way, so neither a refused nor a finished
        // restore may leave a working file behind.
        EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf3.b", "GTASAsf3.bak"}), Entries(user));
        // When the save is free, the slot takes the backup's bytes and the .bak takes the slot's
        // former ones, so "older" is gone. When the game is writing, the slot keeps "current" and
        // the .bak keeps "older".
        EXPECT_EQ(c.restored ? backup : current, ReadFile(saves::SlotFilePath(user, "3")));
        EXPECT_EQ(c.restored ? current : "older", ReadFile(saves::BakFilePath(user, "3")));
        // A restore copies from the backup and never uses it up.
        EXPECT_EQ(backup, ReadFile(saves::BackupCopyPath(user, stamp, "3")));
    }
}

// Two trees: "tree" has a read-only file and must go whole, while "kept" has a file in use and
// must fail until the hold ends.
TEST(WindowsFiles, FolderRemovalTakesReadOnlyFilesAndReportsWhatIsInUse) {
    TempDir dir;
    const wxString tree = dir / "tree";
    MakeDirs(tree + "/a/b");
    WriteFile(tree + "/a/b/GTASAsf1.b", "one");
    WriteFile(tree + "/a/GTASAsf2.b", "two");
    ASSERT_TRUE(SetImmutable(tree + "/a/GTASAsf2.b"));
    MakeDirs(dir / "kept");
    WriteFile(dir / "kept/GTASAsf3.b", "three");
    {
        InUse held(dir / "kept/GTASAsf3.b");
        ASSERT_TRUE(held.ok());
        const platform::Result removed = platform::RemoveFolderTree(dir / "kept");
        // The reason given is the first failure's: the file in use, not the folder left full.
        EXPECT_FALSE(removed);
        // Cast because the system's constant is a signed long while the code is compared as
        // unsigned.
        EXPECT_EQ(static_cast<unsigned long>(ERROR_SHARING_VIOLATION), removed.Code());
        EXPECT_EQ(wxSysErrorMsgStr(ERROR_SHARING_VIOLATION), removed.Words());
    }
    EXPECT_EQ("three", ReadFile(dir / "kept/GTASAsf3.b"));
    EXPECT_TRUE(platform::RemoveFolderTree(tree));
    EXPECT_FALSE(Exists(tree));
    // A folder that isn't there counts as a failure, not as already removed.
    EXPECT_FALSE(platform::RemoveFolderTree(dir / "missing"));
    // The same folder goes once the hold is over, which shows that the open file alone was in the
    // way.
    EXPECT_TRUE(platform::RemoveFolderTree(dir / "kept"));
}

TEST(WindowsFiles, ListsFoldersWithTheirFirstEntryAndReadsTimesToTheMillisecond) {
    TempDir dir;
    MakeDirs(dir / "2021-1-1_00-00-00");
    WriteFile(dir / "2021-1-1_00-00-00/GTASAsf4.b", "x");
    MakeDirs(dir / "empty");
    WriteFile(dir / "a file", "not a folder");
    std::set<std::string> listed;
    // Each folder becomes one "name=entry" string. An empty folder gives "empty=", and the plain
    // file must not appear at all. The set makes the order of listing irrelevant.
    for (const platform::Subfolder& folder : platform::ListSubfolders(dir.path()))
        listed.insert(std::string((folder.name + "=" + folder.entry).utf8_str()));
    EXPECT_EQ((std::set<std::string>{"2021-1-1_00-00-00=GTASAsf4.b", "empty="}), listed);
    EXPECT_TRUE(platform::ListSubfolders(dir / "missing").empty());

    ASSERT_TRUE(SetModificationTime(dir / "a file", 1600000000, 789));
    bool exists = false;
    // 1600000000 seconds and 789 milliseconds make 1600000000789 milliseconds; a time read only to
    // the second would end in 000 and fail.
    EXPECT_EQ(wxDateTime(wxLongLong(1600000000789LL)),
              platform::ModificationTime(dir / "a file", &exists));
    EXPECT_TRUE(exists);
    // The flag is still true from the call above, so this also checks that a missing file sets it
    // back to false.
    platform::ModificationTime(dir / "missing", &exists);
    EXPECT_FALSE(exists);
    EXPECT_NE(platform::FileIdentity(dir / "a file"),
              platform::FileIdentity(dir / "2021-1-1_00-00-00/GTASAsf4.b"));
    // An empty identity stands for no file, so two missing files would compare as equal.
    EXPECT_EQ("", platform::FileIdentity(dir / "missing"));
}

TEST(WindowsFiles, PatchingTheHeaderReplacesTheFileInOneStep) {
    TempDir dir;
    WriteFile(dir / "gta_sa.exe", std::string(200, 'a'));
    // Both names now lead to one file. A patch written in place would show through both, so the
    // second name tells whether the file was replaced or overwritten.
    ASSERT_TRUE(
        ::CreateHardLinkW((dir / "pristine.exe").wc_str(), (dir / "gta_sa.exe").wc_str(), nullptr));
    EXPECT_TRUE(platform::PatchByteByCopy(dir / "gta_sa.exe", 150, 'b'));
    std::string patched(200, 'a');
    patched[150] = 'b';
    EXPECT_EQ(patched, ReadFile(dir / "gta_sa.exe"));
    // Another name of the old file keeps the old bytes.
    EXPECT_EQ(std::string(200, 'a'), ReadFile(dir / "pristine.exe"));
    // The file has 200 bytes, so 199 is the last offset that can be patched; 200 is refused rather
    // than making the file longer.
    EXPECT_FALSE(platform::PatchByteByCopy(dir / "gta_sa.exe", 200, 'c'));
    ASSERT_TRUE(SetImmutable(dir / "gta_sa.exe"));
    EXPECT_FALSE(platform::PatchByteByCopy(dir / "gta_sa.exe", 150, 'c'));
    EXPECT_EQ(patched, ReadFile(dir / "gta_sa.exe"));
    // Neither the patch that worked nor the two refused ones may leave their working copy in the
    // folder.
    EXPECT_EQ((std::set<std::string>{"gta_sa.exe", "pristine.exe"}), Entries(dir.path()));
}

// Makes a symbolic link at `at` to `to`; false when there is none afterwards (Wine 8 says it
// made one and makes nothing, and Windows makes them only with the right to).
static bool MakeLink(const wxString& at, const wxString& to, bool folder) {
    ::CreateSymbolicLinkW(at.wc_str(), to.wc_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    // This looks at the link itself and not at what it points to, so it tells whether the link was
    // made even if its target is missing.
    return ::GetFileAttributesW(at.wc_str()) != INVALID_FILE_ATTRIBUTES;
}

// Puts a folder link and a file link inside the tree, both leading to "outside". If removal
// followed either one, keep.b would be lost.
TEST(WindowsFiles, FolderRemovalTakesLinksAwayWithoutFollowingThem) {
    TempDir dir;
    MakeDirs(dir / "outside");
    WriteFile(dir / "outside/keep.b", "kept");
    const wxString tree = dir / "tree";
    MakeDirs(tree + "/inner");
    WriteFile(tree + "/inner/GTASAsf1.b", "one");
    // Only the first link may skip the test. Once the system has shown that it makes links, a
    // later one that fails is a real failure.
    if (!MakeLink(tree + "\\to-folder", dir / "outside", true))
        GTEST_SKIP() << "this system makes no symbolic links here";
    ASSERT_TRUE(MakeLink(tree + "\\inner\\to-file", dir / "outside\\keep.b", false));
    EXPECT_TRUE(platform::RemoveFolderTree(tree));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ("kept", ReadFile(dir / "outside/keep.b"));

    // A link given as the folder goes alone.
    ASSERT_TRUE(MakeLink(dir / "link", dir / "outside", true));
    EXPECT_TRUE(platform::RemoveFolderTree(dir / "link"));
    EXPECT_FALSE(Exists(dir / "link"));
    EXPECT_EQ("kept", ReadFile(dir / "outside/keep.b"));
}

// The Recycle Bin, which under Wine is the freedesktop trash of the home Wine started with: the
// run's own (in-own-prefix.sh), never the user's.
TEST(WindowsTrash, AFolderGoesToTheRecycleBinWhole) {
    // Has to come first: the assertion leaves the test before anything is made or sent to a bin.
    ASSERT_FALSE(testing_processes::RunTrashFolder().empty())
        << "not run in a prefix and home of its own (tests/windows/in-own-prefix.sh): the "
           "Recycle Bin would be the user's";
    TempDir dir;
    const wxString backup = dir / "2024-05-01_12-00-00";
    MakeDirs(backup + "/inner");
    WriteFile(backup + "/GTASAsf1.b", "backup bytes");
    WriteFile(backup + "/inner/note", "inner bytes");

    // From a thread of its own, as the backups' worker calls it.
    platform::TrashResult trashed;
    // The result is written on the worker's thread and read only after the join, so it needs no
    // lock.
    std::thread worker([&] { trashed = platform::MoveToTrash(backup); });
    worker.join();
    EXPECT_TRUE(trashed.result.Ok()) << trashed.result.Words();
    EXPECT_FALSE(trashed.noTrash);
    EXPECT_FALSE(Exists(backup));
    EXPECT_EQ(std::set<std::string>(), Entries(dir.path()));
    // Looks the item up by the path it came from, so the checks below read this folder's contents
    // and not another item's.
    const wxString item = TrashedItemFrom(backup);
    ASSERT_FALSE(item.empty()) << "nothing in " << testing_processes::RunTrashFolder()
                               << " came from " << backup;
    EXPECT_EQ("backup bytes", ReadFile(item + "/GTASAsf1.b"));
    EXPECT_EQ("inner bytes", ReadFile(item + "/inner/note"));
}

// Each path names nothing that can be recycled. The two files are there for the pattern to match:
// if it were expanded, both would vanish.
TEST(WindowsTrash, WhatIsNoItemFailsAndChangesNothing) {
    TempDir dir;
    WriteFile(dir / "GTASAsf1.b", "one");
    WriteFile(dir / "GTASAsf2.b", "two");
    struct Case {
        const char* what;
        wxString path;
    };
    const Case cases[] = {
        {"a missing file", dir / "never-made"},
        {"a pattern, which the shell would match", dir / "GTASAsf*.b"},
        {"no path", wxString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::TrashResult trashed = platform::MoveToTrash(c.path);
        EXPECT_FALSE(trashed.result.Ok());
        // These are plain failures. noTrash is kept for a drive that can't recycle, so it must
        // stay false here.
        EXPECT_FALSE(trashed.noTrash);
        EXPECT_EQ(wxSysErrorMsgStr(trashed.result.Code()), trashed.result.Words());
        EXPECT_EQ((std::set<std::string>{"GTASAsf1.b", "GTASAsf2.b"}), Entries(dir.path()));
    }
    // Only the missing file has its exact code checked; the other cases need only a failure whose
    // words match its code.
    EXPECT_EQ(static_cast<unsigned long>(ERROR_FILE_NOT_FOUND),
              platform::MoveToTrash(dir / "never-made").result.Code());
}

// The shell deletes for good where it cannot recycle, without a word: Windows on a drive
// without a bin, Wine for what it cannot rename into its trash. Those drives are given to the
// prefix by in-own-prefix.sh.
TEST(WindowsTrash, ADriveWithoutABinChangesNothing) {
    struct Case {
        const char* what;
        const char* variable; // names the drive
        // Checked before anything is made on the drive, so a drive set up as another kind stops
        // the test instead of passing for the wrong reason.
        UINT kind;            // what Windows is told it is
    };
    const Case cases[] = {
        {"a removable drive", "BRIMVALE_TEST_REMOVABLE_DRIVE", DRIVE_REMOVABLE},
        {"a fixed drive on another file system than Wine's trash", "BRIMVALE_TEST_OTHER_FS_DRIVE",
         DRIVE_FIXED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxString drive;
        // A missing variable fails the test rather than skipping it, but the loop goes on so that
        // the other drive is still tried.
        if (!wxGetEnv(c.variable, &drive) || drive.empty()) {
            ADD_FAILURE() << c.variable << " names no drive: run in-own-prefix.sh";
            continue;
        }
        // GetDriveTypeW wants the root folder, so the backslash is added to the drive's name.
        ASSERT_EQ(c.kind, ::GetDriveTypeW((drive + "\\").wc_str()));
        // The folder lies on the given drive and not in a TempDir. The process id keeps runs going
        // on at the same time apart, and the last step of the loop removes the folder.
        const wxString folder =
            drive + wxString::Format("\\brimvale-trash-%lu", ::GetCurrentProcessId());
        const wxString backup = folder + "\\2024-05-01_12-00-00";
        MakeDirs(backup);
        WriteFile(backup + "\\GTASAsf1.b", "backup bytes");

        const platform::TrashResult trashed = platform::MoveToTrash(backup);
        // Both are needed: noTrash tells the caller why, and the result must still not read as
        // success, since the folder has not gone anywhere.
        EXPECT_TRUE(trashed.noTrash) << trashed.result.Words();
        EXPECT_FALSE(trashed.result.Ok());
        EXPECT_EQ("backup bytes", ReadFile(backup + "\\GTASAsf1.b"));
        EXPECT_EQ(std::set<std::string>{"2024-05-01_12-00-00"}, Entries(folder));
        // Nothing may have reached the trash either: a copy there beside the untouched original
        // would mean a move left half done.
        EXPECT_TRUE(TrashedItemsFrom(backup).empty());
        EXPECT_TRUE(platform::RemoveFolderTree(folder));
    }
}

// The failure must come back as the system's own code and words, so that the caller has a reason
// to show.
TEST(WindowsFileManager, AFolderThatIsNotThereIsNotOpenedAndTheSystemSaysWhy) {
    TempDir dir;
    const platform::Result gone = platform::ShowFolder(dir / "gone");
    EXPECT_FALSE(gone);
    EXPECT_EQ(static_cast<unsigned long>(ERROR_FILE_NOT_FOUND), gone.Code());
    EXPECT_EQ(wxSysErrorMsgStr(ERROR_FILE_NOT_FOUND), gone.Words());
}

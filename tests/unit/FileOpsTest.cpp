#include "core/platform/FileOps.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testing_files::Entries;
using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::Pattern;
using testing_files::ReadFile;
using testing_files::SetImmutable;
using testing_files::TempDir;
using testing_files::WriteFile;

namespace {

// The first timespec is the access time and the second the modification time, so only the second
// gets the nanoseconds. ASSERT_EQ leaves just this helper when it fails: the calling test is
// marked as failed but runs on.
void SetModificationTime(const wxString& path, time_t seconds, long nanoseconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, nanoseconds}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, Native(path).c_str(), times, 0));
}

// Uses lstat, so a link gives its own inode and mode and not those of the file it leads to. The
// struct starts out as zeros, which is what the caller sees for a name that is not there.
struct stat StatOf(const wxString& path) {
    struct stat info {};
    ::lstat(Native(path).c_str(), &info);
    return info;
}

} // namespace

TEST(CopyFileNoReplace, CopiesBytesModificationTimeAndMode) {
    struct Case {
        size_t size;
        mode_t mode;
        // 1 and 999999999 are the ends of the useful range. A copy that kept only microseconds
        // would turn them into 0 and 999999000 and fail.
        long nanoseconds;
    };
    // Sizes around the copy's own buffer of 64 KiB, and an empty file.
    const Case cases[] = {
        {0, 0644, 0},
        {1, 0600, 1},
        {65536, 0640, 123456789},
        {200001, 0755, 999999999},
        {5000, 0400, 500000000},
    };
    for (const Case& c : cases) {
        TempDir dir;
        MakeDirs(dir / "from");
        MakeDirs(dir / "to");
        const wxString source = dir / "from/GTASAsf1.b";
        const wxString target = dir / "to/GTASAsf1.b";
        const std::string bytes = Pattern(c.size);
        WriteFile(source, bytes);
        // Mode and time are set after the write, because writing would stamp the file with the
        // current time. Setting explicit times takes ownership and not write permission, so this
        // order works for mode 0400 too.
        ASSERT_EQ(0, ::chmod(Native(source).c_str(), c.mode));
        SetModificationTime(source, 1614416707, c.nanoseconds);

        ASSERT_TRUE(platform::CopyFileNoReplace(source, target)) << c.size;
        EXPECT_EQ(bytes, ReadFile(target)) << c.size;
        const struct stat copied = StatOf(target);
        EXPECT_EQ(1614416707, copied.st_mtim.tv_sec) << c.size;
        // Exact equality needs a temporary folder on a file system that stores full nanoseconds.
        EXPECT_EQ(c.nanoseconds, copied.st_mtim.tv_nsec) << c.size;
        // The mask drops the file type: a regular file of mode 0640 has st_mode 0100640, and 0640
        // is left.
        EXPECT_EQ(c.mode, copied.st_mode & 07777) << c.size;
        EXPECT_TRUE(S_ISREG(copied.st_mode)) << c.size;
        EXPECT_EQ(std::set<std::string>{"GTASAsf1.b"}, Entries(dir / "to")) << c.size;
        EXPECT_EQ(bytes, ReadFile(source)) << c.size;
    }
}

TEST(CopyFileNoReplace, RefusesAnExistingTargetAndLeavesItAlone) {
    enum class Kind { File, Folder, DanglingLink, LinkToFile };
    const Kind kinds[] = {Kind::File, Kind::Folder, Kind::DanglingLink, Kind::LinkToFile};
    for (const Kind kind : kinds) {
        TempDir dir;
        MakeDirs(dir / "to");
        const wxString source = dir / "source";
        const wxString target = dir / "to/target";
        WriteFile(source, "new contents");
        WriteFile(dir / "other", "other file");
        switch (kind) {
        case Kind::File:
            WriteFile(target, "old contents");
            break;
        case Kind::Folder:
            MakeDirs(target);
            break;
        case Kind::DanglingLink:
            ASSERT_EQ(0, ::symlink("nowhere", Native(target).c_str()));
            break;
        case Kind::LinkToFile:
            ASSERT_EQ(0, ::symlink(Native(dir / "other").c_str(), Native(target).c_str()));
            break;
        }
        const struct stat before = StatOf(target);

        const platform::Result copied = platform::CopyFileNoReplace(source, target);
        EXPECT_FALSE(copied) << static_cast<int>(kind);
        EXPECT_EQ(static_cast<unsigned long>(EEXIST), copied.Code()) << static_cast<int>(kind);
        EXPECT_EQ(wxSysErrorMsgStr(EEXIST), copied.Words()) << static_cast<int>(kind);
        const struct stat after = StatOf(target);
        EXPECT_EQ(before.st_ino, after.st_ino) << static_cast<int>(kind);
        EXPECT_EQ(before.st_mode, after.st_mode) << static_cast<int>(kind);
        EXPECT_EQ(std::set<std::string>{"target"}, Entries(dir / "to")) << static_cast<int>(kind);
        if (kind == Kind::File) {
            EXPECT_EQ("old contents", ReadFile(target));
        }
        EXPECT_EQ("other file", ReadFile(dir / "other"));
        EXPECT_EQ("new contents", ReadFile(source));
    }
}

TEST(CopyFileNoReplace, RefusesAMissingSourceOrAFolderAndWritesNothing) {
    TempDir dir;
    MakeDirs(dir / "to");
    MakeDirs(dir / "folder");
    WriteFile(dir / "folder/inside", "x");
    ASSERT_EQ(0, ::symlink("nowhere", Native(dir / "dangling").c_str()));
    // Each refusal leaves the system's reason for the player's message.
    const std::pair<wxString, int> sources[] = {{dir / "missing", ENOENT},
                                                {dir / "folder", EISDIR},
                                                {dir / "dangling", ENOENT},
                                                {"", ENOENT}};
    for (const auto& [source, error] : sources) {
        const platform::Result copied = platform::CopyFileNoReplace(source, dir / "to/target");
        EXPECT_FALSE(copied) << source;
        EXPECT_EQ(static_cast<unsigned long>(error), copied.Code()) << source;
        EXPECT_EQ(wxSysErrorMsgStr(error), copied.Words()) << source;
        EXPECT_TRUE(Entries(dir / "to").empty()) << source;
    }
    // A target in a folder that is not there.
    WriteFile(dir / "source", "bytes");
    EXPECT_FALSE(platform::CopyFileNoReplace(dir / "source", dir / "absent/target"));
    EXPECT_FALSE(Exists(dir / "absent"));
}

TEST(CopyFileNoReplace, UnwritableTargetFolderLeavesNothingBehind) {
    TempDir dir;
    MakeDirs(dir / "to");
    WriteFile(dir / "to/already", "kept");
    WriteFile(dir / "source", Pattern(100000));
    ASSERT_ROOT_STEP(SetImmutable(dir / "to"), "making a file or folder unchangeable (chattr +i)");

    // The reason is the refused creation's, not that of the clearing up after it.
    const platform::Result copied = platform::CopyFileNoReplace(dir / "source", dir / "to/target");
    EXPECT_FALSE(copied);
    EXPECT_EQ(static_cast<unsigned long>(EPERM), copied.Code());
    EXPECT_EQ(wxSysErrorMsgStr(EPERM), copied.Words());
    EXPECT_EQ(std::set<std::string>{"already"}, Entries(dir / "to"));
    EXPECT_EQ("kept", ReadFile(dir / "to/already"));
}

TEST(CopyFileNoReplace, FullDiskMidwayLeavesNoPartialOrTemporaryFile) {
    TempDir dir;
    MakeDirs(dir / "small");
    const std::string mountPoint = Native(dir / "small");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};

    // Fits: the copy works on this file system at all.
    WriteFile(dir / "little", Pattern(10000));
    ASSERT_TRUE(platform::CopyFileNoReplace(dir / "little", dir / "small/little"));
    EXPECT_EQ(Pattern(10000), ReadFile(dir / "small/little"));

    // Does not fit: the write fails part of the way through.
    WriteFile(dir / "big", Pattern(256 * 1024));
    const platform::Result copied = platform::CopyFileNoReplace(dir / "big", dir / "small/big");
    EXPECT_FALSE(copied);
    EXPECT_EQ(static_cast<unsigned long>(ENOSPC), copied.Code());
    EXPECT_EQ(std::set<std::string>{"little"}, Entries(dir / "small"));
    EXPECT_EQ(Pattern(10000), ReadFile(dir / "small/little"));
}

TEST(MoveFileNoReplace, MovesTheFile) {
    TempDir dir;
    MakeDirs(dir / "sub");
    WriteFile(dir / "from", "save bytes");
    SetModificationTime(dir / "from", 1600000000, 42);
    // A rename keeps the inode, whereas a copy followed by a delete would give the target a new
    // one. Both names lie in the same TempDir, so a rename is possible.
    const ino_t inode = StatOf(dir / "from").st_ino;

    EXPECT_TRUE(platform::MoveFileNoReplace(dir / "from", dir / "sub/to"));
    EXPECT_FALSE(Exists(dir / "from"));
    EXPECT_EQ("save bytes", ReadFile(dir / "sub/to"));
    EXPECT_EQ(inode, StatOf(dir / "sub/to").st_ino);
    EXPECT_EQ(42, StatOf(dir / "sub/to").st_mtim.tv_nsec);
    EXPECT_EQ(std::set<std::string>{"sub"}, Entries(dir.path()));
}

TEST(MoveFileNoReplace, RefusesAnExistingTargetAndAMissingSource) {
    TempDir dir;
    WriteFile(dir / "from", "source");
    WriteFile(dir / "to", "target");
    // A plain rename would silently replace "to", so the refusal has to come from the move itself.
    EXPECT_FALSE(platform::MoveFileNoReplace(dir / "from", dir / "to"));
    EXPECT_EQ("source", ReadFile(dir / "from"));
    EXPECT_EQ("target", ReadFile(dir / "to"));

    MakeDirs(dir / "folder");
    // An existing folder counts as a taken name. The file is not moved into it, as the mv command
    // would do.
    EXPECT_FALSE(platform::MoveFileNoReplace(dir / "from", dir / "folder"));
    EXPECT_EQ("source", ReadFile(dir / "from"));
    EXPECT_TRUE(Entries(dir / "folder").empty());

    EXPECT_FALSE(platform::MoveFileNoReplace(dir / "missing", dir / "new"));
    EXPECT_FALSE(Exists(dir / "new"));
    EXPECT_EQ((std::set<std::string>{"folder", "from", "to"}), Entries(dir.path()));
}

TEST(RemoveFile, RemovesFilesAndLinksButNoFolders) {
    TempDir dir;
    WriteFile(dir / "file", "x");
    MakeDirs(dir / "folder");
    WriteFile(dir / "folder/inside", "y");
    // The link leads to a folder that is not empty, so a removal that followed it would either
    // fail or lose "inside".
    ASSERT_EQ(0, ::symlink(Native(dir / "folder").c_str(), Native(dir / "link").c_str()));

    EXPECT_TRUE(platform::RemoveFile(dir / "file"));
    EXPECT_FALSE(Exists(dir / "file"));
    EXPECT_FALSE(platform::RemoveFile(dir / "folder"));
    EXPECT_EQ("y", ReadFile(dir / "folder/inside"));
    EXPECT_FALSE(platform::RemoveFile(dir / "missing"));
    // A link to a folder goes; the folder it points to stays.
    EXPECT_TRUE(platform::RemoveFile(dir / "link"));
    EXPECT_FALSE(Exists(dir / "link"));
    EXPECT_EQ("y", ReadFile(dir / "folder/inside"));
}

// The guarantees the file operations give when something is in the way: other names of a file,
// links, pipes, files that may not change, temporaries' names, file systems mounted inside.
#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"
#include "core/saves/BackupOps.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/filename.h>

using testing_files::Entries;
using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::Pattern;
using testing_files::ReadFile;
using testing_files::SetImmutable;
using testing_files::TempDir;
using testing_files::WriteFile;

namespace {

// Uses lstat, so a link is described itself and not what it leads to; the checks with S_ISLNK rest
// on that. The call's result is not looked at: a path that does not exist gives the zeroed struct,
// with inode 0 and mode 0.
struct stat StatOf(const wxString& path) {
    struct stat info {};
    ::lstat(Native(path).c_str(), &info);
    return info;
}

// readlink writes no terminating zero, so the text is built from the length it returns. A path
// that is no link, or does not exist, gives an empty string.
std::string LinkText(const wxString& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(Native(path).c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Unmounts what a test mounted, however the test ends.
struct Unmount {
    std::string path;
    // MNT_DETACH takes the mount out of the tree at once, even while something in it is still
    // open, so a test that fails halfway does not leave it in place.
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
};

} // namespace

TEST(FileSafetyPatch, PatchedCopyTakesTheNameInOneStepAndAnotherNameKeepsTheOldBytes) {
    struct Case {
        const char* what;
        size_t size;
        long offset;
        unsigned char value;
    };
    // Offsets on both sides of the copy's own buffer of 64 KiB.
    const Case cases[] = {
        {"a file of one byte", 1, 0, 0xAB},
        {"the last byte", 100, 99, 0x00},
        {"early in a large file", 200000, 0x3C, 0x20},
        {"past the first buffer", 70000, 65536 + 5, 0xFF},
    };
    // The last case reaches the second buffer: offset 65541 is index 5 of a second block that
    // holds 70000 - 65536 = 4464 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const wxString exe = dir / "gta_sa.exe";
        const std::string bytes = Pattern(c.size);
        WriteFile(exe, bytes);
        // A hard link: both names lead to one inode, so a byte written in place would show under
        // "other name" too.
        ASSERT_EQ(0, ::link(Native(exe).c_str(), Native(dir / "other name").c_str()));
        const ino_t before = StatOf(exe).st_ino;

        ASSERT_TRUE(platform::PatchByteByCopy(exe, c.offset, c.value));

        std::string expected = bytes;
        expected[static_cast<size_t>(c.offset)] = static_cast<char>(c.value);
        // Compared inside EXPECT_TRUE, so that a failure prints the message and not up to 200000
        // bytes.
        EXPECT_TRUE(expected == ReadFile(exe)) << "the patched file is not the old one with a byte";
        // A new file took the name: the other name still leads to the old bytes.
        EXPECT_NE(before, StatOf(exe).st_ino);
        // The new inode has one name; the old one is kept alive by "other name" alone.
        EXPECT_EQ(1u, StatOf(exe).st_nlink);
        EXPECT_TRUE(bytes == ReadFile(dir / "other name")) << "the other name lost its bytes";
        // The exact set of names also shows that no temporary stayed behind.
        EXPECT_EQ((std::set<std::string>{"gta_sa.exe", "other name"}), Entries(dir.path()));
    }
}

TEST(FileSafetyPatch, KeepsThePermissionBitsAndTheOwner) {
    // Besides plain modes these cover a file its owner may not write (0444), the sticky bit
    // (01755), set-group-id (02755), set-user-id (04755) and both set-id bits (06755).
    for (const mode_t mode : {0644, 0755, 0600, 0444, 0700, 01755, 02755, 04755, 06755}) {
        SCOPED_TRACE(wxString::Format("mode %04o", static_cast<unsigned>(mode)).ToStdString());
        TempDir dir;
        const wxString exe = dir / "gta_sa.exe";
        WriteFile(exe, Pattern(4096));
        // Another user's file; the mode is set after the owner, which would clear set-id bits.
        ASSERT_ROOT_STEP(::chown(Native(exe).c_str(), 65534, 65534) == 0,
                         "giving a file to another owner");
        ASSERT_EQ(0, ::chmod(Native(exe).c_str(), mode));
        // Makes sure the starting state was really reached: were a bit dropped here, the
        // comparison after the patch would blame the patch. The mask 07777 leaves out the file
        // type, which st_mode also holds.
        ASSERT_EQ(mode, StatOf(exe).st_mode & 07777);

        ASSERT_TRUE(platform::PatchByteByCopy(exe, 0x100, 0x42));

        // The copy has to get its owner before its mode, as above: done the other way round, the
        // 04755 case would come out as 0755.
        const struct stat after = StatOf(exe);
        // Compared as octal text, so that a failure shows modes in the form they are written in.
        EXPECT_EQ(wxString::Format("%04o", static_cast<unsigned>(mode)),
                  wxString::Format("%04o", static_cast<unsigned>(after.st_mode & 07777)));
        EXPECT_EQ(65534u, after.st_uid);
        EXPECT_EQ(65534u, after.st_gid);
        EXPECT_EQ('\x42', ReadFile(exe)[0x100]);
    }
}

TEST(FileSafetyPatch, FollowsALinkAndLeavesItALink) {
    TempDir dir;
    MakeDirs(dir / "game");
    MakeDirs(dir / "real");
    const wxString real = dir / "real/gta_sa.exe";
    WriteFile(real, Pattern(1000));
    ASSERT_EQ(0, ::chmod(Native(real).c_str(), 0755));
    const wxString link = dir / "game/gta_sa.exe";
    // The target is relative and is resolved from the link's own folder, "game". A patch that
    // resolved it from the current folder would not find the file.
    ASSERT_EQ(0, ::symlink("../real/gta_sa.exe", Native(link).c_str()));

    ASSERT_TRUE(platform::PatchByteByCopy(link, 10, 0x5A));

    // A rename onto the link's own path would have replaced the link with a regular file, and the
    // real file would have kept its old byte.
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ("../real/gta_sa.exe", LinkText(link));
    std::string expected = Pattern(1000);
    expected[10] = 0x5A;
    EXPECT_EQ(expected, ReadFile(real));
    EXPECT_EQ(0755u, StatOf(real).st_mode & 07777);
    // The patched copy was made beside the real file, and nothing is left in either folder.
    EXPECT_EQ(std::set<std::string>{"gta_sa.exe"}, Entries(dir / "game"));
    EXPECT_EQ(std::set<std::string>{"gta_sa.exe"}, Entries(dir / "real"));
}

// The offsets that can be patched run from 0 to size - 1: with 10 bytes the last is 9, so 10 is
// refused, and an empty file has none at all.
TEST(FileSafetyPatch, RefusesAFileWithoutTheOffsetAndLeavesItAsItWas) {
    struct Case {
        const char* what;
        size_t size;
        long offset;
    };
    const Case cases[] = {
        {"empty file", 0, 0},
        {"offset just past the end", 10, 10},
        {"offset far past the end", 10, 1 << 20},
        {"negative offset", 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const wxString exe = dir / "gta_sa.exe";
        WriteFile(exe, Pattern(c.size));
        const ino_t before = StatOf(exe).st_ino;

        EXPECT_FALSE(platform::PatchByteByCopy(exe, c.offset, 0x20));

        EXPECT_EQ(Pattern(c.size), ReadFile(exe));
        // Writing past the end would make a file longer, so the size is checked as well as the
        // bytes.
        EXPECT_EQ(static_cast<off_t>(c.size), StatOf(exe).st_size);
        // The same inode shows that the file was not even replaced by an identical copy.
        EXPECT_EQ(before, StatOf(exe).st_ino);
        EXPECT_EQ(std::set<std::string>{"gta_sa.exe"}, Entries(dir.path()));
    }

    // No file at all.
    TempDir dir;
    MakeDirs(dir / "folder");
    // The link's target is never made, so following it finds no file to patch.
    ASSERT_EQ(0, ::symlink("nowhere", Native(dir / "dangling").c_str()));
    for (const char* name : {"missing", "folder", "dangling"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::PatchByteByCopy(dir / name, 0, 0x20));
    }
    // Neither "missing" nor "nowhere", the name the dangling link leads to, may have been created
    // by the attempt.
    EXPECT_EQ((std::set<std::string>{"folder", "dangling"}), Entries(dir.path()));
    EXPECT_TRUE(Entries(dir / "folder").empty());
}

TEST(FileSafetyPatch, RefusesAFileThatMayNotBeChangedAndLeavesItAsItWas) {
    // The two locks stop different steps. An immutable folder takes no new names, so no copy can
    // be made beside the file; an immutable file leaves the folder open to a copy but cannot be
    // replaced by a rename.
    for (const bool lockFolder : {false, true}) {
        SCOPED_TRACE(lockFolder ? "folder immutable" : "file immutable");
        TempDir dir;
        // A folder inside the temporary one is locked, so that the temporary folder itself stays
        // changeable.
        const wxString folder = dir / "game";
        MakeDirs(folder);
        const wxString exe = folder + "/gta_sa.exe";
        WriteFile(exe, Pattern(5000));
        const ino_t before = StatOf(exe).st_ino;
        ASSERT_ROOT_STEP(SetImmutable(lockFolder ? folder : exe),
                         "making a file or folder unchangeable (chattr +i)");

        EXPECT_FALSE(platform::PatchByteByCopy(exe, 100, 0x20));

        EXPECT_EQ(Pattern(5000), ReadFile(exe));
        EXPECT_EQ(before, StatOf(exe).st_ino);
        // Matters most when the file alone is immutable: a copy can then be made before the
        // replacing fails, and it has to be removed again.
        EXPECT_EQ(std::set<std::string>{"gta_sa.exe"}, Entries(folder));
        // What is immutable cannot be deleted, so the flag has to go before the temporary folder
        // is cleared. The checks between setting and clearing it are EXPECTs for this reason: a
        // failed ASSERT would return before this line.
        SetImmutable(lockFolder ? folder : exe, false);
    }
}

TEST(FileSafetyFifo, CopyAndPatchRefuseAFifoWithoutWaitingForAWriter) {
    TempDir dir;
    const wxString fifo = dir / "GTASAsf1.b";
    ASSERT_EQ(0, ::mkfifo(Native(fifo).c_str(), 0644));
    ASSERT_EQ(0, ::symlink("GTASAsf1.b", Native(dir / "link").c_str()));
    MakeDirs(dir / "to");

    // In a child that the alarm ends if a call waits for a writer that never comes.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit: returning would run the destructor of `dir` under the
    // parent and carry on with the tests a second time.
    if (pid == 0) {
        ::alarm(10);
        // One bit for each call that wrongly succeeds, handed over as the exit status: 5 would
        // mean that the direct copy and the patch were both accepted.
        int accepted = 0;
        if (platform::CopyFileNoReplace(fifo, dir / "to/GTASAsf1.b"))
            accepted |= 1;
        if (platform::CopyFileNoReplace(dir / "link", dir / "to/link"))
            accepted |= 2;
        if (platform::PatchByteByCopy(fifo, 0, 0x20))
            accepted |= 4;
        ::_exit(accepted);
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended; the wait is then taken up again,
    // since `status` is not filled in until waitpid succeeds.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    // Opening a FIFO for reading blocks until something opens it for writing. Such a wait ends
    // with the alarm's default action, which kills the child, and is told apart here from a call
    // that answered wrongly.
    ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "a call waited";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: copy, 2: copy through a link, 4: patch accepted";
    EXPECT_TRUE(Entries(dir / "to").empty());
    EXPECT_EQ((std::set<std::string>{"GTASAsf1.b", "link", "to"}), Entries(dir.path()));
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
}

namespace {

// What a call gave in a child process that the system refuses `call` (a syscall number) with
// EPERM, as a file system that keeps no permission bits or times does: (ok, kept ok, code).
struct Refused {
    // Stays false unless a whole answer came back from the child, so callers check it before they
    // believe the other fields.
    bool ran = false;
    // The struct crosses from the child as raw bytes, so its fields must stay plain values: a
    // pointer or a string would mean nothing in the parent.
    int ok = 0, kept = 0;
    unsigned long code = 0;
};
Refused RunRefusing(long call, const std::function<platform::Result(platform::Result*)>& run) {
    const std::optional<std::string> told = testing_files::RunInChild([&] {
        if (!testing_files::RefuseSystemCall(call))
            ::_exit(2);
        // Starts as a success, so a run that does not touch it reports everything as kept.
        platform::Result kept = platform::Result::Success();
        const platform::Result done = run(&kept);
        // One code serves both results: the call's own when it failed, otherwise that of the
        // details it could not keep.
        const Refused refused{true, done.Ok(), kept.Ok(), done.Ok() ? kept.Code() : done.Code()};
        return std::string(reinterpret_cast<const char*>(&refused), sizeof refused);
    });
    Refused refused;
    // An answer of another size is not copied; the default with `ran` false is returned instead.
    if (told && told->size() == sizeof refused)
        std::memcpy(&refused, told->data(), sizeof refused);
    return refused;
}

} // namespace

TEST(FileSafetyRefusedDetails, ACopyKeepsItsBytesAndTellsWhatWasRefusedAPatchChangesNothing) {
    TempDir dir;
    MakeDirs(dir / "to");
    const std::string bytes = Pattern(70000);
    WriteFile(dir / "save", bytes);
    ASSERT_EQ(0, ::chmod(Native(dir / "save").c_str(), 0640));
    // The access time, then the modification time, both far enough in the past that a copy stamped
    // with the present cannot match.
    const timespec written[2] = {{1600000000, 123000000}, {1600000000, 123000000}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, Native(dir / "save").c_str(), written, 0));

    // What the system refuses is told; the copy is whole and in place all the same, with what
    // was not refused.
    struct Case {
        const char* name;
        long refused; // a syscall number, -1 for none
        bool timeKept, modeKept;
    };
    const Case cases[] = {
        {"mode", SYS_fchmod, true, false},
        {"time", SYS_utimensat, false, true},
        {"all", -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Named after the case, so that the three copies do not meet an existing target, which
        // CopyFileNoReplace is not to replace.
        const wxString target = dir / "to" + "/" + c.name;
        const Refused copy = RunRefusing(c.refused, [&](platform::Result* kept) {
            return platform::CopyFileNoReplace(dir / "save", target, kept);
        });
        ASSERT_TRUE(copy.ran);
        EXPECT_TRUE(copy.ok);
        // `kept` is a success when neither detail was refused. In the "mode" case timeKept is true
        // and modeKept false, so it must be a failure, with EPERM as its code.
        EXPECT_EQ(c.timeKept && c.modeKept, copy.kept != 0);
        EXPECT_EQ(copy.kept ? 0ul : static_cast<unsigned long>(EPERM), copy.code);
        EXPECT_TRUE(bytes == ReadFile(target)) << "other bytes";
        // Whole seconds are compared; the 123 milliseconds set on the source are not checked.
        EXPECT_EQ(c.timeKept, StatOf(target).st_mtim.tv_sec == 1600000000);
        EXPECT_EQ(c.modeKept, (StatOf(target).st_mode & 07777) == 0640);
    }
    EXPECT_EQ((std::set<std::string>{"all", "mode", "time"}), Entries(dir / "to"));

    // An executable must keep its permission bits: where they are refused, the patch fails
    // and the file stays as it was.
    WriteFile(dir / "gta_sa.exe", bytes);
    ASSERT_EQ(0, ::chmod(Native(dir / "gta_sa.exe").c_str(), 0755));
    const ino_t inode = StatOf(dir / "gta_sa.exe").st_ino;
    // The patch has no separate result for details, so the pointer goes unused and `patch.code` is
    // the code of the failed patch itself.
    Refused patch = RunRefusing(SYS_fchmod, [&](platform::Result*) {
        return platform::PatchByteByCopy(dir / "gta_sa.exe", 100, 0x20);
    });
    ASSERT_TRUE(patch.ran);
    EXPECT_FALSE(patch.ok);
    EXPECT_EQ(static_cast<unsigned long>(EPERM), patch.code);
    EXPECT_TRUE(bytes == ReadFile(dir / "gta_sa.exe")) << "other bytes";
    EXPECT_EQ(inode, StatOf(dir / "gta_sa.exe").st_ino);
    EXPECT_EQ(0755u, StatOf(dir / "gta_sa.exe").st_mode & 07777);
}

TEST(FileSafetyTemporaryName, TakesApartTheNamesMadeBesideAFileAndNothingElse) {
    using Purpose = platform::TemporaryPurpose;
    // Whatever the name beside and the purpose, the name made is taken apart into them.
    TempDir dir;
    const long self = static_cast<long>(::getpid());
    // Some of these already end like a temporary's name. "x.copy-3-4" becomes a name with two such
    // endings, of which the last alone may be taken off.
    for (const wxString& original :
         {wxString("GTASAsf1.b"), wxString("GTASAsf1.bak"), wxString("gta_sa.exe"),
          wxString("a-1-2"), wxString("x.copy-3-4"), wxString(".GTASAsf3.b.restore-5-6"),
          wxString::FromUTF8("caf\xc3\xa9 save.b")}) {
        for (const Purpose purpose : {Purpose::Copy, Purpose::Restore, Purpose::OldBakAside,
                                      Purpose::NoBakAside, Purpose::Patch}) {
            const wxString made =
                wxFileName(platform::TemporaryNameBeside(dir / original, purpose)).GetFullName();
            SCOPED_TRACE(std::string(made.utf8_str()));
            wxString gotOriginal;
            // Starts as a purpose other than the expected one, so that an output left unset fails
            // the check below.
            Purpose gotPurpose = purpose == Purpose::Copy ? Purpose::Patch : Purpose::Copy;
            long gotPid = 0;
            EXPECT_TRUE(platform::ParseTemporaryName(made, &gotOriginal, &gotPurpose, &gotPid));
            EXPECT_EQ(original, gotOriginal);
            EXPECT_EQ(purpose, gotPurpose);
            EXPECT_EQ(self, gotPid);
            EXPECT_TRUE(platform::IsTemporaryName(made));
        }
    }

    // A name of the right shape with a word no purpose has is someone else's.
    struct Case {
        const char* name;
        bool ours;
        const char* original;
        Purpose purpose;
        long pid;
    };
    // The shape is a dot, the original name, a dot, the purpose's word, then the process id and a
    // number, each after a dash. In the nested row the first dot and ".copy-5-2" come off and
    // ".GTASAsf3.b.restore-5-1" is left. An id of twenty nines is above the largest 64-bit long,
    // 9223372036854775807, and is refused.
    const Case cases[] = {
        {".GTASAsf3.b.restore-1234-1", true, "GTASAsf3.b", Purpose::Restore, 1234},
        {".GTASAsf3.bak.none-7-2", true, "GTASAsf3.bak", Purpose::NoBakAside, 7},
        {".GTASAsf3.bak.old-7-3", true, "GTASAsf3.bak", Purpose::OldBakAside, 7},
        {"..GTASAsf3.b.restore-5-1.copy-5-2", true, ".GTASAsf3.b.restore-5-1", Purpose::Copy, 5},
        {".gta_sa.exe.patch-4194304-4294967295", true, "gta_sa.exe", Purpose::Patch, 4194304},
        {".GTASAsf1.b.other-12-3", false, "", Purpose::Copy, 0},
        {".x", false, "", Purpose::Copy, 0},
        {"GTASAsf1.b", false, "", Purpose::Copy, 0},
        {".a.copy-12", false, "", Purpose::Copy, 0},
        {".a.copy-x-1", false, "", Purpose::Copy, 0},
        {"", false, "", Purpose::Copy, 0},
        {".", false, "", Purpose::Copy, 0},
        {"..", false, "", Purpose::Copy, 0},
        {"a.copy-1-2", false, "", Purpose::Copy, 0},
        {"..copy-1-2", false, "", Purpose::Copy, 0},
        {".acopy-1-2", false, "", Purpose::Copy, 0},
        {".a.copy-1-", false, "", Purpose::Copy, 0},
        {".a.copy--1", false, "", Purpose::Copy, 0},
        {".a.copy-1-x", false, "", Purpose::Copy, 0},
        {".a.copy-1.5-2", false, "", Purpose::Copy, 0},
        {".a.copy-1-2~", false, "", Purpose::Copy, 0},
        {".a.copy-99999999999999999999-1", false, "", Purpose::Copy, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxString original;
        Purpose purpose = c.purpose == Purpose::Copy ? Purpose::Patch : Purpose::Copy;
        long pid = 0;
        ASSERT_EQ(c.ours, platform::ParseTemporaryName(c.name, &original, &purpose, &pid));
        EXPECT_EQ(c.ours, platform::IsTemporaryName(c.name));
        // For a name that is not ours the outputs are not looked at; the purpose and id in those
        // rows are fillers.
        if (c.ours) {
            EXPECT_EQ(wxString(c.original), original);
            EXPECT_EQ(c.purpose, purpose);
            EXPECT_EQ(c.pid, pid);
        }
    }
}

TEST(FileSafetyRemoveTree, LeavesAFileSystemMountedInsideAsItIs) {
    struct Case {
        const char* what;
        bool bind; // a folder from elsewhere on the same file system, or a tmpfs of its own
    };
    // A tmpfs has a device number of its own, but a folder bound from the same file system shares
    // that of the tree around it. A removal that compared device numbers alone would walk into the
    // second and delete what lies in "elsewhere".
    const Case cases[] = {{"a tmpfs", false}, {"a folder bound from outside", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const wxString tree = dir / "2021-2-27_09-05-07";
        const wxString mountPoint = tree + "/inner/mnt";
        MakeDirs(mountPoint);
        MakeDirs(dir / "elsewhere");
        WriteFile(tree + "/GTASAsf1.b", "save");
        const std::string target = Native(mountPoint);
        const int mounted = c.bind ? ::mount(Native(dir / "elsewhere").c_str(), target.c_str(),
                                             nullptr, MS_BIND, nullptr)
                                   : ::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=64k");
        // Mounting needs privileges. The skip returns from the whole test, so the cases after this
        // one are not run either.
        if (mounted != 0)
            GTEST_SKIP() << "cannot mount " << c.what << " here: " << std::strerror(errno);
        // Declared after `dir`, so it is destroyed first: the mount is gone before the temporary
        // folder is cleaned up.
        Unmount unmount{target};
        // Written after the mounting, so the files lie in what is mounted and not in the folder
        // hidden beneath it.
        WriteFile(mountPoint + "/keep", "kept");
        MakeDirs(mountPoint + "/sub");
        WriteFile(mountPoint + "/sub/deep", "deep");

        // Part of the tree has to stay, so the removal reports failure although it deleted the
        // rest.
        EXPECT_FALSE(platform::RemoveFolderTree(tree));

        EXPECT_EQ((std::set<std::string>{"keep", "sub"}), Entries(mountPoint));
        EXPECT_EQ("kept", ReadFile(mountPoint + "/keep"));
        EXPECT_EQ("deep", ReadFile(mountPoint + "/sub/deep"));
        if (c.bind) {
            // The folder outside the tree, seen under its own name.
            EXPECT_EQ((std::set<std::string>{"keep", "sub"}), Entries(dir / "elsewhere"));
        }
        // The rest of the tree is gone, up to the mount point.
        EXPECT_EQ(std::set<std::string>{"inner"}, Entries(tree));
        // "inner" cannot go while it holds the mount point, so the path down to the mount is what
        // remains.
        EXPECT_EQ(std::set<std::string>{"mnt"}, Entries(tree + "/inner"));
    }
}

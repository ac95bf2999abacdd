// The desktop's trash: what goes there arrives whole with what a file manager needs to put it
// back, and where a file system has no trash nothing changes. Everything a test here trashes
// lands in the test program's own trash (testing_processes::RunTrashFolder), never the user's.
#include "core/platform/Trash.h"
#include "tests/TestFiles.h"
#include "tests/TestProcesses.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testing_files::EnvGuard;
using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::ReadFile;
using testing_files::TempDir;
using testing_files::TrashedItemFrom;
using testing_files::TrashedItemsFrom;
using testing_files::WriteFile;

namespace {

std::string LinkText(const wxString& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(Native(path).c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

bool IsLink(const wxString& path) {
    struct stat info {};
    return ::lstat(Native(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The path as a .trashinfo's Path= holds it: every byte but letters, digits, "-._~" and "/" as
// %XX.
std::string PercentEncoded(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || std::strchr("-._~/", c)) {
            text.push_back(c);
        } else {
            text.push_back('%');
            text.push_back(hex[byte >> 4]);
            text.push_back(hex[byte & 15]);
        }
    }
    return text;
}

// The .trashinfo beside a trashed item.
std::string InfoOf(const wxString& item) {
    const wxString name = item.AfterLast('/');
    return ReadFile(testing_processes::RunTrashFolder() + "/info/" + name + ".trashinfo");
}

// Unmounts what a test mounted, however the test ends.
struct Unmount {
    std::string path;
    ~Unmount() {
        if (!path.empty())
            ::umount2(path.c_str(), MNT_DETACH);
    }
};

} // namespace

TEST(Trash, AnItemGoesWholeWithWhereItCameFrom) {
    struct Case {
        const char* what;
        // Makes the item at `path` (and what lies outside it in `dir`).
        std::function<void(const TempDir& dir, const wxString& path)> make;
        // Checks the trashed item, and what lies outside.
        std::function<void(const TempDir& dir, const wxString& item)> check;
    };
    const Case cases[] = {
        {"a file",
         [](const TempDir&, const wxString& path) { WriteFile(path, "slot one's bytes"); },
         [](const TempDir&, const wxString& item) {
             EXPECT_EQ("slot one's bytes", ReadFile(item));
         }},
        {"a folder holding a folder and a link to a file outside it",
         [](const TempDir& dir, const wxString& path) {
             MakeDirs(path + "/inner");
             WriteFile(path + "/GTASAsf1.b", "backup bytes");
             WriteFile(path + "/inner/note", "inner bytes");
             WriteFile(dir / "outside", "outside bytes");
             ASSERT_EQ(0, ::symlink(Native(dir / "outside").c_str(),
                                    Native(path + "/to-outside").c_str()));
         },
         [](const TempDir& dir, const wxString& item) {
             EXPECT_EQ("backup bytes", ReadFile(item + "/GTASAsf1.b"));
             EXPECT_EQ("inner bytes", ReadFile(item + "/inner/note"));
             EXPECT_TRUE(IsLink(item + "/to-outside"));
             EXPECT_EQ(Native(dir / "outside"), LinkText(item + "/to-outside"));
             EXPECT_EQ("outside bytes", ReadFile(dir / "outside"));
         }},
        {"a link to a folder, moved as the link",
         [](const TempDir& dir, const wxString& path) {
             MakeDirs(dir / "target");
             WriteFile(dir / "target/kept", "target bytes");
             ASSERT_EQ(0, ::symlink(Native(dir / "target").c_str(), Native(path).c_str()));
         },
         [](const TempDir& dir, const wxString& item) {
             EXPECT_TRUE(IsLink(item));
             EXPECT_EQ(Native(dir / "target"), LinkText(item));
             EXPECT_EQ("target bytes", ReadFile(dir / "target/kept"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A name that the trash's record has to encode: a space, a per cent sign, a letter
        // outside ASCII.
        const wxString path = dir / wxString::FromUTF8("2024-05-01_12-00-00 100% \xC3\xA9");
        c.make(dir, path);
        if (::testing::Test::HasFatalFailure())
            return;

        const platform::TrashResult trashed = platform::MoveToTrash(path);
        EXPECT_TRUE(trashed.result.Ok()) << trashed.result.Words();
        EXPECT_FALSE(trashed.noTrash);
        EXPECT_FALSE(Exists(path));
        const wxString item = TrashedItemFrom(path);
        ASSERT_FALSE(item.empty()) << "nothing in the trash came from " << path;
        EXPECT_TRUE(item.StartsWith(testing_processes::RunTrashFolder() + "/files/"));
        EXPECT_NE(std::string::npos,
                  InfoOf(item).find("\nPath=" + PercentEncoded(Native(path)) + "\n"))
            << InfoOf(item);
        c.check(dir, item);
    }
}

TEST(Trash, TwoItemsOfTheSameNameAreBothKept) {
    TempDir dir;
    const wxString path = dir / "GTASAsf1.b";
    WriteFile(path, "first");
    ASSERT_TRUE(platform::MoveToTrash(path).result.Ok());
    WriteFile(path, "second");
    ASSERT_TRUE(platform::MoveToTrash(path).result.Ok());

    const std::vector<wxString> items = TrashedItemsFrom(path);
    ASSERT_EQ(2u, items.size());
    std::set<std::string> bytes;
    for (const wxString& item : items)
        bytes.insert(ReadFile(item));
    EXPECT_EQ((std::set<std::string>{"first", "second"}), bytes);
}

TEST(Trash, WhatIsNotThereFailsWithTheSystemsWords) {
    TempDir dir;
    const platform::TrashResult missing = platform::MoveToTrash(dir / "never-made");
    EXPECT_FALSE(missing.result.Ok());
    EXPECT_FALSE(missing.noTrash);
    EXPECT_NE(wxString::npos, missing.result.Words().find(std::strerror(ENOENT)))
        << missing.result.Words();

    // No path at all is no name for the current folder.
    char previous[PATH_MAX];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    MakeDirs(dir / "current");
    WriteFile(dir / "current/kept", "kept");
    ASSERT_EQ(0, ::chdir(Native(dir / "current").c_str()));
    const platform::TrashResult empty = platform::MoveToTrash(wxString());
    const bool stayed = Exists(dir / "current/kept");
    ASSERT_EQ(0, ::chdir(previous));
    EXPECT_FALSE(empty.result.Ok());
    EXPECT_FALSE(empty.noTrash);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(TrashedItemsFrom(dir / "current").empty());
}

TEST(Trash, AFileSystemWithoutATrashChangesNothing) {
    const std::string trashName = ".Trash-" + std::to_string(::getuid());
    struct Case {
        const char* what;
        bool ext4;            // an ext4 image (else a tmpfs)
        bool trashFolder;     // the trash folder is made beforehand (else a plain file there)
        bool readOnly;        // mounted read-only once the files are in place
        bool noTrash;         // what the move gives
        const char* fragment; // in its words
    };
    const Case cases[] = {
        {"a tmpfs, a file where its trash would be", false, false, false, true, "not supported"},
        {"an ext4 volume, a file where its trash would be", true, false, false, true,
         "Unable to find or create trash directory"},
        {"a read-only ext4 volume without a trash", true, false, true, true,
         "Unable to find or create trash directory"},
        {"a read-only ext4 volume with a trash", true, true, true, false, "Read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const wxString volume = dir / "volume";
        MakeDirs(volume);
        const std::string mountPoint = Native(volume);
        Unmount unmount;
        if (c.ext4) {
            const std::string image = Native(dir / "image");
            const std::string make = "truncate -s 4M '" + image + "' && mkfs.ext4 -q -F '" + image +
                                     "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" +
                                     mountPoint + "' 2>/dev/null";
            ASSERT_ROOT_STEP(std::system(make.c_str()) == 0, "mounting an ext4 image");
        } else {
            ASSERT_ROOT_STEP(::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") == 0,
                             "mounting a tmpfs");
        }
        unmount.path = mountPoint;
        if (c.trashFolder) {
            // As the desktop leaves one: its two folders, the user's alone.
            MakeDirs(volume + "/" + trashName + "/files");
            MakeDirs(volume + "/" + trashName + "/info");
            for (const char* part : {"", "/files", "/info"})
                ::chmod((mountPoint + "/" + trashName + part).c_str(), 0700);
        } else {
            WriteFile(volume + "/" + trashName, "");
        }
        MakeDirs(volume + "/backup");
        WriteFile(volume + "/backup/GTASAsf1.b", "backup bytes");
        if (c.readOnly) {
            ASSERT_EQ(
                0, ::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr))
                << std::strerror(errno);
        }

        const platform::TrashResult trashed = platform::MoveToTrash(volume + "/backup");
        EXPECT_FALSE(trashed.result.Ok());
        EXPECT_EQ(c.noTrash, trashed.noTrash);
        EXPECT_NE(wxString::npos, trashed.result.Words().find(c.fragment))
            << trashed.result.Words();
        EXPECT_EQ("backup bytes", ReadFile(volume + "/backup/GTASAsf1.b"));
        EXPECT_TRUE(TrashedItemsFrom(volume + "/backup").empty());
    }
}

// The GUI tests give each test a HOME of its own (tests/GuiFixture.cpp), after GTK's start has
// had GIO read its home; what such a test trashes still lands in the run's own trash.
TEST(Trash, ATestsTrashIsTheRunsOwnWhateverHomeTheTestSets) {
    const wxString runTrash = testing_processes::RunTrashFolder();
    ASSERT_TRUE(runTrash.StartsWith("/tmp/brimvale-home-")) << runTrash;
    wxString startHome;
    if (wxGetEnv("HOME", &startHome) && !startHome.empty()) {
        EXPECT_FALSE(runTrash.StartsWith(startHome + "/")) << runTrash;
    }

    TempDir dir;
    MakeDirs(dir / "home");
    EnvGuard home{"HOME"};
    EnvGuard dataHome{"XDG_DATA_HOME"};
    home.Set(dir / "home");
    dataHome.Unset();
    WriteFile(dir / "GTASAsf2.b", "a test's save");
    ASSERT_TRUE(platform::MoveToTrash(dir / "GTASAsf2.b").result.Ok());

    const wxString item = TrashedItemFrom(dir / "GTASAsf2.b");
    EXPECT_TRUE(item.StartsWith(runTrash + "/files/")) << item;
    EXPECT_EQ("a test's save", ReadFile(item));
    EXPECT_FALSE(Exists(dir / "home/.local/share/Trash"));
}

// The second copy of the backups in a folder place, on real file systems the tests make: a plain
// folder, a FAT image and a small tmpfs where the machine allows mounts; the layout that keeps
// two computers apart in one shared folder, the marker, what waits while the place is away.
#include "core/saves/SecondCopy.h"
#include "core/platform/FileOps.h"
#include "core/saves/CopyPlaces.h"
#include "core/saves/FolderPlace.h"
#include "core/saves/SaveSlots.h"
#include "tests/PumpEvents.h"
#include "tests/TestCatalogue.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#ifndef __WINDOWS__
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using testing_files::CompleteSave;
using testing_files::Entries;
using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::ReadFile;
using testing_files::TempDir;
using testing_files::TestCatalogue;
using testing_files::WriteFile;

namespace {

// Every file under `folder`, relative, '/' between the parts.
std::set<std::string> FilesUnder(saves::CopyPlace& place, const wxString& folder = "") {
    std::vector<saves::PlaceFile> files;
    EXPECT_TRUE(place.List(folder, &files).Ok());
    std::set<std::string> names;
    for (const saves::PlaceFile& file : files)
        names.insert(std::string(file.path.utf8_str()));
    return names;
}

#ifndef __WINDOWS__
// A file system of its own mounted on a folder for the test's length, unmounted when it goes: a
// FAT image (made with mkfs.vfat: no permission bits, no hard links, times to two seconds),
// through the kernel where it has the driver, else through fusefat run as this test's child; or
// a tmpfs of a given size.
class Mounted {
public:
    // Empty when it could not be mounted; `why` then says why.
    static std::unique_ptr<Mounted> Fat(const TempDir& dir, const wxString& mountPoint,
                                        std::string* why) {
        MakeDirs(mountPoint);
        const std::string image = testing_files::Native(dir / "fat.img");
        const std::string target = testing_files::Native(mountPoint);
        const std::string make =
            "truncate -s 8M '" + image + "' && mkfs.vfat '" + image + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            *why = "mkfs.vfat (Debian's dosfstools) is needed to make a FAT image";
            return nullptr;
        }
        const std::string kernel = "mount -o loop '" + image + "' '" + target + "' 2>/dev/null";
        if (std::system(kernel.c_str()) == 0)
            return std::unique_ptr<Mounted>(new Mounted(target, 0));
        // The kernel has no FAT driver here (a container): fusefat, in the foreground.
        const pid_t child = ::fork();
        if (child == 0) {
            // Its words on every call are of no use to the test.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execlp("fusefat", "fusefat", "-f", "-o", "rw+", image.c_str(), target.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        auto mounted = std::unique_ptr<Mounted>(new Mounted(target, child));
        const bool up = testing_events::WaitUntil(
            [&] { return IsMountPoint(target) || mounted->Ended(child); }, 10000, 5);
        if (!up || !IsMountPoint(target)) {
            *why = "neither the kernel nor fusefat (Debian's fusefat) mounts a FAT image here";
            return nullptr;
        }
        return mounted;
    }
    static std::unique_ptr<Mounted> Tmpfs(const wxString& mountPoint, const char* size) {
        MakeDirs(mountPoint);
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", testing_files::Native(mountPoint).c_str(), "tmpfs", 0,
                    options.c_str()) != 0)
            return nullptr;
        return std::unique_ptr<Mounted>(new Mounted(testing_files::Native(mountPoint), 0));
    }
    ~Mounted() {
        if (child_ <= 0) {
            ::umount2(path_.c_str(), MNT_DETACH);
            return;
        }
        // fusefat ends once its file system is unmounted; it is reaped here, or ended.
        const std::string unmount = "fusermount -u '" + path_ + "' 2>/dev/null";
        if (std::system(unmount.c_str()) != 0)
            ::umount2(path_.c_str(), MNT_DETACH);
        if (!testing_events::WaitUntil([this] { return Ended(child_); }, 5000, 5)) {
            ADD_FAILURE() << "fusefat did not end after its unmount";
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }

private:
    Mounted(const std::string& path, pid_t child) : path_(path), child_(child) {}
    static bool IsMountPoint(const std::string& path) {
        struct stat inside {
        }, above{};
        return ::stat(path.c_str(), &inside) == 0 && ::stat((path + "/..").c_str(), &above) == 0 &&
               inside.st_dev != above.st_dev;
    }
    // Reaps `child` when it has ended.
    bool Ended(pid_t child) {
        if (reaped_)
            return true;
        reaped_ = ::waitpid(child, nullptr, WNOHANG) == child;
        return reaped_;
    }
    std::string path_;
    pid_t child_;
    bool reaped_ = false;
};
#endif

// The folder place's file work, alike on every file system it is given.
void CheckFolderPlace(const wxString& root) {
    saves::FolderPlace place(root);
    ASSERT_TRUE(place.Reach().Ok());
    const TempDir local;
    const std::string save = CompleteSave("Grove Street");
    WriteFile(local / "GTASAsf1.b", save);

    // Put: the folders on the way are made, the bytes are the backup's, no temporary is left.
    const platform::Result put =
        place.Put(local / "GTASAsf1.b", "pc-1/2021-1-1_00-00-00/GTASAsf1.b");
    ASSERT_TRUE(put.Ok()) << put.Words();
    EXPECT_EQ(save, ReadFile(root + "/pc-1/2021-1-1_00-00-00/GTASAsf1.b"));
    EXPECT_EQ(std::set<std::string>{"GTASAsf1.b"}, Entries(root + "/pc-1/2021-1-1_00-00-00"));

    // Never over a file that is there: the one written stays as it was.
    WriteFile(local / "other.b", CompleteSave("Other", 2));
    EXPECT_FALSE(place.Put(local / "other.b", "pc-1/2021-1-1_00-00-00/GTASAsf1.b").Ok());
    EXPECT_EQ(save, ReadFile(root + "/pc-1/2021-1-1_00-00-00/GTASAsf1.b"));
    EXPECT_EQ(std::set<std::string>{"GTASAsf1.b"}, Entries(root + "/pc-1/2021-1-1_00-00-00"));

    // Nothing outside the place is reached through a path.
    EXPECT_FALSE(place.Put(local / "other.b", "../escaped.b").Ok());
    EXPECT_FALSE(Exists(root + "/../escaped.b"));

    // List gives every file at any depth, with its size; Fetch gives the bytes back.
    std::vector<saves::PlaceFile> files;
    ASSERT_TRUE(place.List("", &files).Ok());
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ("pc-1/2021-1-1_00-00-00/GTASAsf1.b", files[0].path);
    EXPECT_EQ(static_cast<long long>(save.size()), files[0].size);
    ASSERT_TRUE(place.Fetch(files[0].path, local / "fetched.b").Ok());
    EXPECT_EQ(save, ReadFile(local / "fetched.b"));
    EXPECT_FALSE(place.Fetch(files[0].path, local / "fetched.b").Ok()); // never over a file

    // Remove takes the file and the folders it leaves empty, never the place itself.
    ASSERT_TRUE(place.Remove(files[0].path).Ok());
    EXPECT_TRUE(Entries(root).empty());
    EXPECT_TRUE(wxDirExists(root));
    EXPECT_TRUE(place.FreeBytes().has_value());
}

} // namespace

TEST(FolderPlace, PutsWholeCopiesListsFetchesAndRemovesOnAPlainFolder) {
    const TempDir dir;
    MakeDirs(dir / "place");
    CheckFolderPlace(dir / "place");
}

#ifndef __WINDOWS__
TEST(FolderPlace, WorksTheSameOnAFatImage) {
    // A FAT stick: no permission bits, no hard links, times to two seconds.
    const TempDir dir;
    std::string why;
    const std::unique_ptr<Mounted> fat = Mounted::Fat(dir, dir / "stick", &why);
    if (!fat)
        GTEST_SKIP() << why;
    CheckFolderPlace(dir / "stick");
}

TEST(FolderPlace, AFullDiskLeavesNoPartialCopyAndSaysWhy) {
    const TempDir dir;
    const std::unique_ptr<Mounted> small = Mounted::Tmpfs(dir / "small", "128k");
    ASSERT_ROOT_STEP(small != nullptr, "mounting a small tmpfs");
    saves::FolderPlace place(dir / "small");
    WriteFile(dir / "big.b", CompleteSave("Big", 1, 202752 * 2));
    const platform::Result put = place.Put(dir / "big.b", "pc/2021-1-1_00-00-00/GTASAsf1.b");
    EXPECT_FALSE(put.Ok());
    EXPECT_FALSE(put.Words().empty());
    // Neither the copy nor its temporary is there (the folder made on the way may stay).
    EXPECT_TRUE(Entries(dir / "small/pc/2021-1-1_00-00-00").empty());
}
#endif

TEST(FolderPlace, AFolderThatIsNotThereIsAwayAndNeverMade) {
    const TempDir dir;
    saves::FolderPlace place(dir / "unplugged");
    const platform::Result reached = place.Reach();
    EXPECT_FALSE(reached.Ok());
    EXPECT_TRUE(reached.Words().Contains(dir / "unplugged"));
    WriteFile(dir / "a.b", CompleteSave("A"));
    EXPECT_FALSE(place.Put(dir / "a.b", "pc/2021-1-1_00-00-00/GTASAsf1.b").Ok());
    EXPECT_FALSE(Exists(dir / "unplugged"));
}

TEST(CopyPlaces, ASettingNamesAFolderAnRcloneRemoteOrNothing) {
    EXPECT_EQ(nullptr, saves::MakeCopyPlace(""));
    const std::unique_ptr<saves::CopyPlace> folder = saves::MakeCopyPlace("/media/stick/GTA");
    ASSERT_NE(nullptr, folder);
    EXPECT_EQ("/media/stick/GTA", folder->Describe());
    const std::unique_ptr<saves::CopyPlace> remote =
        saves::MakeCopyPlace("rclone:gdrive:GTA backups");
    ASSERT_NE(nullptr, remote);
    EXPECT_EQ("rclone:gdrive:GTA backups", remote->Describe());
    EXPECT_TRUE(saves::IsRcloneSetting("rclone:gdrive:GTA backups"));
    EXPECT_FALSE(saves::IsRcloneSetting("/home/cj/rclone"));
}

TEST(SecondCopyLayout, AComputersFolderIsItsNameMadeSafeAndARandomId) {
    EXPECT_EQ("grove-street_PC-0000002a", saves::MachineFolderName("grove-street_PC", 42));
    EXPECT_EQ("CJslaptop-deadbeef", saves::MachineFolderName("CJ's laptop/../", 0xdeadbeef));
    EXPECT_EQ("computer-00000001", saves::MachineFolderName("", 1));
    EXPECT_EQ(40u + 9u, saves::MachineFolderName(wxString('a', 80), 1).length());
    // Two computers of the same name still differ.
    EXPECT_NE(saves::NewMachineFolderName(), saves::NewMachineFolderName());
}

TEST(SecondCopyLayout, WhatSyncToolsLeaveIsNeverABackup) {
    const struct {
        const char* name;
        bool left;
    } cases[] = {
        {"GTASAsf1.b", false},
        {"2021-1-1_00-00-00", false},
        {"GTASAsf1.sync-conflict-20240101-101010-ABCDEFG.b", true},
        {".syncthing.GTASAsf1.b.tmp", true},
        {"GTASAsf1 (CJ's conflicted copy 2024-01-01).b", true},
        {"2021-1-1_00-00-00 (Conflicted copy from laptop)", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.left, saves::IsLeftBySyncTool(c.name)) << c.name;
    EXPECT_TRUE(saves::IsLeftBySyncTool(
        wxFileName(platform::TemporaryNameBeside("/x/GTASAsf1.b", platform::TemporaryPurpose::Copy))
            .GetFullName()));
}

namespace {

// One computer of the player's: its user-files folder with backups, its catalogue and its second
// copy, whose steps run on the test's thread when it waits.
class Computer {
public:
    Computer(const TempDir& dir, const wxString& name, const wxString& machine,
             std::function<void()> pace = nullptr)
        : user_(dir / name), machine_(machine), catalogue_(dir / (name + "-index.txt")) {
        MakeDirs(saves::BackupsFolderPath(user_));
        saves::SecondCopy::Options options;
        options.post = [this](std::function<void()> step) {
            std::lock_guard<std::mutex> lock(mutex_);
            posted_.push_back(std::move(step));
        };
        options.pace = std::move(pace);
        copy_ = std::make_unique<saves::SecondCopy>(*catalogue_, std::move(options));
        copy_->SetOnProblem([this](const wxString& problem, bool) { told.push_back(problem); });
        catalogue_->SetOnMade([this](saves::BackupId id) { copy_->Made(id); });
    }
    ~Computer() {
        copy_->Shutdown();
        catalogue_->Shutdown();
    }

    const wxString& User() const { return user_; }
    saves::SecondCopy& Copy() { return *copy_; }
    TestCatalogue& Catalogue() { return catalogue_; }

    void Backup(const wxString& stamp, int slot, const std::string& bytes) {
        MakeDirs(saves::BackupFolderPath(user_, stamp));
        WriteFile(saves::BackupCopyPath(user_, stamp, saves::SlotText(slot)), bytes);
    }
    bool Load() { return catalogue_.LoadNow(user_); }
    void Choose(const wxString& place, bool chosenNow = true) {
        copy_->SetPlace(place, machine_, chosenNow);
    }
    void RunPosted() {
        for (;;) {
            std::function<void()> step;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (posted_.empty())
                    return;
                step = std::move(posted_.front());
                posted_.pop_front();
            }
            step();
        }
    }
    // Runs what both hand back until `done` holds (a generous limit); false when it did not.
    bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
        return testing_events::WaitUntil(
            [&] {
                catalogue_.RunPosted();
                RunPosted();
                return done();
            },
            timeoutMs, 1);
    }
    // Until the place was looked at and nothing more is under way.
    bool Settle() {
        return WaitFor([this] {
            return !copy_->IsBusy() &&
                   copy_->GetStatus().reach != saves::SecondCopy::Status::Reach::Looking;
        });
    }

    std::vector<wxString> told;

private:
    wxString user_;
    wxString machine_;
    TestCatalogue catalogue_;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    std::unique_ptr<saves::SecondCopy> copy_;
};

using Reach = saves::SecondCopy::Status::Reach;

} // namespace

TEST(SecondCopy, ExistingBackupsAreCopiedOnceWhenAPlaceIsChosenAndANewOneFollows) {
    const TempDir dir;
    MakeDirs(dir / "place");
    Computer pc(dir, "user", "pc-a");
    pc.Backup("2021-1-1_00-00-00", 1, CompleteSave("One"));
    pc.Backup("2021-1-2_00-00-00", 2, CompleteSave("Two"));
    ASSERT_TRUE(pc.Load());
    pc.Choose(dir / "place");
    ASSERT_TRUE(pc.Settle());
    EXPECT_EQ(Reach::There, pc.Copy().GetStatus().reach);
    EXPECT_EQ(0u, pc.Copy().GetStatus().waiting);
    saves::FolderPlace place(dir / "place");
    EXPECT_EQ(
        (std::set<std::string>{"brimvale-second-copy.txt", "pc-a/2021-1-1_00-00-00/GTASAsf1.b",
                               "pc-a/2021-1-2_00-00-00/GTASAsf2.b"}),
        FilesUnder(place));
    EXPECT_EQ(CompleteSave("Two"), ReadFile(dir / "place/pc-a/2021-1-2_00-00-00/GTASAsf2.b"));

    // A backup made now reaches the place by itself.
    pc.Backup("2021-1-3_00-00-00", 3, CompleteSave("Three"));
    pc.Catalogue()->AddMade("2021-1-3_00-00-00", 3, true);
    ASSERT_TRUE(
        pc.WaitFor([&] { return Exists(dir / "place/pc-a/2021-1-3_00-00-00/GTASAsf3.b"); }));
    ASSERT_TRUE(pc.Settle());
    EXPECT_EQ(CompleteSave("Three"), ReadFile(dir / "place/pc-a/2021-1-3_00-00-00/GTASAsf3.b"));
    EXPECT_EQ(0u, pc.Copy().GetStatus().waiting);
    EXPECT_TRUE(pc.told.empty());
}

TEST(SecondCopy, APlaceWithoutTheMarkerIsNeverFilledUnlessThePlayerChoseItNow) {
    // An empty mount point of a disk that is not plugged in looks like any empty folder.
    const TempDir dir;
    MakeDirs(dir / "mount-point");
    Computer pc(dir, "user", "pc-a");
    pc.Backup("2021-1-1_00-00-00", 1, CompleteSave("One"));
    ASSERT_TRUE(pc.Load());
    pc.Choose(dir / "mount-point", false); // as at the next start
    ASSERT_TRUE(pc.Settle());
    EXPECT_EQ(Reach::Away, pc.Copy().GetStatus().reach);
    EXPECT_EQ(1u, pc.Copy().GetStatus().waiting);
    EXPECT_TRUE(Entries(dir / "mount-point").empty());
    ASSERT_EQ(1u, pc.told.size());
    EXPECT_TRUE(pc.told[0].Contains("brimvale-second-copy.txt")) << pc.told[0];
    // Looked at again at every tick, told once.
    pc.Copy().Tick();
    ASSERT_TRUE(pc.Settle());
    EXPECT_EQ(1u, pc.told.size());
    EXPECT_TRUE(Entries(dir / "mount-point").empty());
}

TEST(SecondCopy, BackupsWaitWhileThePlaceIsAwayAndAreCopiedWhenItIsBack) {
    const TempDir dir;
    MakeDirs(dir / "stick");
    Computer pc(dir, "user", "pc-a");
    pc.Backup("2021-1-1_00-00-00", 1, CompleteSave("One"));
    ASSERT_TRUE(pc.Load());
    pc.Choose(dir / "stick");
    ASSERT_TRUE(pc.Settle());
    ASSERT_EQ(0u, pc.Copy().GetStatus().waiting);

    // The stick is pulled: three backups made meanwhile wait, and nothing blocks.
    ASSERT_TRUE(wxRenameFile(dir / "stick", dir / "pulled"));
    for (int slot = 2; slot <= 4; ++slot) {
        const wxString stamp = wxString::Format("2021-1-%d_00-00-00", slot);
        pc.Backup(stamp, slot, CompleteSave("More", slot));
        pc.Catalogue()->AddMade(stamp, slot, true);
    }
    ASSERT_TRUE(pc.Settle());
    pc.Copy().Tick();
    ASSERT_TRUE(pc.Settle());
    EXPECT_EQ(Reach::Away, pc.Copy().GetStatus().reach);
    EXPECT_EQ(3u, pc.Copy().GetStatus().waiting);
    EXPECT_FALSE(Exists(dir / "stick"));
    EXPECT_FALSE(pc.Copy().GetStatus().problem.empty());
    EXPECT_EQ(1u, pc.told.size());

    // Back: the next tick copies them.
    ASSERT_TRUE(wxRenameFile(dir / "pulled", dir / "stick"));
    pc.Copy().Tick();
    ASSERT_TRUE(pc.WaitFor([&] { return pc.Copy().GetStatus().waiting == 0; }));
    ASSERT_TRUE(pc.Settle());
    EXPECT_EQ(Reach::There, pc.Copy().GetStatus().reach);
    EXPECT_TRUE(pc.Copy().GetStatus().problem.empty());
    // Pulled again, leaving its empty mount point: a backup made now is not written there.
    ASSERT_TRUE(wxRenameFile(dir / "stick", dir / "pulled"));
    MakeDirs(dir / "stick");
    pc.Backup("2021-1-9_00-00-00", 5, CompleteSave("Nine"));
    pc.Catalogue()->AddMade("2021-1-9_00-00-00", 5, true);
    ASSERT_TRUE(pc.Settle());
    EXPECT_TRUE(Entries(dir / "stick").empty());
    EXPECT_EQ(Reach::Away, pc.Copy().GetStatus().reach);
    EXPECT_EQ(1u, pc.Copy().GetStatus().waiting);
    ASSERT_TRUE(wxRmdir(dir / "stick"));
    ASSERT_TRUE(wxRenameFile(dir / "pulled", dir / "stick"));
    for (int slot = 2; slot <= 4; ++slot)
        EXPECT_EQ(CompleteSave("More", slot),
                  ReadFile(wxString::Format("%s/stick/pc-a/2021-1-%d_00-00-00/GTASAsf%d.b",
                                            dir.path(), slot, slot)));
}

#ifndef __WINDOWS__
TEST(SecondCopy, AFullPlaceIsToldOnceAndTheRestWaits) {
    const TempDir dir;
    const std::unique_ptr<Mounted> small = Mounted::Tmpfs(dir / "small", "512k");
    ASSERT_ROOT_STEP(small != nullptr, "mounting a small tmpfs");
    Computer pc(dir, "user", "pc-a");
    for (int day = 1; day <= 4; ++day)
        pc.Backup(wxString::Format("2021-1-%d_00-00-00", day), 1, CompleteSave("Day", day));
    ASSERT_TRUE(pc.Load());
    pc.Choose(dir / "small");
    ASSERT_TRUE(pc.Settle());
    // 512 KiB hold two saves of 198 KiB and the marker, not more.
    const saves::SecondCopy::Status status = pc.Copy().GetStatus();
    EXPECT_EQ(2u, status.waiting);
    ASSERT_EQ(1u, pc.told.size());
    EXPECT_TRUE(pc.told[0].Contains("full")) << pc.told[0];
    for (int tick = 0; tick < 3; ++tick) {
        pc.Copy().Tick();
        ASSERT_TRUE(pc.Settle());
    }
    EXPECT_EQ(1u, pc.told.size());
    EXPECT_EQ(2u, pc.Copy().GetStatus().waiting);
    // What is there is whole: the newest two, no temporary beside them.
    EXPECT_EQ(CompleteSave("Day", 4), ReadFile(dir / "small/pc-a/2021-1-4_00-00-00/GTASAsf1.b"));
    EXPECT_EQ(CompleteSave("Day", 3), ReadFile(dir / "small/pc-a/2021-1-3_00-00-00/GTASAsf1.b"));
    EXPECT_EQ((std::set<std::string>{"brimvale-second-copy.txt", "pc-a"}), Entries(dir / "small"));
}
#endif

TEST(SecondCopy, TwoComputersShareOneFolderAndEachBringsInTheOthersBackups) {
    const TempDir dir;
    MakeDirs(dir / "synced");
    Computer home(dir, "home", "home-11111111");
    Computer laptop(dir, "laptop", "laptop-22222222");
    // The same stamp and slot on both: taken in the same second on two computers.
    home.Backup("2021-1-1_00-00-00", 1, CompleteSave("Home"));
    laptop.Backup("2021-1-1_00-00-00", 1, CompleteSave("Laptop"));
    laptop.Backup("2021-1-5_00-00-00", 2, CompleteSave("Laptop two"));
    ASSERT_TRUE(home.Load());
    ASSERT_TRUE(laptop.Load());
    home.Choose(dir / "synced");
    ASSERT_TRUE(home.Settle());
    laptop.Choose(dir / "synced"); // the marker is there already
    ASSERT_TRUE(laptop.Settle());
    EXPECT_EQ(0u, home.Copy().GetStatus().waiting);
    EXPECT_EQ(0u, laptop.Copy().GetStatus().waiting);
    // Neither wrote over the other.
    EXPECT_EQ(CompleteSave("Home"),
              ReadFile(dir / "synced/home-11111111/2021-1-1_00-00-00/GTASAsf1.b"));
    EXPECT_EQ(CompleteSave("Laptop"),
              ReadFile(dir / "synced/laptop-22222222/2021-1-1_00-00-00/GTASAsf1.b"));
    // A sync tool's leftovers in the folder are never taken for backups.
    WriteFile(
        dir /
            "synced/laptop-22222222/2021-1-5_00-00-00/GTASAsf2.sync-conflict-20240101-101010-ABC.b",
        CompleteSave("Conflict"));
    MakeDirs(dir / "synced/laptop-22222222/2021-1-6_00-00-00 (conflicted copy)");
    WriteFile(dir / "synced/laptop-22222222/2021-1-6_00-00-00 (conflicted copy)/GTASAsf3.b",
              CompleteSave("Conflict"));

    // Each lists what the other has that it does not, after a fresh look.
    home.Choose(dir / "synced", false);
    ASSERT_TRUE(home.Settle());
    std::set<std::string> homeSees;
    for (const saves::PlacedBackup& backup : home.Copy().NotHere())
        homeSees.insert(std::string(backup.Path().utf8_str()));
    EXPECT_EQ(std::set<std::string>{"laptop-22222222/2021-1-5_00-00-00/GTASAsf2.b"}, homeSees);

    // Brought in, it is a backup of home's own, whole and restorable.
    platform::Result brought = platform::Result::Failure("not told");
    bool told = false;
    const std::vector<saves::PlacedBackup> notHere = home.Copy().NotHere();
    ASSERT_FALSE(notHere.empty());
    home.Copy().BringIn(notHere.at(0), home.User(), [&](const platform::Result& result) {
        brought = result;
        told = true;
    });
    ASSERT_TRUE(home.WaitFor([&] { return told; }));
    ASSERT_TRUE(brought.Ok()) << brought.Words();
    ASSERT_TRUE(home.WaitFor([&] {
        return home.Catalogue()->Find(0, "2021-1-5_00-00-00") != saves::NoBackup &&
               !home.Catalogue()->IsBusy();
    }));
    EXPECT_EQ(CompleteSave("Laptop two"),
              ReadFile(saves::BackupCopyPath(home.User(), "2021-1-5_00-00-00", "2")));
    const platform::Result restored =
        testing_files::RestoreFromBackups(home.User(), "2021-1-5_00-00-00", "2");
    ASSERT_TRUE(restored.Ok()) << restored.Words();
    EXPECT_EQ(CompleteSave("Laptop two"), ReadFile(saves::SlotFilePath(home.User(), "2")));

    // The laptop sees home's backup of the same stamp and slot as one of its own (as it sees
    // one it brought in before): it lists nothing.
    laptop.Choose(dir / "synced", false);
    ASSERT_TRUE(laptop.Settle());
    EXPECT_TRUE(laptop.Copy().NotHere().empty());
    // The laptop's own copy is never changed by any of this.
    EXPECT_EQ(CompleteSave("Laptop"),
              ReadFile(dir / "synced/laptop-22222222/2021-1-1_00-00-00/GTASAsf1.b"));
}

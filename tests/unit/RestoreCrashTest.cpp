// A restore killed half-way, for real: a child process runs it and dies at a chosen step, and
// the recovery at the next start must leave every save and .bak as before or as after.
#include "core/platform/FileOps.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"
#include "tests/TestCatalogue.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using saves::RestoreStep;
using testing_files::Entries;
using testing_files::Exists;
using testing_files::MakeDirs;
using testing_files::Native;
using testing_files::ReadFile;
using testing_files::TempDir;
using testing_files::WriteFile;

namespace {

const char* const Stamp = "2021-2-27_09-05-07";
const char* const OldSave = "the save in the slot";
const char* const OldBak = "the .bak from before";
const char* const Restored = "the backup's copy";

// The steps of a restore that changes no CLEO file, and of one that does.
const RestoreStep SaveSteps[] = {RestoreStep::Copied, RestoreStep::BakAside, RestoreStep::SaveKept,
                                 RestoreStep::Restored};
const RestoreStep AllSteps[] = {RestoreStep::Copied,       RestoreStep::CleoMarked,
                                RestoreStep::CleoKept,     RestoreStep::CleoCopied,
                                RestoreStep::BakAside,     RestoreStep::SaveKept,
                                RestoreStep::CleoRestored, RestoreStep::Restored};
const char* const OldCleo = "the slot's CLEO file";
const char* const RestoredCleo = "the backup's CLEO file";

const char* StepName(RestoreStep step) {
    switch (step) {
    case RestoreStep::Copied:
        return "copied";
    case RestoreStep::CleoMarked:
        return "CLEO marked";
    case RestoreStep::CleoKept:
        return "CLEO kept";
    case RestoreStep::CleoCopied:
        return "CLEO copied";
    case RestoreStep::CleoRestored:
        return "CLEO restored";
    case RestoreStep::BakAside:
        return "bak aside";
    case RestoreStep::SaveKept:
        return "save kept";
    case RestoreStep::Restored:
        return "restored";
    }
    return "?";
}

// A forked child that is killed and reaped whatever becomes of the test.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Waits for the child to end and returns its wait status.
    int Wait() {
        int status = 0;
        while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

// Both ends of a pipe, closed when the object goes.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        if (::pipe(fds) != 0)
            fds[0] = fds[1] = -1;
    }
    ~Pipe() {
        for (int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    int read() const { return fds[0]; }
    int write() const { return fds[1]; }
};

// The id of a process that has ended and been reaped.
long DeadPid() {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    Child(pid).Wait();
    return pid;
}

// Restores the backup of slot 3 (with its CLEO file into the game of `install`, where given) in
// a child that kills itself when it reaches `stop`. Returns the child's wait status.
int RestoreKilledAt(const wxString& user, RestoreStep stop, const wxString& install = wxString()) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const bool ok = testing_files::RestoreFromBackups(
                            user, Stamp, "3",
                            [stop](RestoreStep step) {
                                if (step == stop)
                                    ::raise(SIGKILL);
                            },
                            install)
                            .Ok();
        ::_exit(ok ? 0 : 1);
    }
    return Child(pid).Wait();
}

bool KilledBySigkill(int status) {
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Every entry of `folder` with what it holds: the bytes of a file, the target of a link.
std::map<std::string, std::string> Snapshot(const wxString& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : Entries(folder)) {
        const wxString path = folder + "/" + wxString(name.c_str(), *wxConvFileName);
        struct stat info {};
        ::lstat(Native(path).c_str(), &info);
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlink(Native(path).c_str(), target, sizeof target);
            contents[name] = "link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else if (S_ISDIR(info.st_mode)) {
            contents[name] = "folder";
        } else {
            contents[name] = "file: " + ReadFile(path);
        }
    }
    return contents;
}

bool HoldsATemporary(const wxString& folder) {
    for (const std::string& name : Entries(folder)) {
        if (platform::IsTemporaryName(wxString(name.c_str(), *wxConvFileName)))
            return true;
    }
    return false;
}

// A user folder with a backup of slot 3, and slot 1 with its .bak that no restore may touch.
void MakeUserFolder(const wxString& user, bool save, bool bak) {
    MakeDirs(saves::BackupFolderPath(user, Stamp));
    WriteFile(saves::BackupCopyPath(user, Stamp, "3"), Restored);
    if (save)
        WriteFile(saves::SlotFilePath(user, "3"), OldSave);
    if (bak)
        WriteFile(saves::BakFilePath(user, "3"), OldBak);
    WriteFile(saves::SlotFilePath(user, "1"), "slot one");
    WriteFile(saves::BakFilePath(user, "1"), "bak one");
}

} // namespace

TEST(RestoreCrash, KilledAtAnyStepTheRestoreIsFinishedOrUndoneAtTheNextStart) {
    for (const RestoreStep step : SaveSteps) {
        for (const bool bak : {true, false}) {
            for (const bool save : {true, false}) {
                SCOPED_TRACE(std::string("killed after: ") + StepName(step) +
                             (save ? ", a save in the slot" : ", an empty slot") +
                             (bak ? ", a .bak" : ", no .bak"));
                TempDir dir;
                const wxString user = dir.path();
                MakeUserFolder(user, save, bak);
                const wxString slotFile = saves::SlotFilePath(user, "3");
                const wxString bakFile = saves::BakFilePath(user, "3");
                const auto backupBefore = Snapshot(saves::BackupFolderPath(user, Stamp));

                ASSERT_TRUE(KilledBySigkill(RestoreKilledAt(user, step)))
                    << "the restore was not cut short";
                // What the killed restore left half-done is on disk.
                EXPECT_TRUE(HoldsATemporary(user));

                EXPECT_TRUE(saves::RecoverInterruptedWork(user));

                std::set<std::string> expected = {"Backups", "GTASAsf1.b", "GTASAsf1.bak"};
                if (Exists(slotFile) && ReadFile(slotFile) == Restored) {
                    // Finished, as a restore that ran to the end: the save it replaced is the
                    // .bak (and with no save to keep, there is no .bak).
                    expected.insert("GTASAsf3.b");
                    if (save) {
                        EXPECT_EQ(OldSave, ReadFile(bakFile));
                        expected.insert("GTASAsf3.bak");
                    }
                } else {
                    // Undone: the slot and the .bak are exactly as before.
                    if (save) {
                        EXPECT_EQ(OldSave, ReadFile(slotFile));
                        expected.insert("GTASAsf3.b");
                    }
                    if (bak) {
                        EXPECT_EQ(OldBak, ReadFile(bakFile));
                        expected.insert("GTASAsf3.bak");
                    }
                }
                // Nothing else, and no temporary, is left in the user folder.
                EXPECT_EQ(expected, Entries(user));
                EXPECT_EQ("slot one", ReadFile(saves::SlotFilePath(user, "1")));
                EXPECT_EQ("bak one", ReadFile(saves::BakFilePath(user, "1")));
                EXPECT_EQ(std::set<std::string>{Stamp}, Entries(saves::BackupsFolderPath(user)));
                EXPECT_EQ(backupBefore, Snapshot(saves::BackupFolderPath(user, Stamp)));
            }
        }
    }
}

TEST(RestoreCrash, KilledAtAnyStepTheSaveAndItsCleoFileAreBothRestoredOrBothAsBefore) {
    struct Case {
        const char* what;
        bool inBackup; // the backup keeps a CLEO file
        bool inSlot;   // the slot has one before the restore
    };
    const Case cases[] = {
        {"the backup's CLEO file over the slot's", true, true},
        {"the backup's CLEO file where the slot has none", true, false},
        {"a backup without one, the slot's goes", false, true},
    };
    for (const Case& c : cases) {
        for (const RestoreStep step : AllSteps) {
            if (step == RestoreStep::CleoCopied && !c.inBackup)
                continue; // (nothing to copy)
            SCOPED_TRACE(std::string(c.what) + ", killed after: " + StepName(step));
            TempDir dir;
            const wxString user = dir / "user", game = dir / "game";
            const wxString cleoFolder = saves::CleoSavesFolderPath(game);
            MakeDirs(user);
            MakeDirs(cleoFolder);
            MakeUserFolder(user, true, true);
            if (c.inBackup)
                WriteFile(saves::BackupFolderPath(user, Stamp) + "/cs2.sav", RestoredCleo);
            if (c.inSlot)
                WriteFile(cleoFolder + "/cs2.sav", OldCleo);
            WriteFile(cleoFolder + "/cs0.sav", "slot one's scripts");
            const auto backupBefore = Snapshot(saves::BackupFolderPath(user, Stamp));

            ASSERT_TRUE(KilledBySigkill(RestoreKilledAt(user, step, game)))
                << "the restore was not cut short";
            EXPECT_TRUE(HoldsATemporary(user));

            // The next start knows where the CLEO file is whatever the install folder is then.
            EXPECT_TRUE(saves::RecoverInterruptedWork(user));

            std::set<std::string> cleoExpected = {"cs0.sav"};
            const bool finished = ReadFile(saves::SlotFilePath(user, "3")) == Restored;
            if (finished) {
                EXPECT_EQ(OldSave, ReadFile(saves::BakFilePath(user, "3")));
                if (c.inBackup) {
                    EXPECT_EQ(RestoredCleo, ReadFile(cleoFolder + "/cs2.sav"));
                    cleoExpected.insert("cs2.sav");
                }
            } else {
                EXPECT_EQ(OldSave, ReadFile(saves::SlotFilePath(user, "3")));
                EXPECT_EQ(OldBak, ReadFile(saves::BakFilePath(user, "3")));
                if (c.inSlot) {
                    EXPECT_EQ(OldCleo, ReadFile(cleoFolder + "/cs2.sav"));
                    cleoExpected.insert("cs2.sav");
                }
            }
            // Only the last step makes the restore done.
            EXPECT_EQ(step == RestoreStep::Restored, finished);
            // No temporary is left on either side, and nothing else changed.
            EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf1.b", "GTASAsf1.bak", "GTASAsf3.b",
                                             "GTASAsf3.bak"}),
                      Entries(user));
            EXPECT_EQ(cleoExpected, Entries(cleoFolder));
            EXPECT_EQ("slot one's scripts", ReadFile(cleoFolder + "/cs0.sav"));
            EXPECT_EQ(backupBefore, Snapshot(saves::BackupFolderPath(user, Stamp)));
        }
    }
}

TEST(RestoreCrash, ACleoFileThatCannotBePutBackIsToldAndTheRestoreUndoneLater) {
    // Killed once the backup's CLEO file had taken the slot's place, before the save had: the
    // one from before cannot come back while the CLEO folder may not change.
    TempDir dir;
    const wxString user = dir / "user", game = dir / "game";
    const wxString cleoFolder = saves::CleoSavesFolderPath(game);
    MakeDirs(user);
    MakeDirs(cleoFolder);
    MakeUserFolder(user, true, true);
    WriteFile(saves::BackupFolderPath(user, Stamp) + "/cs2.sav", RestoredCleo);
    WriteFile(cleoFolder + "/cs2.sav", OldCleo);
    ASSERT_TRUE(KilledBySigkill(RestoreKilledAt(user, RestoreStep::CleoRestored, game)));
    ASSERT_EQ(RestoredCleo, ReadFile(cleoFolder + "/cs2.sav"));
    ASSERT_ROOT_STEP(testing_files::SetImmutable(cleoFolder),
                     "making the CLEO folder unchangeable");

    const platform::Result recovered = saves::RecoverInterruptedWork(user);
    EXPECT_FALSE(recovered);
    EXPECT_EQ(static_cast<unsigned long>(EPERM), recovered.Code());
    // Nothing of the save side was undone meanwhile, and no restore begins.
    const auto left = Snapshot(user);
    EXPECT_TRUE(HoldsATemporary(user));
    EXPECT_FALSE(testing_files::RestoreFromBackups(user, Stamp, "3", nullptr, game));
    EXPECT_EQ(left, Snapshot(user));

    ASSERT_TRUE(testing_files::SetImmutable(cleoFolder, false));
    EXPECT_TRUE(saves::RecoverInterruptedWork(user));
    EXPECT_EQ(OldSave, ReadFile(saves::SlotFilePath(user, "3")));
    EXPECT_EQ(OldBak, ReadFile(saves::BakFilePath(user, "3")));
    EXPECT_EQ(OldCleo, ReadFile(cleoFolder + "/cs2.sav"));
    EXPECT_EQ(std::set<std::string>{"cs2.sav"}, Entries(cleoFolder));
    EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf1.b", "GTASAsf1.bak", "GTASAsf3.b",
                                     "GTASAsf3.bak"}),
              Entries(user));
}

TEST(RestoreCrash, ARestoreWhoseSaveCannotTakeTheSlotPutsTheCleoFileBack) {
    // The backup's CLEO file has taken the slot's place when the user-files folder stops taking
    // changes: the save cannot follow, so the CLEO file from before comes back at once.
    if (!testing_files::HasRootPowers())
        GTEST_SKIP() << "making a folder unchangeable needs root";
    TempDir dir;
    const wxString user = dir / "user", game = dir / "game";
    const wxString cleoFolder = saves::CleoSavesFolderPath(game);
    MakeDirs(user);
    MakeDirs(cleoFolder);
    MakeUserFolder(user, true, true);
    WriteFile(saves::BackupFolderPath(user, Stamp) + "/cs2.sav", RestoredCleo);
    WriteFile(cleoFolder + "/cs2.sav", OldCleo);
    // In a child, so that what it leaves is a stale process's for the recovery afterwards.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        bool locked = false;
        const bool ok = testing_files::RestoreFromBackups(
                            user, Stamp, "3",
                            [&](RestoreStep step) {
                                if (step == RestoreStep::CleoRestored)
                                    locked = testing_files::SetImmutable(user);
                            },
                            game)
                            .Ok();
        ::_exit(!locked ? 3 : ok ? 0 : 1);
    }
    const int status = Child(pid).Wait();
    ASSERT_TRUE(testing_files::SetImmutable(user, false));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(1, WEXITSTATUS(status)) << "the restore did not fail where it should";
    // Neither file is the backup's.
    EXPECT_EQ(OldSave, ReadFile(saves::SlotFilePath(user, "3")));
    EXPECT_EQ(OldCleo, ReadFile(cleoFolder + "/cs2.sav"));
    EXPECT_EQ(std::set<std::string>{"cs2.sav"}, Entries(cleoFolder));
    // What the locked folder kept it from clearing, the next start clears.
    EXPECT_TRUE(saves::RecoverInterruptedWork(user));
    EXPECT_EQ(OldSave, ReadFile(saves::SlotFilePath(user, "3")));
    EXPECT_EQ(OldBak, ReadFile(saves::BakFilePath(user, "3")));
    EXPECT_EQ(OldCleo, ReadFile(cleoFolder + "/cs2.sav"));
    EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf1.b", "GTASAsf1.bak", "GTASAsf3.b",
                                     "GTASAsf3.bak"}),
              Entries(user));
}

TEST(RestoreCrash, AStepOfTheRecoveryThatFailsIsToldAndLosesNoSave) {
    // The temporary of the killed restore that may not change: the .bak from before, stepped
    // aside, or the backup's copy waiting for the slot.
    using Purpose = platform::TemporaryPurpose;
    struct Case {
        const char* what;
        RestoreStep step;
        Purpose stuck;
        bool finished; // the recovery finishes the restore rather than undoing it
    };
    const Case cases[] = {
        {"killed after: bak aside; the .bak from before cannot come back", RestoreStep::BakAside,
         Purpose::OldBakAside, false},
        {"killed after: save kept; the .bak from before cannot come back", RestoreStep::SaveKept,
         Purpose::OldBakAside, false},
        {"killed after: restored; the .bak from before cannot be cleared away",
         RestoreStep::Restored, Purpose::OldBakAside, true},
        {"killed after: copied; the copy cannot be cleared away", RestoreStep::Copied,
         Purpose::Restore, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const wxString user = dir.path();
        MakeUserFolder(user, true, true);
        const wxString slotFile = saves::SlotFilePath(user, "3");
        const wxString bakFile = saves::BakFilePath(user, "3");
        ASSERT_TRUE(KilledBySigkill(RestoreKilledAt(user, c.step)))
            << "the restore was not cut short";
        wxString stuck;
        for (const std::string& name : Entries(user)) {
            Purpose purpose = Purpose::Copy;
            const wxString entry(name.c_str(), *wxConvFileName);
            if (platform::ParseTemporaryName(entry, nullptr, &purpose, nullptr) &&
                purpose == c.stuck)
                stuck = user + "/" + entry;
        }
        ASSERT_FALSE(stuck.empty()) << "no such temporary";
        ASSERT_ROOT_STEP(testing_files::SetImmutable(stuck), "making a temporary unchangeable");

        // The step that fails is told, with the system's reason.
        const platform::Result recovered = saves::RecoverInterruptedWork(user);
        EXPECT_FALSE(recovered);
        EXPECT_EQ(static_cast<unsigned long>(EPERM), recovered.Code());
        EXPECT_EQ(wxSysErrorMsgStr(EPERM), recovered.Words());
        // No restore begins on top of what is left, and it changes nothing.
        const auto left = Snapshot(user);
        const platform::Result restored = testing_files::RestoreFromBackups(user, Stamp, "3");
        EXPECT_FALSE(restored);
        EXPECT_EQ(recovered.Words(), restored.Words());
        EXPECT_EQ(left, Snapshot(user));

        // Once the file may change again, the next start settles it: every save and .bak is
        // as before the restore, or as after it.
        ASSERT_TRUE(testing_files::SetImmutable(stuck, false));
        EXPECT_TRUE(saves::RecoverInterruptedWork(user));
        if (c.finished) {
            EXPECT_EQ(Restored, ReadFile(slotFile));
            EXPECT_EQ(OldSave, ReadFile(bakFile));
        } else {
            EXPECT_EQ(OldSave, ReadFile(slotFile));
            EXPECT_EQ(OldBak, ReadFile(bakFile));
        }
        EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf1.b", "GTASAsf1.bak", "GTASAsf3.b",
                                         "GTASAsf3.bak"}),
                  Entries(user));
    }
}

TEST(RestoreCrash, SlotThatIsALinkIsRestoredIntoTheFileItLeadsTo) {
    struct Case {
        const char* what;
        bool killed;
        RestoreStep step;
    };
    const Case cases[] = {
        {"not cut short", false, RestoreStep::Copied},
        {"killed after: copied", true, RestoreStep::Copied},
        {"killed after: bak aside", true, RestoreStep::BakAside},
        {"killed after: save kept", true, RestoreStep::SaveKept},
        {"killed after: restored", true, RestoreStep::Restored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The slot is a link into a synced folder, to a file under another name.
        const wxString user = dir / "user";
        const wxString synced = dir / "synced";
        MakeDirs(user);
        MakeDirs(synced);
        MakeUserFolder(user, false, true);
        WriteFile(synced + "/slot3.sav", OldSave);
        const std::string linkText = "../synced/slot3.sav";
        const wxString slotLink = saves::SlotFilePath(user, "3");
        ASSERT_EQ(0, ::symlink(linkText.c_str(), Native(slotLink).c_str()));
        const wxString bakFile = saves::BakFilePath(user, "3");

        if (c.killed) {
            ASSERT_TRUE(KilledBySigkill(RestoreKilledAt(user, c.step)))
                << "the restore was not cut short";
            EXPECT_TRUE(HoldsATemporary(user) || HoldsATemporary(synced));
            EXPECT_TRUE(saves::RecoverInterruptedWork(user));
        } else {
            EXPECT_TRUE(testing_files::RestoreFromBackups(user, Stamp, "3"));
        }

        // The slot is still the same link; the file it leads to holds one save or the other.
        struct stat info {};
        ASSERT_EQ(0, ::lstat(Native(slotLink).c_str(), &info));
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(("link to " + linkText), Snapshot(user)["GTASAsf3.b"]);
        const std::string inSlot = ReadFile(synced + "/slot3.sav");
        if (!c.killed || inSlot == Restored) {
            EXPECT_EQ(Restored, inSlot);
            EXPECT_EQ(OldSave, ReadFile(bakFile));
        } else {
            EXPECT_EQ(OldSave, inSlot);
            EXPECT_EQ(OldBak, ReadFile(bakFile));
        }
        // No temporary is left beside the file or in the user folder.
        EXPECT_EQ(std::set<std::string>{"slot3.sav"}, Entries(synced));
        EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf1.b", "GTASAsf1.bak", "GTASAsf3.b",
                                         "GTASAsf3.bak"}),
                  Entries(user));
    }
}

TEST(RestoreCrash, RecoveryLeavesARestoreThatIsStillRunningAlone) {
    // A restore by this very process, or by another instance of the program that is running.
    for (const RestoreStep step : SaveSteps) {
        for (const bool otherProcess : {false, true}) {
            SCOPED_TRACE(std::string("paused after: ") + StepName(step) +
                         (otherProcess ? ", in another process" : ", in this process"));
            TempDir dir;
            const wxString user = dir.path();
            MakeUserFolder(user, true, true);
            std::map<std::string, std::string> before, after;

            if (!otherProcess) {
                bool paused = false;
                EXPECT_TRUE(
                    testing_files::RestoreFromBackups(user, Stamp, "3", [&](RestoreStep reached) {
                        if (reached != step)
                            return;
                        paused = true;
                        before = Snapshot(user);
                        EXPECT_TRUE(saves::RecoverInterruptedWork(user));
                        after = Snapshot(user);
                    }));
                EXPECT_TRUE(paused);
            } else {
                Pipe ready, go;
                ASSERT_GE(ready.read(), 0);
                ASSERT_GE(go.read(), 0);
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    const bool ok =
                        testing_files::RestoreFromBackups(user, Stamp, "3", [&](RestoreStep r) {
                            char byte = 'x';
                            if (r == step && (::write(ready.write(), &byte, 1) != 1 ||
                                              ::read(go.read(), &byte, 1) != 1))
                                ::_exit(3);
                        }).Ok();
                    ::_exit(ok ? 0 : 1);
                }
                Child child(pid);
                ::close(ready.fds[1]);
                ready.fds[1] = -1;
                char byte = 0;
                ASSERT_EQ(1, ::read(ready.read(), &byte, 1)) << "the restore did not pause";
                before = Snapshot(user);
                EXPECT_TRUE(saves::RecoverInterruptedWork(user));
                after = Snapshot(user);
                ASSERT_EQ(1, ::write(go.write(), &byte, 1));
                const int status = child.Wait();
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "child status " << status;
            }

            // Its files were there, and the recovery did not touch them.
            EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const auto& entry) {
                return platform::IsTemporaryName(wxString(entry.first.c_str(), *wxConvFileName));
            }));
            EXPECT_EQ(before, after);
            // And the restore went on to the end.
            EXPECT_EQ(Restored, ReadFile(saves::SlotFilePath(user, "3")));
            EXPECT_EQ(OldSave, ReadFile(saves::BakFilePath(user, "3")));
            EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf1.b", "GTASAsf1.bak", "GTASAsf3.b",
                                             "GTASAsf3.bak"}),
                      Entries(user));
        }
    }
}

TEST(RestoreCrash, StaleCopiesAndEmptyBackupFoldersAreCleared) {
    TempDir dir;
    const wxString user = dir.path();
    const long dead = DeadPid();
    const long self = static_cast<long>(::getpid());
    auto temporary = [](const wxString& name, const char* purpose, long pid, int n) {
        return wxString::Format(".%s.%s-%ld-%d", name, purpose, pid, n);
    };
    const wxString backups = saves::BackupsFolderPath(user);
    const wxString onlyStale = backups + "/2021-1-1_00-00-00";
    const wxString real = backups + "/2021-1-2_00-00-00";
    const wxString partly = backups + "/2021-1-3_00-00-00";
    const wxString inProgress = backups + "/2021-1-4_00-00-00";
    // Empty backup folders: one left by a program killed before its copy began, one that is
    // being filled right now, and a folder of the player's own under another name.
    const wxString leftEmpty = backups + "/2021-1-5_00-00-00";
    const wxString beingFilled = backups + "/2021-1-6_00-00-00";
    const wxString players = backups + "/kept by hand";
    for (const wxString& folder :
         {onlyStale, real, partly, inProgress, leftEmpty, beingFilled, players})
        MakeDirs(folder);
    const time_t old = ::time(nullptr) - 2 * saves::EmptyBackupFolderAgeSeconds;
    for (const wxString& folder : {leftEmpty, players}) {
        const timeval times[2] = {{old, 0}, {old, 0}};
        ASSERT_EQ(0, ::utimes(Native(folder).c_str(), times));
    }

    // A backup cut short before its first copy was in place.
    WriteFile(onlyStale + "/" + temporary("GTASAsf1.b", "copy", dead, 1), "half a save");
    // A real backup beside it.
    WriteFile(real + "/GTASAsf1.b", "backed up");
    // A backup whose second copy was cut short.
    WriteFile(partly + "/GTASAsf1.b", "first copy");
    WriteFile(partly + "/" + temporary("GTASAsf2.b", "copy", dead, 2), "half a save");
    // A backup this process is making right now.
    const wxString mine = temporary("GTASAsf1.b", "copy", self, 3);
    WriteFile(inProgress + "/" + mine, "being written");
    // Beside the saves: a .bak copied where no second name could be made, and the copy of a
    // restore, both cut short; and this process's own copy in the making.
    WriteFile(user + "/GTASAsf2.b", "save two");
    WriteFile(user + "/GTASAsf2.bak", "bak two");
    WriteFile(user + "/" + temporary("GTASAsf2.bak", "copy", dead, 4), "half a save");
    const wxString restoreCopy = temporary("GTASAsf2.b", "restore", dead, 5);
    WriteFile(user + "/" + temporary(restoreCopy, "copy", dead, 6), "half");
    const wxString mineBeside = temporary("GTASAsf2.bak", "copy", self, 7);
    WriteFile(user + "/" + mineBeside, "being written");
    WriteFile(user + "/.hidden", "the user's own");
    // Slot 4 is a link into a synced folder: a restore killed during its copy left the copy of
    // its temporary there, beside another program's hidden file.
    TempDir elsewhere;
    const wxString synced = elsewhere / "synced";
    MakeDirs(synced);
    WriteFile(synced + "/slot4.sav", "save four");
    ASSERT_EQ(0, ::symlink(Native(synced + "/slot4.sav").c_str(),
                           Native(saves::SlotFilePath(user, "4")).c_str()));
    WriteFile(synced + "/" + temporary(temporary("slot4.sav", "restore", dead, 8), "copy", dead, 9),
              "half");
    WriteFile(synced + "/" + temporary("slot4.sav", "sync", dead, 10), "the sync tool's");

    EXPECT_TRUE(saves::RecoverInterruptedWork(user));
    TempDir data; // the program's own data folder, away from the saves
    testing_files::TestCatalogue catalogue(data / "index.txt");
    ASSERT_TRUE(catalogue.LoadNow(user, true));

    EXPECT_EQ((std::set<std::string>{"2021-1-2_00-00-00", "2021-1-3_00-00-00", "2021-1-4_00-00-00",
                                     "2021-1-6_00-00-00", "kept by hand"}),
              Entries(backups));
    // The list is of what the same pass left: no row for a folder it removed.
    std::set<std::string> listedStamps;
    for (const auto& backup : catalogue.Backups())
        listedStamps.insert(backup.first);
    EXPECT_EQ(Entries(backups), listedStamps);
    EXPECT_EQ((std::set<std::string>{
                  "slot4.sav", std::string(temporary("slot4.sav", "sync", dead, 10).utf8_str())}),
              Entries(synced));
    EXPECT_EQ(std::set<std::string>{"GTASAsf1.b"}, Entries(real));
    EXPECT_EQ("backed up", ReadFile(real + "/GTASAsf1.b"));
    EXPECT_EQ(std::set<std::string>{"GTASAsf1.b"}, Entries(partly));
    EXPECT_EQ("first copy", ReadFile(partly + "/GTASAsf1.b"));
    EXPECT_EQ(std::set<std::string>{std::string(mine.utf8_str())}, Entries(inProgress));
    EXPECT_EQ("being written", ReadFile(inProgress + "/" + mine));
    EXPECT_EQ((std::set<std::string>{"Backups", "GTASAsf2.b", "GTASAsf2.bak", "GTASAsf4.b",
                                     ".hidden", std::string(mineBeside.utf8_str())}),
              Entries(user));
    EXPECT_EQ("save two", ReadFile(user + "/GTASAsf2.b"));
    EXPECT_EQ("bak two", ReadFile(user + "/GTASAsf2.bak"));
    EXPECT_EQ("being written", ReadFile(user + "/" + mineBeside));
}

// The backups grid and the Restore, Delete and Delete All buttons on real folders.
#include "tests/GuiFixture.h"

#include "core/platform/Folders.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"
#include "gui/RestoreQuestion.h"

#include <wx/dataview.h>
#include <wx/dir.h>

#include <atomic>
#include <functional>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::WriteFile;

class BackupsList : public BackupsFrameTest {
protected:
    static std::string Save(const std::string& name) { return std::string(9, '.') + name + '\0'; }
    int RowOf(const wxString& stamp) const { return List().RowOf(stamp); }
    void Choose(const wxString& stamp) { List().ChooseBackup(stamp); }
    std::set<wxString> Stamps() const {
        std::set<wxString> stamps;
        for (int row = 0; row < List().Rows(); ++row)
            stamps.insert(List().Stamp(row));
        return stamps;
    }
    wxString User(const wxString& name) const { return UserFolder() + "/" + name; }
};

TEST_F(BackupsList, RowsShowNameStampAndSlotOfEveryBackupFolder) {
    Backup("2021-2-27_09-05-07", {{"GTASAsf3.b", Save("Grove Street")}});
    Backup("2021-2-27_09-05-08", {{"GTASAsf1.b", testing_files::CompleteSave("Mulholland")}});
    Backup("2021-2-27_09-05-09", {{"GTASAsf2.b", ""}});
    Backup("empty after a failed copy", {});
    Backup("not a stamp", {{"GTASAsf4.b", Save("Ganton")}});
    Backup("lower case", {{"gtasasf5.b", Save("Idlewood")}});
    Backup("copy cut short", {{".GTASAsf2.b.copy-123-1", Save("half")}});
    // A whole save's size, torn inside: its checksum tells.
    std::string torn = testing_files::CompleteSave("Torn", 5);
    torn[5000] = static_cast<char>(torn[5000] ^ 1);
    Backup("2021-2-27_09-05-10", {{"GTASAsf5.b", torn}});
    WriteFile(Backups() + "/loose file", "not a backup");
    ReloadList();

    struct Row {
        const char* stamp;
        const char* name;
        const char* slot; // nullptr: the grid's own label stays
        bool marked;      // a slot's copy that is no whole save is marked as such
    };
    const Row rows[] = {
        {"2021-2-27_09-05-07", "Grove Street", "3", true},
        {"2021-2-27_09-05-08", "Mulholland", "1", false},
        {"2021-2-27_09-05-09", "", "2", true},
        {"empty after a failed copy", "", nullptr, false},
        {"not a stamp", "Ganton", "4", true},
        {"lower case", "Idlewood", nullptr, false},
        {"copy cut short", "", nullptr, false},
        {"2021-2-27_09-05-10", "Torn", "5", true},
    };
    ASSERT_EQ(8, List().Rows());
    for (const Row& r : rows) {
        const int row = RowOf(r.stamp);
        ASSERT_GE(row, 0) << r.stamp;
        EXPECT_EQ(r.name, List().Name(row)) << r.stamp;
        EXPECT_EQ(r.marked, List().Marked(row)) << r.stamp;
        if (r.slot) {
            EXPECT_EQ(r.slot, List().Slot(row));
        } else {
            // The grid's own label for the row: its number.
            EXPECT_EQ(wxString::Format("%d", row + 1), List().Slot(row));
        }
    }
    EXPECT_EQ(0, List().ChosenRow());

    // The reload button rebuilds the same rows.
    const std::set<wxString> before = Stamps();
    Click(BrimvaleFrame::ID_BITMAPBUTTON3);
    Click(BrimvaleFrame::ID_BITMAPBUTTON3);
    EXPECT_EQ(before, Stamps());
    EXPECT_EQ(8, List().Rows());
}

TEST_F(BackupsList, MissingFoldersShowNoBackupsThatAreGone) {
    Backup("a", {{"GTASAsf1.b", Save("one")}});
    ReloadList();
    ASSERT_EQ(1, List().Rows());
    // Backups gone: its rows go too. The user-files folder gone (a drive unplugged, say): the
    // list stays as it was until the folder is back or another is chosen.
    const std::pair<wxString, int> cases[] = {{Backups(), 0}, {UserFolder(), 1}};
    for (const auto& [folder, rows] : cases) {
        testing_files::TempDir keep;
        ASSERT_EQ(0, ::rename(folder.fn_str(), (keep / "x").fn_str()));
        ReloadList();
        EXPECT_EQ(rows, List().Rows()) << folder;
        Click(BrimvaleFrame::ID_BUTTON5); // Delete All has nothing to delete
        WaitForBackups();
        EXPECT_EQ(rows, List().Rows()) << folder;
        ASSERT_EQ(0, ::rename((keep / "x").fn_str(), folder.fn_str()));
        ReloadList();
        EXPECT_EQ(1, List().Rows()) << folder;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BackupsList, ActionOnABackupThatIsGoneReloadsAndSaysSo) {
    Backup("kept", {{"GTASAsf1.b", Save("one")}});
    Backup("removed meanwhile", {{"GTASAsf2.b", Save("two")}});
    WriteFile(User("GTASAsf2.b"), "current");
    ReloadList();
    for (const long button : {BrimvaleFrame::ID_BUTTON3, BrimvaleFrame::ID_BUTTON4}) {
        // Made anew for each button, since the pass before removed it.
        Backup("removed meanwhile", {{"GTASAsf2.b", Save("two")}});
        ReloadList();
        Choose("removed meanwhile");
        // Removed only after the row was chosen and with no reload in between: the grid must still
        // show the backup when the button is pressed.
        ASSERT_TRUE(platform::RemoveFolderTree(Backups() + "/removed meanwhile"));
        Errors().clear();
        Click(button);
        EXPECT_EQ(std::vector<wxString>{"This backup is gone: the list has been reloaded."},
                  Errors());
        EXPECT_EQ(std::set<wxString>{"kept"}, Stamps());
        // Slot 2 is the slot of the vanished backup, so a restore that had gone ahead would have
        // touched this file.
        EXPECT_EQ("current", ReadFile(User("GTASAsf2.b")));
        EXPECT_TRUE(Exists(Backups() + "/kept"));
    }
}

TEST_F(BackupsList, ReloadKeepsTheChosenBackupChosen) {
    for (const char* stamp : {"b", "a", "c"})
        Backup(stamp, {{"GTASAsf3.b", Save(stamp)}});
    ReloadList();
    Choose("c");
    // New backups come and the rows move: the choice stays with backup "c".
    Backup("d", {{"GTASAsf6.b", Save("d")}});
    Backup("0", {{"GTASAsf6.b", Save("0")}});
    ReloadList();
    const int row = List().ChosenRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ("c", List().Stamp(row));
    EXPECT_TRUE(List().IsChosen(row));
    // Deleted: the backup that took its row is chosen.
    Click(BrimvaleFrame::ID_BUTTON4);
    WaitForBackups();
    EXPECT_EQ((std::set<wxString>{"a", "b", "d", "0"}), Stamps());
    ASSERT_EQ(row, List().ChosenRow());
    // With none chosen the buttons say so instead of acting on another row.
    List().Control()->UnselectAll();
    Errors().clear();
    Click(BrimvaleFrame::ID_BUTTON4);
    Click(BrimvaleFrame::ID_BUTTON3);
    EXPECT_EQ(std::vector<wxString>(2, "Select a backup first."), Errors());
    EXPECT_EQ((std::set<wxString>{"a", "b", "d", "0"}), Stamps());
    EXPECT_FALSE(Exists(User("GTASAsf3.b")));
}

TEST_F(BackupsList, RestorePutsTheBackupInItsSlotAndKeepsTheReplacedSave) {
    struct Case {
        const char* what;
        bool hasSave;
        bool hasBak;
    };
    const Case cases[] = {{"save and .bak", true, true},
                          {".bak only", false, true},
                          {"save only", true, false},
                          {"nothing", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(User("GTASAsf3.b").fn_str());
        ::unlink(User("GTASAsf3.bak").fn_str());
        if (c.hasSave)
            WriteFile(User("GTASAsf3.b"), "current");
        if (c.hasBak)
            WriteFile(User("GTASAsf3.bak"), "older");
        const std::string restored = testing_files::CompleteSave("restored", 3);
        Backup("2021-2-27_09-05-07", {{"GTASAsf3.b", restored}});
        ReloadList();
        Errors().clear();
        Click(BrimvaleFrame::ID_BUTTON3); // no row chosen: the first
        EXPECT_EQ(restored, ReadFile(User("GTASAsf3.b")));
        if (c.hasSave)
            EXPECT_EQ("current", ReadFile(User("GTASAsf3.bak")));
        else
            EXPECT_FALSE(Exists(User("GTASAsf3.bak")));
        EXPECT_TRUE(Exists(Backups() + "/2021-2-27_09-05-07/GTASAsf3.b"));
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(BackupsList, RestorePutsTheBackupsCleoFileIntoTheChosenGame) {
    const wxString cleoFolder = saves::CleoSavesFolderPath(InstallFolder());
    testing_files::MakeDirs(cleoFolder);
    PickInstallFolder(InstallFolder());
    WriteFile(User("GTASAsf3.b"), "current");
    WriteFile(cleoFolder + "/cs2.sav", "current scripts");
    const std::string restored = testing_files::CompleteSave("restored", 3);
    Backup("2021-2-27_09-05-07", {{"GTASAsf3.b", restored}, {"cs2.sav", "its scripts"}});
    ReloadList();
    Errors().clear();
    Click(BrimvaleFrame::ID_BUTTON3); // no row chosen: the first
    EXPECT_EQ(restored, ReadFile(User("GTASAsf3.b")));
    EXPECT_EQ("its scripts", ReadFile(cleoFolder + "/cs2.sav"));
    EXPECT_TRUE(Errors().empty());

    // The same save with other scripts beside it: the restore has something to change.
    WriteFile(cleoFolder + "/cs2.sav", "later scripts");
    Choose("2021-2-27_09-05-07");
    Click(BrimvaleFrame::ID_BUTTON3);
    EXPECT_EQ("its scripts", ReadFile(cleoFolder + "/cs2.sav"));
    EXPECT_EQ(restored, ReadFile(User("GTASAsf3.b")));
    EXPECT_TRUE(Errors().empty());
}

namespace {

// The question before a restore, answered with `answer` once its two sides are seen to show the
// names of the save in the slot and of the backup.
class ExpectRestoreQuestion : public wxExpectModalBase<RestoreQuestion, ExpectRestoreQuestion> {
public:
    ExpectRestoreQuestion(int answer, wxString now, wxString backup)
        : answer_(answer), now_(std::move(now)), backup_(std::move(backup)) {}

protected:
    int OnInvoked(RestoreQuestion* dialog) const override {
        auto text = [dialog](int id) {
            auto* label = dynamic_cast<wxStaticText*>(dialog->FindWindow(id));
            return label ? label->GetLabel() : wxString("(none)");
        };
        EXPECT_EQ("Slot 3 now", text(RestoreQuestion::ID_NOWTITLE));
        EXPECT_EQ("The backup", text(RestoreQuestion::ID_BACKUPTITLE));
        EXPECT_EQ(now_, text(RestoreQuestion::ID_NOWTEXT));
        EXPECT_EQ(backup_, text(RestoreQuestion::ID_BACKUPTEXT));
        // Keeping the save is what Enter and Escape do.
        auto* keep = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_NO));
        EXPECT_TRUE(keep && dialog->GetDefaultItem() == keep);
        EXPECT_EQ(wxID_NO, dialog->GetEscapeId());
        return answer_;
    }

private:
    int answer_;
    wxString now_, backup_;
};

} // namespace

TEST_F(BackupsList, ARestoreAsksOnlyWhereSomethingCanBeLostShowingBothSides) {
    const std::string whole = testing_files::CompleteSave("whole", 3);
    const std::string partial = whole.substr(0, 23); // a save caught half-written
    // Saves of the game's layout, with what of the game each has done.
    auto done = [](const char* name, float made) {
        testing_files::SaveLayout layout;
        layout.name = name;
        layout.made = made;
        return layout.Bytes();
    };
    const std::string further = done("Further", 100), behind = done("Behind", 64.7f);
    struct Case {
        const char* what;
        std::string current;
        std::string backup;
        int answer; // 0: no question is asked
        bool restored;
        const char *nowName, *backupName;
    };
    const Case cases[] = {
        {"a partial backup, answered No", whole, partial, wxID_NO, false, "whole", "whole"},
        {"a partial backup, answered Yes", whole, partial, wxID_YES, true, "whole", "whole"},
        {"a partial backup over a partial save", "current", partial, wxID_YES, true, "(no name)",
         "whole"},
        {"a backup with less of the game done", further, behind, wxID_NO, false, "Further",
         "Behind"},
        {"a backup with more of the game done", behind, further, 0, true, "", ""},
        {"a whole backup whose completion is not known", whole,
         testing_files::CompleteSave("older", 3), 0, true, "", ""},
        // A mod's saves are whole at other sizes too.
        {"a mod's whole backup of 227 KB", whole, testing_files::CompleteSave("mod", 4, 227 * 1024),
         0, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(User("GTASAsf3.bak").fn_str());
        WriteFile(User("GTASAsf3.b"), c.current);
        Backup("2021-2-27_09-05-07", {{"GTASAsf3.b", c.backup}});
        ReloadList();
        Errors().clear();
        if (c.answer != 0) {
            wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON3),
                          ExpectRestoreQuestion(c.answer, c.nowName, c.backupName));
        } else {
            Click(BrimvaleFrame::ID_BUTTON3);
        }
        EXPECT_EQ(c.restored ? c.backup : c.current, ReadFile(User("GTASAsf3.b")));
        EXPECT_EQ(c.restored, Exists(User("GTASAsf3.bak")));
        if (c.restored) {
            EXPECT_EQ(c.current, ReadFile(User("GTASAsf3.bak")));
        }
        EXPECT_EQ(c.backup, ReadFile(Backups() + "/2021-2-27_09-05-07/GTASAsf3.b"));
        EXPECT_TRUE(Errors().empty());
    }

    // The backup's bytes in the slot already: nothing changes, and the player is told.
    ::unlink(User("GTASAsf3.bak").fn_str());
    WriteFile(User("GTASAsf3.b"), whole);
    Backup("2021-2-27_09-05-07", {{"GTASAsf3.b", whole}});
    ReloadList();
    {
        wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON3),
                      ExpectMessageBox("Restore backup",
                                       "Slot 3 holds this backup's save already: nothing to "
                                       "change."));
    }
    EXPECT_FALSE(Exists(User("GTASAsf3.bak")));
    EXPECT_EQ(whole, ReadFile(User("GTASAsf3.b")));
}

TEST_F(BackupsList, RestoreOfABackupWithoutItsCopyLosesNothing) {
    WriteFile(User("GTASAsf1.b"), "current");
    WriteFile(User("GTASAsf1.bak"), "older");
    Backup("empty", {});
    ReloadList(); // the row keeps the grid's own label, "1"
    // The grid's row label "1" looks just like a slot number, and slot 1 does hold a save here. A
    // restore that took the label for the slot would replace that save with nothing.
    ASSERT_EQ("1", List().Slot(0));
    for (int press = 0; press < 2; ++press) {
        Click(BrimvaleFrame::ID_BUTTON3);
        EXPECT_EQ("current", ReadFile(User("GTASAsf1.b")));
        EXPECT_EQ("older", ReadFile(User("GTASAsf1.bak")));
    }
    // The program's message, and why on a second line.
    EXPECT_EQ(std::vector<wxString>(
                  2, "Error restoring this save backup!\nThe backup holds no save of a slot."),
              Errors());
    // Nothing but the save, the .bak and Backups is left in the folder.
    wxDir dir(UserFolder());
    // wxDir lists hidden entries by default, so a temporary copy whose name starts with a dot,
    // left by a failed attempt, would show up too.
    wxString entry;
    std::set<wxString> entries;
    for (bool ok = dir.GetFirst(&entry); ok; ok = dir.GetNext(&entry))
        entries.insert(entry);
    EXPECT_EQ((std::set<wxString>{"Backups", "GTASAsf1.b", "GTASAsf1.bak"}), entries);
}

TEST_F(BackupsList, RestoreOfACopyRemovedSinceItWasListedSaysSoAndAsksNothing) {
    WriteFile(User("GTASAsf4.b"), testing_files::CompleteSave("current"));
    Backup("2021-2-27_09-05-07", {{"GTASAsf4.b", testing_files::CompleteSave("backed up")}});
    ReloadList();
    Choose("2021-2-27_09-05-07");
    ASSERT_EQ("4", List().Slot(List().ChosenRow()));
    ASSERT_TRUE(wxRemoveFile(Backups() + "/2021-2-27_09-05-07/GTASAsf4.b"));
    // No question about a copy that is no whole save (an unexpected box fails the test).
    Click(BrimvaleFrame::ID_BUTTON3);
    EXPECT_EQ(
        std::vector<wxString>{"Error restoring this save backup!\nThe backup's copy is gone."},
        Errors());
    EXPECT_EQ(testing_files::CompleteSave("current"), ReadFile(User("GTASAsf4.b")));
    // The row shows what the folder holds now.
    const int row = RowOf("2021-2-27_09-05-07");
    ASSERT_GE(row, 0);
    EXPECT_NE("4", List().Slot(row));
}

TEST_F(BackupsList, RestoreThatFailsSaysWhyAndChangesNothing) {
    if (!testing_files::HasRootPowers())
        GTEST_SKIP() << "its first case, a user-files folder made unchangeable (chattr +i), needs "
                        "root";
    WriteFile(User("GTASAsf2.b"), "current");
    // (Whole saves: no question comes before the restore.)
    Backup("2021-2-27_09-05-07", {{"GTASAsf2.b", testing_files::CompleteSave("Idlewood", 1)}});
    Backup("2021-2-27_09-05-08", {{"GTASAsf2.b", testing_files::CompleteSave("Ganton", 2)}});
    ReloadList();
    struct Case {
        const char* stamp;
        wxString why;
        std::function<void()> before, after;
    };
    const wxString gone = Backups() + "/2021-2-27_09-05-08/GTASAsf2.b";
    const Case cases[] = {
        // The user-files folder cannot be written to: nothing can be put beside the save.
        {"2021-2-27_09-05-07", wxSysErrorMsgStr(EPERM),
         [this] { ASSERT_TRUE(testing_files::SetImmutable(UserFolder())); },
         [this] { testing_files::SetImmutable(UserFolder(), false); }},
        // The backup's copy went away after the list was read.
        {"2021-2-27_09-05-08", "The backup's copy is gone.", [gone] { ::unlink(gone.fn_str()); },
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        Errors().clear();
        Choose(c.stamp);
        c.before();
        Click(BrimvaleFrame::ID_BUTTON3);
        c.after();
        ASSERT_EQ(1u, Errors().size());
        EXPECT_EQ(wxString("Error restoring this save backup!\n") + c.why, Errors()[0]);
        EXPECT_EQ("current", ReadFile(User("GTASAsf2.b")));
        EXPECT_FALSE(Exists(User("GTASAsf2.bak")));
    }
}

// The fixture leaves the grid empty, and with no rows at all the buttons stay silent: the request
// to select a backup first is not made here.
TEST_F(BackupsList, RestoreAndDeleteWithAnEmptyGridDoNothing) {
    WriteFile(User("GTASAsf1.b"), "current");
    Click(BrimvaleFrame::ID_BUTTON3);
    Click(BrimvaleFrame::ID_BUTTON4);
    EXPECT_EQ("current", ReadFile(User("GTASAsf1.b")));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BackupsList, DeleteRemovesTheChosenRowsBackupAndReloads) {
    Backup("first", {{"GTASAsf1.b", Save("a")}});
    Backup("second", {{"GTASAsf2.b", Save("b")}});
    Backup("third", {{"GTASAsf3.b", Save("c")}});
    ReloadList();
    // One row is chosen at a time: the last one chosen goes, to the trash; the row that takes
    // its place is chosen next, down to the last.
    Choose("first");
    Choose("second");
    const int row = List().ChosenRow();
    Click(BrimvaleFrame::ID_BUTTON4);
    WaitForBackups();
    EXPECT_FALSE(Exists(Backups() + "/second"));
    EXPECT_EQ(Save("b"),
              ReadFile(testing_files::TrashedItemFrom(Backups() + "/second") + "/GTASAsf2.b"));
    EXPECT_EQ((std::set<wxString>{"first", "third"}), Stamps());
    ASSERT_EQ(row, List().ChosenRow());
    const wxString next = List().Stamp(row);
    Click(BrimvaleFrame::ID_BUTTON4);
    WaitForBackups();
    EXPECT_FALSE(Exists(Backups() + "/" + next));
    ASSERT_EQ(1, List().Rows());
    EXPECT_EQ(0, List().ChosenRow());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BackupsList, DeleteThatFailsIsReportedWithTheRowsValuesAndWhy) {
    Backup("2021-2-27_09-05-07", {{"GTASAsf7.b", Save("Los Santos")}});
    Backup("2021-2-28_10-00-00", {{"GTASAsf1.b", Save("Doherty")}});
    ReloadList();
    const wxString folder = Backups() + "/2021-2-27_09-05-07";
    const wxString copy = folder + "/GTASAsf7.b";
    ASSERT_ROOT_STEP(testing_files::SetImmutable(folder),
                     "making a file or folder unchangeable (chattr +i)");
    struct Unlock {
        wxString path;
        ~Unlock() { testing_files::SetImmutable(path, false); }
    } unlock{folder};
    // The system's own words for a folder that may not be moved are in the message.
    const wxString why = wxSysErrorMsgStr(EPERM);
    Choose("2021-2-27_09-05-07");
    Click(BrimvaleFrame::ID_BUTTON4);
    WaitForBackups();
    ASSERT_EQ(1u, Errors().size());
    EXPECT_TRUE(Errors()[0].StartsWith("Can't delete this save!\nName: Los Santos\nSlot: 7\nDate: "
                                       "2021-2-27_09-05-07\n"))
        << Errors()[0];
    EXPECT_TRUE(Errors()[0].Contains(why)) << Errors()[0];
    EXPECT_TRUE(Exists(copy));
    EXPECT_EQ(2, List().Rows());

    // Delete All takes what it can and says why the rest stays.
    Errors().clear();
    { wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON5), wxExpectModal<wxMessageDialog>(wxID_OK)); }
    WaitForBackups();
    ASSERT_EQ(1u, Errors().size());
    EXPECT_TRUE(Errors()[0].StartsWith("Some backups could not be deleted!\n")) << Errors()[0];
    EXPECT_TRUE(Errors()[0].Contains(why)) << Errors()[0];
    EXPECT_TRUE(Exists(copy));
    EXPECT_FALSE(Exists(Backups() + "/2021-2-28_10-00-00"));
    EXPECT_EQ(1, List().Rows());
}

TEST_F(BackupsList, DeleteAllRemovesEveryBackupButNothingOutsideBackups) {
    Backup("one", {{"GTASAsf1.b", Save("a")}});
    Backup("two", {{"GTASAsf2.b", Save("b")}});
    WriteFile(Backups() + "/loose file", "stays");
    // Links inside Backups to a folder outside it: the links go, what they point at stays.
    const wxString outside = Root() / "outside";
    testing_files::MakeDirs(outside + "/deep");
    WriteFile(outside + "/deep/precious", "keep me");
    ASSERT_EQ(0, ::symlink(outside.fn_str(), (Backups() + "/link to outside").fn_str()));
    ASSERT_EQ(0, ::symlink(outside.fn_str(), (Backups() + "/one/inner link").fn_str()));
    ReloadList();
    EXPECT_EQ(3, List().Rows());

    { wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON5), wxExpectModal<wxMessageDialog>(wxID_OK)); }

    WaitForBackups();
    EXPECT_EQ(0, List().Rows());
    EXPECT_FALSE(Exists(Backups() + "/one"));
    EXPECT_FALSE(Exists(Backups() + "/two"));
    EXPECT_FALSE(Exists(Backups() + "/link to outside"));
    EXPECT_EQ("stays", ReadFile(Backups() + "/loose file"));
    EXPECT_EQ("keep me", ReadFile(outside + "/deep/precious"));

    Click(BrimvaleFrame::ID_BUTTON5); // an empty Backups: the grid stays empty

    WaitForBackups();
    EXPECT_EQ(0, List().Rows());
    EXPECT_TRUE(Errors().empty());
}

namespace {

// A click on the header of the list's column `modelColumn`, as the list sends it.
void ClickHeader(wxDataViewCtrl* list, unsigned modelColumn) {
    for (unsigned i = 0; i < list->GetColumnCount(); ++i) {
        if (list->GetColumn(i)->GetModelColumn() != modelColumn)
            continue;
        wxDataViewEvent event(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, list, list->GetColumn(i));
        list->GetEventHandler()->ProcessEvent(event);
        return;
    }
    ADD_FAILURE() << "no column " << modelColumn;
}

} // namespace

TEST_F(BackupsList, DeleteAllAsksFirstWithTheCountAndSizeAndCancelIsTheDefault) {
    Backup("2021-2-27_09-05-07", {{"GTASAsf1.b", std::string(1500, 'a')}});
    Backup("2021-2-27_09-05-08", {{"GTASAsf2.b", std::string(1572, 'b')}});
    ReloadList();
    const wxString question = "Delete all 2 backups (3.0 KB)?\nThey go to the trash, from where "
                              "they can be put back.";
    for (const int answer : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(answer == wxID_OK ? "Delete All" : "Cancel");
        // The question's default is Cancel.
        class ExpectDeleteAll : public ExpectMessageBox {
        public:
            using ExpectMessageBox::ExpectMessageBox;

        protected:
            int OnInvoked(wxMessageDialog* dialog) const override {
                EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxCANCEL_DEFAULT);
                EXPECT_EQ("Delete All", dialog->GetOKLabel());
                return ExpectMessageBox::OnInvoked(dialog);
            }
        };
        {
            wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON5),
                          ExpectDeleteAll("Delete All", question, answer));
        }
        WaitForBackups();
        EXPECT_EQ(answer == wxID_OK ? 0 : 2, List().Rows());
    }
    // In the trash, whole, where the file manager can put them back from.
    EXPECT_EQ(std::string(1500, 'a'),
              ReadFile(testing_files::TrashedItemFrom(Backups() + "/2021-2-27_09-05-07") +
                       "/GTASAsf1.b"));
    EXPECT_EQ(std::string(1572, 'b'),
              ReadFile(testing_files::TrashedItemFrom(Backups() + "/2021-2-27_09-05-08") +
                       "/GTASAsf2.b"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BackupsList, WhereTheDiskHasNoTrashABackupGoesForGoodOnlyAfterAYes) {
    // The user-files folder on a file system with no trash (a tmpfs, as a stick with none).
    ASSERT_ROOT_STEP(::mount("tmpfs", UserFolder().fn_str(), "tmpfs", 0, "size=4m") == 0,
                     "mounting a tmpfs");
    struct Unmount {
        wxString path;
        ~Unmount() { ::umount2(path.fn_str(), MNT_DETACH); }
    } unmount{UserFolder()};
    testing_files::MakeDirs(Backups());
    Backup("2021-2-27_09-05-07", {{"GTASAsf3.b", std::string(2048, 'x')}});
    ReloadList();
    Choose("2021-2-27_09-05-07");
    const wxString question = "1 backup (2.0 KB) cannot be moved to the trash: its disk has "
                              "none. Delete it for good?";
    for (const int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer == wxID_YES ? "Yes" : "No");
        {
            wxTEST_DIALOG(
                {
                    Click(BrimvaleFrame::ID_BUTTON4);
                    WaitForBackups();
                    // Asked from the event loop once the removal is over.
                    EXPECT_TRUE(Settle(List().Control())) << "the list's posted steps did not run";
                },
                ExpectMessageBox("Delete for good", question, answer));
        }
        WaitForBackups();
        EXPECT_EQ(answer == wxID_NO, Exists(Backups() + "/2021-2-27_09-05-07"));
        EXPECT_EQ(answer == wxID_NO ? 1 : 0, List().Rows());
        // The window's line tells what went, and nothing where nothing went.
        // (Its name is what the list reads in the copy's name field.)
        EXPECT_EQ(answer == wxID_NO
                      ? std::string()
                      : "Deleted the backup of slot 3 (\"" + std::string(21, 'x') + "\") for good.",
                  Find<wxStaticText>(BrimvaleFrame::ID_STATUSLINE)->GetLabel().utf8_string());
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BackupsList, NewestFirstAndAClickOnAHeaderSortsByItThenReverses) {
    // Made in no order, with stamps that do not sort as text (no leading zeros).
    const char* made[][3] = {{"2024-1-2_10-00-00", "Bravo", "2"},
                             {"2025-2-5_09-00-00", "alpha", "7"},
                             {"2024-10-29_08-00-00", "Charlie", "1"},
                             {"2024-1-2_09-59-59", "Delta", "5"},
                             {"2024-2-1_00-00-00", "echo", "3"}};
    for (const auto& backup : made)
        Backup(backup[0], {{wxString("GTASAsf") + backup[2] + ".b",
                            testing_files::CompleteSave(backup[1], 1)}});
    ReloadList();
    auto column = [this](int modelColumn) {
        std::vector<std::string> texts;
        for (int row = 0; row < List().Rows(); ++row)
            texts.push_back(std::string(List().Text(row, modelColumn).utf8_str()));
        return texts;
    };
    const std::vector<std::string> newestFirst = {"2025-2-5_09-00-00", "2024-10-29_08-00-00",
                                                  "2024-2-1_00-00-00", "2024-1-2_10-00-00",
                                                  "2024-1-2_09-59-59"};
    const int slot = static_cast<int>(ModelColumnOf(BackupColumn::Slot));
    const int name = static_cast<int>(ModelColumnOf(BackupColumn::Name));
    const int stamp = static_cast<int>(ModelColumnOf(BackupColumn::Stamp));
    EXPECT_EQ(newestFirst, column(stamp));
    // The first row is the one the buttons act on at first.
    EXPECT_EQ("2025-2-5_09-00-00", List().Stamp(List().ChosenRow()));
    Choose("2024-2-1_00-00-00");

    struct Click {
        int column; // the model's
        int shown;  // the column whose texts are compared
        std::vector<std::string> order;
    };
    const Click clicks[] = {
        {name, name, {"alpha", "Bravo", "Charlie", "Delta", "echo"}},
        {name, name, {"echo", "Delta", "Charlie", "Bravo", "alpha"}},
        {slot, slot, {"1", "2", "3", "5", "7"}},
        {slot, slot, {"7", "5", "3", "2", "1"}},
        {stamp, stamp, newestFirst},
        {stamp, stamp, std::vector<std::string>(newestFirst.rbegin(), newestFirst.rend())},
        {name, name, {"alpha", "Bravo", "Charlie", "Delta", "echo"}},
    };
    for (const Click& click : clicks) {
        ClickHeader(List().Control(), static_cast<unsigned>(click.column));
        EXPECT_EQ(click.order, column(click.shown)) << click.column;
        // The chosen backup stays chosen, wherever its row went.
        ASSERT_GE(List().ChosenRow(), 0);
        EXPECT_EQ("2024-2-1_00-00-00", List().Stamp(List().ChosenRow()));
    }

    // The order is kept in the settings: the next start shows it again.
    frame->Close();
    ASSERT_TRUE(PumpUntil([this] { return !exitStatuses.empty(); }));
    const std::string settings = ReadFile(SettingsFile());
    EXPECT_NE(std::string::npos, settings.find("BackupsOrderColumn=Name")) << settings;
    EXPECT_NE(std::string::npos, settings.find("BackupsOrderAscending=1")) << settings;
    delete frame;
    frame = nullptr;
    MakeFrame();
    RunStartConfig();
    EXPECT_EQ((std::vector<std::string>{"alpha", "Bravo", "Charlie", "Delta", "echo"}),
              column(name));
}

TEST_F(BackupsList, BackupFolderRemovedFromOutsideLeavesTheList) {
    Backup("2021-1-1_00-00-00", {{"GTASAsf1.b", testing_files::CompleteSave("kept", 1)}});
    Backup("2021-1-2_00-00-00", {{"GTASAsf2.b", testing_files::CompleteSave("removed", 2)}});
    ReloadList();
    ASSERT_EQ(2, List().Rows());
    // Removed in a file manager: the list follows without a reload.
    ASSERT_TRUE(platform::RemoveFolderTree(Backups() + "/2021-1-2_00-00-00"));
    EXPECT_TRUE(PumpUntil([this] { return List().Rows() == 1; }));
    EXPECT_EQ(std::set<wxString>{"2021-1-1_00-00-00"}, Stamps());
    // And one put there by hand comes in.
    Backup("2021-1-3_00-00-00", {{"GTASAsf3.b", Save("by hand")}});
    EXPECT_TRUE(PumpUntil([this] { return List().Rows() == 2; }));
    EXPECT_EQ((std::set<wxString>{"2021-1-1_00-00-00", "2021-1-3_00-00-00"}), Stamps());
    EXPECT_TRUE(List().Marked(RowOf("2021-1-3_00-00-00")));
    EXPECT_TRUE(Errors().empty());
}

// Long work on the backups, slowed down step by step, so that the window is closed in the middle
// of it whatever the machine's speed.
class SlowBackups : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        WriteSettings("FirstRun=0\nGTAUserFolder=" + std::string(UserFolder().utf8_str()) + "\n");
        for (int i = 0; i < 60; ++i) {
            const wxString folder = Backups() + wxString::Format("/2021-1-1_00-00-%02d", i);
            testing_files::MakeDirs(folder);
            testing_files::WriteFile(folder + "/GTASAsf1.b",
                                     testing_files::CompleteSave("many", static_cast<unsigned>(i)));
        }
    }
    BrimvaleFrame::Options Slowed() {
        BrimvaleFrame::Options options;
        options.backupsPace = [this] {
            ++steps;
            if (slow)
                wxMilliSleep(25);
        };
        return options;
    }
    wxString Backups() const { return UserFolder() + "/Backups"; }
    std::atomic<int> steps{0};
    std::atomic<bool> slow{true};
};

TEST_F(SlowBackups, LongWorkShowsItsProgressOverTheListAndKeepsTheOtherButtonsOff) {
    MakeFrame(Slowed());
    frame->RunStartup();
    wxWindow* progress = frame->FindWindow(BrimvaleFrame::ID_BACKUPSPROGRESS);
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return steps > 5 && progress->IsShown(); }));
    EXPECT_TRUE(frame->IsBackupsListLoading());
    const wxString text = dynamic_cast<wxStaticText*>(progress->GetChildren()[0])->GetLabel();
    EXPECT_TRUE(text.StartsWith("Reading backups: ")) << text;
    for (const long id : {BrimvaleFrame::ID_BUTTON3, BrimvaleFrame::ID_BUTTON4,
                          BrimvaleFrame::ID_BUTTON5, BrimvaleFrame::ID_BITMAPBUTTON3})
        EXPECT_FALSE(frame->FindWindow(id)->IsEnabled()) << id;
    slow = false;
    WaitForBackups();
    EXPECT_FALSE(progress->IsShown());
    EXPECT_EQ(60, List().Rows());
    for (const long id : {BrimvaleFrame::ID_BUTTON3, BrimvaleFrame::ID_BUTTON4,
                          BrimvaleFrame::ID_BUTTON5, BrimvaleFrame::ID_BITMAPBUTTON3})
        EXPECT_TRUE(frame->FindWindow(id)->IsEnabled()) << id;
}

TEST_F(SlowBackups, ClosingInTheMiddleOfLongWorkEndsAtOnceWithNothingHalfDone) {
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "while Delete All runs" : "while the first list is read");
        steps = 0;
        slow = !deleting;
        // At the program's end, nothing may still run on the backups.
        bool workingAtExit = true;
        BrimvaleFrame::Options options = Slowed();
        options.exitProcess = [&](int) { workingAtExit = frame->IsBackupsListLoading(); };
        MakeFrame(options);
        frame->RunStartup();
        if (deleting) {
            WaitForBackups();
            ASSERT_EQ(60, List().Rows());
            slow = true;
            steps = 0;
            wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON5),
                          wxExpectModal<wxMessageDialog>(wxID_OK));
        }
        ASSERT_TRUE(PumpUntil([&] { return steps > 5; }));
        ASSERT_TRUE(frame->IsBackupsListLoading());
        int stepsAtExit = -1;
        exitStatuses.clear();
        frame->Close();
        ASSERT_TRUE(PumpUntil([this] { return !exitStatuses.empty(); }));
        stepsAtExit = steps;
        EXPECT_EQ(std::vector<int>{0}, exitStatuses);
        // The work had stopped (and its thread was joined) before the program's end.
        EXPECT_FALSE(workingAtExit);
        EXPECT_LT(stepsAtExit, 40);
        EXPECT_EQ(stepsAtExit, steps.load());
        const std::set<std::string> left = testing_files::Entries(Backups());
        if (deleting) {
            EXPECT_LT(left.size(), 60u);
            for (const std::string& stamp : left)
                EXPECT_EQ(std::set<std::string>{"GTASAsf1.b"},
                          testing_files::Entries(Backups() + "/" + stamp));
        } else {
            EXPECT_EQ(60u, left.size());
        }
        delete frame;
        frame = nullptr;
        EXPECT_EQ(stepsAtExit, steps.load());
    }
}

TEST_F(BackupsList, ABackupWhoseNameChangedTakesItsNewPlaceInTheOrder) {
    for (const char* name : {"Alpha", "Bravo", "Charlie"})
        Backup(std::string("2021-1-1_00-00-0") + std::to_string(name[0] - 'A'),
               {{"GTASAsf1.b", testing_files::CompleteSave(name, 1)}});
    ReloadList();
    ClickHeader(List().Control(), ModelColumnOf(BackupColumn::Name)); // A to Z
    Choose("2021-1-1_00-00-01");                                      // Bravo
    // Its copy replaced by another save from outside: read again, it moves to the end.
    WriteFile(Backups() + "/2021-1-1_00-00-01/GTASAsf1.b", testing_files::CompleteSave("Zulu", 2));
    ReloadList();
    std::vector<std::string> names;
    for (int row = 0; row < List().Rows(); ++row)
        names.push_back(std::string(List().Name(row).utf8_str()));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Charlie", "Zulu"}), names);
    ASSERT_GE(List().ChosenRow(), 0);
    EXPECT_EQ("2021-1-1_00-00-01", List().Stamp(List().ChosenRow()));
}

TEST_F(BackupsList, TwoNamesChangedAtOnceStillShowInOrder) {
    const char* names[] = {"Bravo", "Charlie", "Delta"};
    for (int i = 0; i < 3; ++i)
        Backup(std::string("2021-1-1_00-00-0") + std::to_string(i),
               {{"GTASAsf1.b", testing_files::CompleteSave(names[i], 1)}});
    ReloadList();
    ClickHeader(List().Control(), ModelColumnOf(BackupColumn::Name)); // A to Z
    // Two copies replaced from outside by saves of other names (no whole saves: nothing is
    // checked after), then read again.
    WriteFile(Backups() + "/2021-1-1_00-00-00/GTASAsf1.b", Save("Echo"));
    WriteFile(Backups() + "/2021-1-1_00-00-01/GTASAsf1.b", Save("Foxtrot"));
    ReloadList();
    std::vector<std::string> shown;
    for (int row = 0; row < List().Rows(); ++row)
        shown.push_back(std::string(List().Name(row).utf8_str()));
    EXPECT_EQ((std::vector<std::string>{"Delta", "Echo", "Foxtrot"}), shown);
}

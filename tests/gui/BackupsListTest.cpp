// The backups grid and the Restore, Delete and Delete All buttons on real folders.
#include "tests/GuiFixture.h"

#include "core/platform/Folders.h"
#include "core/saves/BackupOps.h"

#include <wx/dataview.h>
#include <wx/dir.h>

#include <functional>
#include <set>
#include <unistd.h>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::WriteFile;

class BackupsList : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        testing_files::MakeDirs(Backups());
        MakeFrame();
        PickUserFolder(UserFolder());
    }
    wxString Backups() const { return UserFolder() + "/Backups"; }
    // A backup folder holding `files` (name -> content).
    void Backup(const wxString& stamp, const std::vector<std::pair<wxString, std::string>>& files) {
        testing_files::MakeDirs(Backups() + "/" + stamp);
        for (const auto& file : files)
            WriteFile(Backups() + "/" + stamp + "/" + file.first, file.second);
    }
    static std::string Save(const std::string& name) { return std::string(9, '.') + name + '\0'; }
    int RowOf(const wxString& stamp) const {
        for (int row = 0; row < List().Rows(); ++row) {
            if (List().Stamp(row) == stamp)
                return row;
        }
        return -1;
    }
    void Choose(const wxString& stamp) {
        const int row = RowOf(stamp);
        ASSERT_GE(row, 0) << stamp;
        List().Choose(row);
    }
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
    };
    ASSERT_EQ(7, List().Rows());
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
    EXPECT_EQ(7, List().Rows());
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
        Backup("removed meanwhile", {{"GTASAsf2.b", Save("two")}});
        ReloadList();
        Choose("removed meanwhile");
        ASSERT_TRUE(platform::RemoveFolderTree(Backups() + "/removed meanwhile"));
        Errors().clear();
        Click(button);
        EXPECT_EQ(std::vector<wxString>{"This backup is gone: the list has been reloaded."},
                  Errors());
        EXPECT_EQ(std::set<wxString>{"kept"}, Stamps());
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
    // Deleted: nothing is chosen, and the buttons say so instead of acting on another row.
    Click(BrimvaleFrame::ID_BUTTON4);
    EXPECT_EQ((std::set<wxString>{"a", "b", "d", "0"}), Stamps());
    EXPECT_FALSE(List().AnyChosen());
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
        Backup("2021-2-27_09-05-07", {{"GTASAsf3.b", Save("restored")}});
        ReloadList();
        Errors().clear();
        Click(BrimvaleFrame::ID_BUTTON3); // no row chosen: the first
        EXPECT_EQ(Save("restored"), ReadFile(User("GTASAsf3.b")));
        if (c.hasSave)
            EXPECT_EQ("current", ReadFile(User("GTASAsf3.bak")));
        else
            EXPECT_FALSE(Exists(User("GTASAsf3.bak")));
        EXPECT_TRUE(Exists(Backups() + "/2021-2-27_09-05-07/GTASAsf3.b"));
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(BackupsList, RestoreOfABackupThatIsNoWholeSaveOverAWholeOneAsksFirst) {
    const std::string whole = testing_files::CompleteSave("whole", 3);
    const std::string partial = whole.substr(0, 23); // a save caught half-written
    struct Case {
        const char* what;
        std::string current;
        std::string backup;
        int answer; // 0: no question is asked
        bool restored;
    };
    const Case cases[] = {
        {"a partial backup, answered No", whole, partial, wxID_NO, false},
        {"a partial backup, answered Yes", whole, partial, wxID_YES, true},
        {"a partial backup over a partial save", "current", partial, 0, true},
        {"a whole backup", whole, testing_files::CompleteSave("older", 3), 0, true},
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
                          ExpectMessageBox("Restore backup",
                                           "This backup is not a whole save of the game: "
                                           "restore it anyway?",
                                           c.answer));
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
}

TEST_F(BackupsList, RestoreOfABackupWithoutItsCopyLosesNothing) {
    WriteFile(User("GTASAsf1.b"), "current");
    WriteFile(User("GTASAsf1.bak"), "older");
    Backup("empty", {});
    ReloadList(); // the row keeps the grid's own label, "1"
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
    wxString entry;
    std::set<wxString> entries;
    for (bool ok = dir.GetFirst(&entry); ok; ok = dir.GetNext(&entry))
        entries.insert(entry);
    EXPECT_EQ((std::set<wxString>{"Backups", "GTASAsf1.b", "GTASAsf1.bak"}), entries);
}

TEST_F(BackupsList, RestoreThatFailsSaysWhyAndChangesNothing) {
    WriteFile(User("GTASAsf2.b"), "current");
    Backup("2021-2-27_09-05-07", {{"GTASAsf2.b", Save("Idlewood")}});
    Backup("2021-2-27_09-05-08", {{"GTASAsf2.b", Save("Ganton")}});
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
    // One row is chosen at a time: the last one chosen goes.
    Choose("first");
    Choose("second");
    Click(BrimvaleFrame::ID_BUTTON4);
    EXPECT_FALSE(Exists(Backups() + "/second"));
    EXPECT_EQ((std::set<wxString>{"first", "third"}), Stamps());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BackupsList, DeleteThatFailsIsReportedWithTheRowsValuesAndWhy) {
    Backup("2021-2-27_09-05-07", {{"GTASAsf7.b", Save("Los Santos")}});
    Backup("2021-2-28_10-00-00", {{"GTASAsf1.b", Save("Doherty")}});
    ReloadList();
    const wxString copy = Backups() + "/2021-2-27_09-05-07/GTASAsf7.b";
    ASSERT_TRUE(testing_files::SetImmutable(copy));
    struct Unlock {
        wxString path;
        ~Unlock() { testing_files::SetImmutable(path, false); }
    } unlock{copy};
    // The system's own words for a file that may not be changed.
    const wxString why = wxSysErrorMsgStr(EPERM);
    Choose("2021-2-27_09-05-07");
    Click(BrimvaleFrame::ID_BUTTON4);
    EXPECT_EQ(std::vector<wxString>{"Can't delete this save!\nName: Los Santos\nSlot: 7\nDate: "
                                    "2021-2-27_09-05-07\n" +
                                    why},
              Errors());
    EXPECT_TRUE(Exists(copy));
    EXPECT_EQ(2, List().Rows());

    // Delete All takes what it can and says why the rest stays.
    Errors().clear();
    Click(BrimvaleFrame::ID_BUTTON5);
    WaitForBackups();
    EXPECT_EQ(std::vector<wxString>{"Some backups could not be deleted!\n" + why}, Errors());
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

    Click(BrimvaleFrame::ID_BUTTON5);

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

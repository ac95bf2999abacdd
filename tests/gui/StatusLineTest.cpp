// The window's line of what was done: a restore, Delete, Delete All, the cap, a new backup above
// the rows in sight; each read out to screen readers as it comes.
#include "tests/GuiFixture.h"

#include "core/platform/Folders.h"
#include "gui/BackupCommands.h"

#include <wx/dataview.h>
#include <wx/stattext.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#include <unistd.h>

using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::SaveLayout;
using testing_files::WriteFile;

namespace {

// A whole save of the game's own size named `name`, of in-game day 14 at 21:37.
std::string SaveNamed(const std::string& name, float made = 64.7f) {
    SaveLayout layout;
    layout.name = name;
    layout.made = made;
    return layout.Bytes();
}

#ifdef __WXGTK__
// Counts the times the line comes into sight for assistive technology, which is when a screen
// reader reads a notification.
class Announcements {
public:
    explicit Announcements(wxWindow* line)
        : accessible_(gtk_widget_get_accessible(static_cast<GtkWidget*>(line->GetHandle()))) {
        handler_ = g_signal_connect(accessible_, "state-change::showing",
                                    G_CALLBACK(&Announcements::OnShowing), this);
    }
    ~Announcements() { g_signal_handler_disconnect(accessible_, handler_); }
    int Count() const { return count_; }
    AtkRole Role() const { return atk_object_get_role(accessible_); }
    wxString Name() const { return wxString::FromUTF8(atk_object_get_name(accessible_)); }

private:
    static void OnShowing(AtkObject*, gchar*, gboolean shown, gpointer self) {
        if (shown)
            ++static_cast<Announcements*>(self)->count_;
    }
    AtkObject* accessible_;
    gulong handler_ = 0;
    int count_ = 0;
};
#endif

} // namespace

class WindowTells : public BackupsFrameTest {
protected:
    wxString User(const wxString& name) const { return UserFolder() + "/" + name; }
    void Backup(const wxString& stamp, int slot, const std::string& bytes) {
        BackupsFrameTest::Backup(stamp, {{wxString::Format("GTASAsf%d.b", slot), bytes}});
    }
    wxStaticText* Line() const { return Find<wxStaticText>(BrimvaleFrame::ID_STATUSLINE); }
    wxString Told() const { return Line()->GetLabel(); }
    void Menu(BackupCommand command) {
        wxCommandEvent chosen(wxEVT_MENU, CommandRow(command).id);
        chosen.SetEventObject(List().Control());
        List().Control()->GetEventHandler()->ProcessEvent(chosen);
    }
};

TEST_F(WindowTells, WhatARestoreDidAndReadsItOut) {
    struct Case {
        const char* what;
        bool saveInSlot;
        bool copyGone;
        const char* told;
        size_t errors;
    };
    const Case cases[] = {
        {"a save replaced", true, false,
         "Slot 2 now holds \"Ryder\" (in-game June 14, 21:37); the save it replaced is in a "
         "backup of its own.",
         0},
        {"an empty slot", false, false, "Slot 2 now holds \"Ryder\" (in-game June 14, 21:37).", 0},
        {"the backup's copy gone", true, true,
         "Slot 2 was not restored: it holds what it held before.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(User("GTASAsf2.b").fn_str());
        if (c.saveInSlot)
            WriteFile(User("GTASAsf2.b"), SaveNamed("Sweet", 10.0f));
        Backup("2021-2-27_09-05-07", 2, SaveNamed("Ryder"));
        ReloadList();
        List().ChooseBackup("2021-2-27_09-05-07");
        if (c.copyGone)
            ::unlink((Backups() + "/2021-2-27_09-05-07/GTASAsf2.b").fn_str());
        Errors().clear();
#ifdef __WXGTK__
        Announcements read(Line());
#endif
        Click(BrimvaleFrame::ID_BUTTON3);
        EXPECT_EQ(c.told, Told());
        EXPECT_EQ(c.errors, Errors().size()) << "a failure is still told in its own box";
        // Not in a box: in the window, and read out wherever the focus is.
        EXPECT_EQ(c.told, Line()->GetToolTipText());
#ifdef __WXGTK__
        EXPECT_EQ(ATK_ROLE_NOTIFICATION, read.Role());
        EXPECT_EQ(c.told, read.Name());
        EXPECT_EQ(1, read.Count()) << "the line is read out once";
#endif
        WaitForBackups();
        ASSERT_TRUE(platform::RemoveFolderTree(Backups()));
        testing_files::MakeDirs(Backups());
    }
}

TEST_F(WindowTells, WhatDeleteDeleteAllAndTheCapRemoved) {
    Backup("2021-2-27_09-05-07", 1, SaveNamed("Ryder"));
    Backup("2021-2-27_09-05-08", 1, SaveNamed("Sweet"));
    Backup("2021-2-27_09-05-09", 1, SaveNamed("Big Smoke"));
    Backup("2021-2-27_09-05-10", 2, SaveNamed("Cesar"));
    Backup("2021-2-27_09-05-11", 2, SaveNamed("Kendl"));
    ReloadList();

    List().ChooseBackup("2021-2-27_09-05-07");
    Click(BrimvaleFrame::ID_BUTTON4);
    WaitForBackups();
    EXPECT_FALSE(Exists(Backups() + "/2021-2-27_09-05-07"));
    EXPECT_EQ("Moved the backup of slot 1 (\"Ryder\", in-game June 14, 21:37) to the trash.",
              Told());

    // The cap: of slot 1 the newest stays, of slot 2 too.
    {
        wxTEST_DIALOG(Menu(BackupCommand::KeepNewest), ExpectTextEntry("1", wxID_OK, ""),
                      wxExpectModal<wxMessageDialog>(wxID_YES));
    }
    WaitForBackups();
    EXPECT_EQ(2, List().Rows());
    EXPECT_EQ("Removed 2 old backups: only the newest backup of each slot is kept.", Told());

    { wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON5), wxExpectModal<wxMessageDialog>(wxID_OK)); }
    WaitForBackups();
    EXPECT_EQ(0, List().Rows());
    EXPECT_EQ("Moved 2 backups to the trash.", Told());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WindowTells, ANewBackupAboveTheRowsInSight) {
    // More backups than the list shows at once, newest first.
    for (int i = 0; i < 12; ++i)
        Backup(wxString::Format("2021-2-27_09-05-%02d", 10 + i), 1 + i % 8,
               SaveNamed(std::string("Save ") + std::to_string(i)));
    ReloadList();
    wxDataViewCtrl* list = List().Control();
    auto topRow = [list] {
        const wxDataViewItem top = list->GetTopItem();
        return top.IsOk()
                   ? static_cast<int>(
                         static_cast<wxDataViewVirtualListModel*>(list->GetModel())->GetRow(top))
                   : -1;
    };
    // In sight from the top: a new one shows itself at the top, nothing is told.
    ASSERT_TRUE(PumpUntil([&] { return topRow() == 0; }));
    Backup("2021-2-27_09-06-00", 3, SaveNamed("Catalina"));
    ASSERT_TRUE(PumpUntil([&] { return List().Rows() == 13; }));
    EXPECT_EQ("", Told());

    // Scrolled down to the oldest: the newest comes above what is in sight.
    List().Choose(12);
    list->EnsureVisible(list->GetSelection());
    ASSERT_TRUE(PumpUntil([&] { return topRow() > 0; }));
    Backup("2021-2-27_09-07-00", 4, SaveNamed("Zero"));
    ASSERT_TRUE(PumpUntil([&] { return List().Rows() == 14; }));
    EXPECT_EQ("New backup of slot 4 (\"Zero\", in-game June 14, 21:37), above the rows shown.",
              Told());
    EXPECT_TRUE(Errors().empty());
}

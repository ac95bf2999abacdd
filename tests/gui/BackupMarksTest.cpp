// What the player keeps and says of backups in the window: a row's menu (pin, note, open
// folder, restore, delete), the questions before a pinned backup goes, the offer of a cap on
// backups, a restore that first backs up a save no backup holds, and one notification a tick
// for backups that failed.
#include "tests/GuiFixture.h"

#include "core/saves/SaveSlots.h"
#include "gui/Accessibility.h"
#include "gui/BackupCommands.h"
#include "gui/BackupsPanel.h"
#include "gui/ListEvents.h"

#include <wx/dataview.h>
#include <wx/menu.h>

#include <fcntl.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#include <unistd.h>

using testing_files::CompleteSave;
using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::SaveLayout;
using testing_files::WriteFile;

class BackupMarks : public BackupsFrameTest {
protected:
    void Backup(const wxString& stamp, int slot, const std::string& bytes) {
        BackupsFrameTest::Backup(stamp, {{wxString::Format("GTASAsf%d.b", slot), bytes}});
    }
    int RowOf(const wxString& stamp) const { return List().RowOf(stamp); }
    void Choose(const wxString& stamp) { List().ChooseBackup(stamp); }
    // An item of a row's menu, chosen as a click on it sends it.
    void Menu(BackupCommand command) {
        wxCommandEvent chosen(wxEVT_MENU, CommandRow(command).id);
        chosen.SetEventObject(List().Control());
        List().Control()->GetEventHandler()->ProcessEvent(chosen);
    }
    wxString Description() const { return accessibility::DescriptionOf(List().Control()); }
    // The tooltip shown with the pointer over `row`'s name, as the pointer's motion over the
    // rows tells it.
    wxString TooltipOver(int row) {
        wxDataViewCtrl* list = List().Control();
        const wxDataViewItem item =
            static_cast<wxDataViewVirtualListModel*>(list->GetModel())->GetItem(row);
        // The rows have their places once the list has drawn them: until then the pointer is
        // over no row at all.
        wxPoint at;
        EXPECT_TRUE(PumpUntil([&] {
            const wxRect place =
                list->GetItemRect(item, list->GetColumn(ModelColumnOf(BackupColumn::Name)));
            at = place.GetPosition() + wxPoint(4, place.GetHeight() / 2);
#ifdef __WXGTK__
            // The rows get their motion in their own area, below the header.
            gtk_tree_view_convert_widget_to_bin_window_coords(GTK_TREE_VIEW(list->GtkGetTreeView()),
                                                              at.x, at.y, &at.x, &at.y);
#endif
            return listevents::RowAt(list, at) >= 0;
        }));
        wxMouseEvent moved(wxEVT_MOTION);
        moved.SetPosition(at);
        moved.SetEventObject(list->GetMainWindow());
        list->GetMainWindow()->GetEventHandler()->ProcessEvent(moved);
        return list->GetMainWindow()->GetToolTipText();
    }
};

TEST_F(BackupMarks, TheRowMenuPinsNotesAndOpensTheChosenBackup) {
    Backup("2021-2-27_09-05-07", 1, SaveLayout().Bytes());
    Backup("2021-2-27_09-05-08", 2, CompleteSave("other"));
    ReloadList();
    Choose("2021-2-27_09-05-07");
    EXPECT_FALSE(List().Marked(RowOf("2021-2-27_09-05-07")));
    // The save's own details are read to the player with the chosen row.
    EXPECT_TRUE(
        Description().Contains(wxString::FromUTF8("June 14, 21:37 \xC2\xB7 34.6 % complete")))
        << Description();

    Menu(BackupCommand::Pin);
    EXPECT_TRUE(List().Marked(RowOf("2021-2-27_09-05-07"))) << "a pinned backup shows its pin";
    EXPECT_TRUE(Description().Contains("Pinned")) << Description();
    { wxTEST_DIALOG(Menu(BackupCommand::Note), ExpectTextEntry("before the last mission")); }
    EXPECT_TRUE(Description().Contains("Note: before the last mission")) << Description();
    const wxString tip = TooltipOver(RowOf("2021-2-27_09-05-07"));
    EXPECT_EQ(wxString::FromUTF8("Grove Street\nJune 14, 21:37 \xC2\xB7 34.6 % complete\nPinned\n"
                                 "Note: before the last mission"),
              tip);
    EXPECT_EQ("other", TooltipOver(RowOf("2021-2-27_09-05-08")));
    // The note box opens with the note there is.
    {
        wxTEST_DIALOG(Menu(BackupCommand::Note),
                      ExpectTextEntry("", wxID_CANCEL, "before the last mission"));
    }
    Menu(BackupCommand::OpenFolder);
    ASSERT_EQ(1u, openedFolders.size());
    EXPECT_EQ(Backups() + "/2021-2-27_09-05-07", openedFolders[0]);

    // Pinned, it goes only with the player's word.
    {
        wxTEST_DIALOG(Menu(BackupCommand::Delete),
                      ExpectMessageBox("Delete backup",
                                       "This backup is pinned. Delete it all the same?", wxID_NO));
    }
    EXPECT_TRUE(Exists(Backups() + "/2021-2-27_09-05-07"));
    // Unpinned, it goes as any backup.
    Menu(BackupCommand::Pin);
    EXPECT_FALSE(List().Marked(RowOf("2021-2-27_09-05-07")));
    Menu(BackupCommand::Delete);
    WaitForBackups();
    EXPECT_FALSE(Exists(Backups() + "/2021-2-27_09-05-07"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BackupMarks, ABackupThatKeepsTheSlotsCleoFileSaysSo) {
    Backup("2021-2-27_09-05-07", 1, SaveLayout().Bytes());
    WriteFile(Backups() + "/2021-2-27_09-05-07/cs0.sav", "scripts");
    Backup("2021-2-27_09-05-08", 2, CompleteSave("other"));
    // A CLEO file of another slot is none of this backup's.
    WriteFile(Backups() + "/2021-2-27_09-05-08/cs0.sav", "scripts");
    ReloadList();
    EXPECT_EQ(wxString::FromUTF8("Grove Street\nJune 14, 21:37 \xC2\xB7 34.6 % complete\n"
                                 "with CLEO state"),
              TooltipOver(RowOf("2021-2-27_09-05-07")));
    EXPECT_EQ("other", TooltipOver(RowOf("2021-2-27_09-05-08")));
    Choose("2021-2-27_09-05-07");
    EXPECT_TRUE(Description().Contains("with CLEO state")) << Description();
    Choose("2021-2-27_09-05-08");
    EXPECT_FALSE(Description().Contains("with CLEO state")) << Description();
}

TEST_F(BackupMarks, DeleteAllAsksWhetherThePinnedBackupsGoToo) {
    struct Case {
        const char* what;
        int answer;
        bool pinnedLeft, otherLeft;
    };
    const Case cases[] = {
        {"Cancel", wxID_CANCEL, true, true},
        {"Keep Pinned", wxID_NO, true, false},
        {"Delete All", wxID_YES, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Backup("2021-2-27_09-05-07", 1, CompleteSave("pinned"));
        Backup("2021-2-27_09-05-08", 2, CompleteSave("other"));
        ReloadList();
        Choose("2021-2-27_09-05-07");
        if (!List().Marked(RowOf("2021-2-27_09-05-07")))
            Menu(BackupCommand::Pin);
        {
            wxTEST_DIALOG(Click(BrimvaleFrame::ID_BUTTON5),
                          wxExpectModal<wxMessageDialog>(c.answer));
        }
        WaitForBackups();
        EXPECT_EQ(c.pinnedLeft, Exists(Backups() + "/2021-2-27_09-05-07"));
        EXPECT_EQ(c.otherLeft, Exists(Backups() + "/2021-2-27_09-05-08"));
        EXPECT_EQ(c.pinnedLeft ? 1 : 0, RowOf("2021-2-27_09-05-07") >= 0 ? 1 : 0);
    }
}

TEST_F(BackupMarks, TwoRestoresInARowNeverLoseASaveNoBackupHeld) {
    // A save made while nothing watched, then two restores into its slot: before, the second
    // restore took the first one's .bak, the only copy of it.
    const std::string unsaved = CompleteSave("played without Brimvale", 7);
    WriteFile(UserFolder() + "/GTASAsf3.b", unsaved);
    Backup("2021-2-27_09-05-07", 3, CompleteSave("first", 1));
    Backup("2021-2-27_09-05-08", 3, CompleteSave("second", 2));
    ReloadList();
    for (const char* stamp : {"2021-2-27_09-05-07", "2021-2-27_09-05-08"}) {
        Choose(stamp);
        Click(BrimvaleFrame::ID_BUTTON3);
    }
    EXPECT_EQ(CompleteSave("second", 2), ReadFile(UserFolder() + "/GTASAsf3.b"));
    // The unsaved save is a listed backup now, and only once.
    int holding = 0;
    for (int row = 0; row < List().Rows(); ++row) {
        const wxString copy = Backups() + "/" + List().Stamp(row) + "/GTASAsf3.b";
        holding += Exists(copy) && ReadFile(copy) == unsaved ? 1 : 0;
    }
    EXPECT_EQ(1, holding);
    EXPECT_EQ(3, List().Rows());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BackupMarks, PastAGigabyteTheCapIsOfferedOnceAndTakenOnlyWithAYes) {
    // One backup of a copy past 1 GB (a file with a hole, so no disk is spent).
    testing_files::MakeDirs(Backups() + "/2021-2-27_09-05-07");
    const wxString big = Backups() + "/2021-2-27_09-05-07/GTASAsf1.b";
    const int fd = ::open(big.fn_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::ftruncate(fd, (1LL << 30) + 1));
    ::close(fd);
    Backup("2021-2-27_09-05-08", 1, CompleteSave("small"));
    {
        wxTEST_DIALOG(
            {
                ReloadList();
                // The offer is asked from the event loop once the list is read.
                EXPECT_TRUE(Settle(List().Control())) << "the list's posted steps did not run";
            },
            wxExpectModal<wxMessageDialog>(wxID_NO));
    }
    // The No is kept at once, not only when the window closes (a Brimvale killed before it
    // closes asks no more).
    EXPECT_TRUE(ReadFile(SettingsFile()).find("KeepNewestOffered=1") != std::string::npos)
        << ReadFile(SettingsFile());
    // Asked once: a reload asks nothing (an unexpected box would fail the test), once the
    // step that would ask it has run.
    ReloadList();
    EXPECT_TRUE(Settle(List().Control())) << "the list's posted steps did not run";
    EXPECT_TRUE(Exists(big));
}

TEST_F(BackupMarks, SettingTheCapSaysWhatItRemovesNowAndActsOnlyOnAYes) {
    // Slot 1: three whole backups, made an hour apart; slot 2: two; slot 3: one.
    const char* stamps[] = {"2021-2-27_09-05-07", "2021-2-27_10-05-07", "2021-2-27_11-05-07",
                            "2021-2-27_09-05-08", "2021-2-27_10-05-08", "2021-2-27_09-05-09"};
    const int slots[] = {1, 1, 1, 2, 2, 3};
    for (int i = 0; i < 6; ++i) {
        Backup(stamps[i], slots[i], CompleteSave(stamps[i], static_cast<unsigned>(i)));
        ASSERT_TRUE(testing_files::SetModificationTime(
            Backups() + "/" + stamps[i] + wxString::Format("/GTASAsf%d.b", slots[i]),
            1614416707LL + 3600LL * i));
    }
    ReloadList();
    const wxString question = "Keep only the newest backup of each slot?\nThis removes 3 backups "
                              "(594.0 KB) of slots 1 and 2 now, for good.\nPinned backups and the "
                              "newest whole backup of each slot are always kept.";
    {
        wxTEST_DIALOG(Menu(BackupCommand::KeepNewest), ExpectTextEntry("1", wxID_OK, ""),
                      ExpectMessageBox("Keep Only the Newest Backups", question, wxID_NO));
    }
    WaitForBackups();
    // No: nothing went, and no cap is set (the box opens empty again).
    EXPECT_EQ(6, List().Rows());
    {
        wxTEST_DIALOG(Menu(BackupCommand::KeepNewest), ExpectTextEntry("1", wxID_OK, ""),
                      ExpectMessageBox("Keep Only the Newest Backups", question, wxID_YES));
    }
    WaitForBackups();
    EXPECT_EQ(3, List().Rows());
    for (const char* kept : {"2021-2-27_11-05-07", "2021-2-27_10-05-08", "2021-2-27_09-05-09"})
        EXPECT_GE(RowOf(kept), 0) << kept;
    // Kept in the settings at once.
    EXPECT_TRUE(ReadFile(SettingsFile()).find("KeepNewestBackups=1") != std::string::npos);
    // Raised, nothing goes now: nothing to ask.
    { wxTEST_DIALOG(Menu(BackupCommand::KeepNewest), ExpectTextEntry("5", wxID_OK, "1")); }
    { wxTEST_DIALOG(Menu(BackupCommand::KeepNewest), ExpectTextEntry("", wxID_OK, "5")); }
    EXPECT_TRUE(Errors().empty());
}

#ifdef __WXGTK__
// The row's tooltip would cover its menu: it is gone while the menu is up, and comes back with
// the pointer's next move over a row.
TEST_F(BackupMarks, TheRowsTooltipGoesWhileItsMenuIsUp) {
    Backup("2021-2-27_09-05-07", 1, SaveLayout().Bytes());
    ReloadList();
    wxDataViewCtrl* list = List().Control();
    ASSERT_EQ("Grove Street\nJune 14, 21:37 \xC2\xB7 34.6 % complete",
              TooltipOver(0).utf8_string());
    wxString tipWhileUp = "the menu never opened";
    list->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        tipWhileUp = list->GetMainWindow()->GetToolTipText();
        // Closed as a press of Escape closes it.
        wxMenu* menu = event.GetMenu();
        list->CallAfter([menu] { gtk_menu_popdown(GTK_MENU(menu->m_menu)); });
    });
    // A right-click on the row: its menu opens, and stays up until it is closed.
    wxDataViewEvent clicked(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, list,
                            static_cast<wxDataViewVirtualListModel*>(list->GetModel())->GetItem(0));
    list->ProcessWindowEvent(clicked);
    EXPECT_EQ("", tipWhileUp);
    EXPECT_FALSE(TooltipOver(0).empty()) << "the tooltip comes back with the pointer";
    EXPECT_TRUE(Errors().empty());
}
#endif

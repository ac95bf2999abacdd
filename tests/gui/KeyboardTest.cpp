// The window through the keyboard alone, and through what assistive technology reads.
#include "tests/GuiFixture.h"

#include "gui/AboutDialog.h"
#include "gui/Accessibility.h"
#include "gui/MainControls.h"

#include <wx/bmpbuttn.h>
#include <wx/filepicker.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

// Sends simulated keys to the window and reads the names it gives to assistive technology. The
// fixture adds nothing to FrameTest, so each test makes the folders and files it needs itself.
// Keys go to whatever holds the focus, so the tests that type first raise the window, set the
// focus and pump events until it has settled. FocusedControl turns the focus into a control id for
// the Tab walk. Names are read through accessibility::NameOf, except in the backups list test,
// which asks ATK and is built only on GTK.
class Keyboard : public FrameTest {};

TEST_F(Keyboard, ControlsWithoutTextOfTheirOwnHaveNames) {
    testing_files::MakeDirs(InstallFolder());
    MakeFrame();
    PickInstallFolder(InstallFolder());
    struct Case {
        long id;
        const char* name;
    };
    const Case cases[] = {
        {BrimvaleFrame::ID_BITMAPBUTTON1, "Quit"},
        {BrimvaleFrame::ID_BITMAPBUTTON2, "About"},
        {BrimvaleFrame::ID_BITMAPBUTTON3, "Reload backups list"},
        {BrimvaleFrame::ID_SPINCTRL1, "Auto-backup delay (ms)"},
        {BrimvaleFrame::ID_SPINCTRL2, "Priority"},
        {BrimvaleFrame::ID_TEXTCTRL1, "GTA install folder"},
        {BrimvaleFrame::ID_TEXTCTRL2, "GTA user files folder"},
        {BrimvaleFrame::ID_GRID1, "Backups"},
        // The marks say what they show, and change with it.
        {BrimvaleFrame::ID_STATICBITMAP1, "folder found"},
        {BrimvaleFrame::ID_STATICBITMAP2, "folder not found"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, AccessibleNameOf(frame->FindWindow(c.id))) << c.name;
    EXPECT_EQ(
        "Choose the GTA install folder",
        AccessibleNameOf(Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL2)->GetPickerCtrl()));
    PickInstallFolder(Root() / "gone");
    EXPECT_EQ("folder not found",
              AccessibleNameOf(frame->FindWindow(BrimvaleFrame::ID_STATICBITMAP1)));
}

namespace {
// The control of ours that holds the focus (a picker's button or the list's inner window count
// as the picker and the list), or 0.
long FocusedControl(BrimvaleFrame* frame) {
    // Climbs from the focused window to the ancestor that sits directly on the panel. From a
    // picker's inner button, whose parent is the picker and not the panel, it goes up one step and
    // returns the picker's id.
    for (wxWindow* window = wxWindow::FindFocus(); window; window = window->GetParent()) {
        if (window->GetParent() && window->GetParent()->GetId() == BrimvaleFrame::ID_PANEL1)
            return window->GetId();
        if (window == frame)
            break;
    }
    // Reached when nothing has the focus, or when it is on the frame itself or on something
    // outside the panel.
    return 0;
}
} // namespace

TEST_F(Keyboard, TabWalksTheControlsFromTheTopAndSpacePressesRun) {
    testing_files::MakeDirs(InstallFolder());
    testing_files::MakeDirs(UserFolder() + "/Backups");
    testing_files::WriteScript(InstallFolder() + "/gta_sa.exe", "#!/bin/sh\nexec sleep 100\n");
    MakeFrame();
    PickInstallFolder(InstallFolder());
    PickUserFolder(UserFolder());
    frame->Raise();
    // The order of the window's table of ids, past what is disabled (LargeAddress: this game is
    // no known build), and round again.
    std::vector<long> order;
    for (const long id : MainTabOrder()) {
        if (frame->FindWindow(id)->IsEnabled())
            order.push_back(id);
    }
    ASSERT_GE(order.size(), 2u);
    const long first = order.front();
    const long last = order.back();
    EXPECT_EQ(BrimvaleFrame::ID_BITMAPBUTTON2, first); // from the top
    std::vector<long> expected(order.begin() + 1, order.end());
    expected.push_back(first);

    frame->FindWindow(first)->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return FocusedControl(frame) == first; }));
    wxUIActionSimulator keyboard;
    std::vector<long> walked;
    for (size_t i = 0; i < expected.size(); ++i) {
        const long before = FocusedControl(frame);
        keyboard.Char(WXK_TAB);
        EXPECT_TRUE(PumpUntil([&] { return FocusedControl(frame) != before; }))
            << "Tab did not move the focus on from " << before;
        walked.push_back(FocusedControl(frame));
    }
    EXPECT_EQ(expected, walked);

    // Shift+Tab goes back.
    keyboard.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return FocusedControl(frame) != first; }))
        << "Shift+Tab did not move the focus";
    EXPECT_EQ(last, FocusedControl(frame));

    // Space presses the focused button: Run starts the game.
    frame->FindWindow(BrimvaleFrame::ID_BUTTON2)->SetFocus();
    ASSERT_TRUE(PumpUntil([this] { return FocusedControl(frame) == BrimvaleFrame::ID_BUTTON2; }));
    keyboard.Char(' ');
    EXPECT_TRUE(PumpUntil([this] { return frame->IsGameRunning(); })) << Errors().size();
    EXPECT_EQ("Kill GTASA Process", RunButton()->GetLabel());
}

TEST_F(Keyboard, KeysInTheBackupsListRunTheirCommands) {
    testing_files::MakeDirs(UserFolder() + "/Backups");
    for (const char* stamp : {"2021-2-27_09-05-07", "2021-2-28_10-00-00"}) {
        testing_files::MakeDirs(UserFolder() + "/Backups/" + stamp);
        testing_files::WriteFile(UserFolder() + "/Backups/" + stamp + "/GTASAsf1.b",
                                 testing_files::CompleteSave(stamp));
    }
    MakeFrame();
    PickUserFolder(UserFolder());
    ReloadList();
    frame->Raise();
    wxDataViewCtrl* list = List().Control();
    List().ChooseBackup("2021-2-28_10-00-00");
    // The keys go where the pointer is (no window manager): over the list, which has the focus.
    wxUIActionSimulator keyboard;
    keyboard.MouseMove(list->GetScreenRect().GetPosition() + wxPoint(list->GetSize().x / 2, 8));
    list->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return FocusedControl(frame) == BrimvaleFrame::ID_GRID1; }));
    // Ctrl+P pins the chosen backup; F2 writes its note; Delete moves it to the trash (a pinned
    // one after a question); each as its menu item does.
    keyboard.Char('P', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return List().Marked(List().RowOf("2021-2-28_10-00-00")); }));
    {
        wxTEST_DIALOG(
            {
                keyboard.Char(WXK_F2);
                PumpUntil(
                    [&] { return accessibility::DescriptionOf(list).Contains("Note: mine"); });
            },
            ExpectTextEntry("mine", wxID_OK, ""));
    }
    {
        wxTEST_DIALOG(
            {
                keyboard.Char(WXK_DELETE);
                PumpUntil([this] { return List().RowOf("2021-2-28_10-00-00") < 0; });
            },
            ExpectMessageBox("Delete backup", "This backup is pinned. Delete it all the same?",
                             wxID_YES));
    }
    WaitForBackups();
    EXPECT_FALSE(testing_files::Exists(UserFolder() + "/Backups/2021-2-28_10-00-00"));
    EXPECT_TRUE(testing_files::Exists(UserFolder() + "/Backups/2021-2-27_09-05-07"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Keyboard, AboutLinksReadAsLinksWithTheirText) {
    AboutDialog about(nullptr);
    for (const long id : {AboutDialog::ID_HYPERLINKCTRL1, AboutDialog::ID_HYPERLINKCTRL2,
                          AboutDialog::ID_HYPERLINKCTRL3, AboutDialog::ID_HYPERLINKCTRL4}) {
        wxWindow* link = about.FindWindow(id);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetLabel(), AccessibleNameOf(link));
        EXPECT_TRUE(link->AcceptsFocus()) << link->GetLabel();
    }
}

#ifdef __WXGTK__
TEST_F(Keyboard, BackupsListReadsAsATableOfItsRows) {
    for (const auto& [stamp, name] : {std::make_pair("2021-2-27_09-05-07", "Grove Street"),
                                      std::make_pair("2021-2-28_10-00-00", "Ganton")}) {
        testing_files::MakeDirs(UserFolder() + "/Backups/" + stamp);
        testing_files::WriteFile(UserFolder() + "/Backups/" + stamp + "/GTASAsf4.b",
                                 testing_files::CompleteSave(name));
    }
    MakeFrame();
    PickUserFolder(UserFolder());
    ReloadList();
    List().Choose(1);
    AtkObject* table = gtk_widget_get_accessible(List().Control()->GtkGetTreeView());
    ASSERT_NE(table, nullptr);
    const AtkRole role = atk_object_get_role(table);
    EXPECT_TRUE(role == ATK_ROLE_TABLE || role == ATK_ROLE_TREE_TABLE) << role;
    ASSERT_TRUE(ATK_IS_TABLE(table));
    EXPECT_EQ(2, atk_table_get_n_rows(ATK_TABLE(table)));
    EXPECT_EQ(static_cast<int>(BackupColumns().size()), atk_table_get_n_columns(ATK_TABLE(table)));
    // Every cell of text reads what the row shows (the slot, the name and the stamp, around the
    // mark's picture), and the chosen row is the selected one.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < static_cast<int>(BackupColumns().size()); ++column) {
            if (BackupColumns()[column].shows != BackupColumnRow::Shows::Text)
                continue;
            const int shown = column; // the table's order is the list's
            AtkObject* cell = atk_table_ref_at(ATK_TABLE(table), row, shown);
            ASSERT_NE(cell, nullptr);
            const char* text = atk_object_get_name(cell);
            EXPECT_EQ(List().Text(row, column), wxString::FromUTF8(text ? text : ""))
                << row << "," << column;
            g_object_unref(cell);
        }
        EXPECT_EQ(row == 1, atk_table_is_row_selected(ATK_TABLE(table), row) != 0) << row;
    }
}
#endif

TEST_F(Keyboard, AltAndTheArrowsMoveTheWindowAndEscapeClosesAbout) {
    MakeFrame();
    frame->Raise();
    frame->FindWindow(BrimvaleFrame::ID_BUTTON2)->SetFocus();
    // The keys go to the window once it is on the screen with the focus on Run.
    ASSERT_TRUE(PumpUntil([this] {
        return frame->IsShownOnScreen() && FocusedControl(frame) == BrimvaleFrame::ID_BUTTON2;
    })) << "Run did not take the focus";
    wxUIActionSimulator keyboard;
    const wxPoint start = frame->GetPosition();
    keyboard.Char(WXK_RIGHT, wxMOD_ALT);
    keyboard.Char(WXK_DOWN, wxMOD_ALT);
    EXPECT_TRUE(PumpUntil([&] { return frame->GetPosition() == start + wxPoint(10, 10); }))
        << frame->GetPosition().x << "," << frame->GetPosition().y;

    AboutDialog about(frame);
    about.Show();
    about.Raise();
    about.SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return about.IsActive() || wxWindow::FindFocus() == &about; }));
    keyboard.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !about.IsShown(); }));
}

TEST_F(Keyboard, EveryControlThatTakesTheFocusHasAName) {
    testing_files::MakeDirs(InstallFolder());
    MakeFrame();
    PickInstallFolder(InstallFolder());
    for (wxWindow* child : Panel()->GetChildren()) {
        if (!child->IsShown() || !child->AcceptsFocus())
            continue;
        // A picker is read through its button.
        wxWindow* readable = child;
        if (auto* picker = dynamic_cast<wxDirPickerCtrl*>(child))
            readable = picker->GetPickerCtrl();
        EXPECT_FALSE(AccessibleNameOf(readable).empty()) << child->GetName();
    }
}

// The main window as it is built, before the start-up step fills it.
#include "tests/GuiFixture.h"

#include "gui/MainControls.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filepicker.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <algorithm>
#include <map>
#include <set>

namespace {

// What the desktop puts around `window` for the player: a caption, and a border to resize it by.
struct SystemFrame {
    bool caption;
    bool resizable;
};
SystemFrame SystemFrameOf(wxTopLevelWindow* window) {
#ifdef __WXGTK__
    // What the window manager is asked to draw (the test display runs none to draw it).
    GtkWindow* gtkWindow = GTK_WINDOW(window->GetHandle());
    GdkWMDecoration decorations = GDK_DECOR_ALL;
    if (!gdk_window_get_decorations(gtk_widget_get_window(GTK_WIDGET(gtkWindow)), &decorations))
        decorations = GDK_DECOR_ALL; // none asked for: the window manager's own
    // (With GDK_DECOR_ALL, the other bits name what is left out.)
    const bool all = (decorations & GDK_DECOR_ALL) != 0;
    const bool title = ((decorations & GDK_DECOR_TITLE) != 0) != all;
    return {title, gtk_window_get_resizable(gtkWindow) != 0};
#else
    return {window->HasFlag(wxCAPTION), window->HasFlag(wxRESIZE_BORDER)};
#endif
}

// The colour `window` shows on the screen at `where`, in its own client coordinates.
wxColour ColourShownAt(wxWindow* window, const wxPoint& where) {
#ifdef __WXGTK__
    // Read from the window on the display itself.
    const wxPoint inTop =
        wxGetTopLevelParent(window)->ScreenToClient(window->ClientToScreen(where));
    GdkWindow* top = gtk_widget_get_window(GTK_WIDGET(wxGetTopLevelParent(window)->GetHandle()));
    GdkPixbuf* pixel = top ? gdk_pixbuf_get_from_window(top, inTop.x, inTop.y, 1, 1) : nullptr;
    if (!pixel)
        return wxColour();
    const guchar* rgb = gdk_pixbuf_read_pixels(pixel);
    const wxColour colour(rgb[0], rgb[1], rgb[2]);
    g_object_unref(pixel);
    return colour;
#else
    wxScreenDC screen;
    wxBitmap shot(1, 1);
    wxMemoryDC memory(shot);
    const wxPoint on = window->ClientToScreen(where);
    memory.Blit(0, 0, 1, 1, &screen, on.x, on.y);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = shot.ConvertToImage();
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
#endif
}

} // namespace

// Checks the main window at two moments: as its constructor leaves it, and after the deferred
// start-up step has run from the event loop. The tests share the fixture's frame and its accessors
// for the panel and controls. The first three build the frame with MakeFrame and compare it with
// literal values, so a change of default, text or id has to be made here as well. The last writes
// settings and builds the frame itself, because it has to see the values on both sides of the
// step.
class MainWindow : public FrameTest {};

TEST_F(MainWindow, ShowsItsConstructionState) {
    MakeFrame();
    EXPECT_EQ("Quenlyn's Brimvale", frame->GetTitle());
    EXPECT_EQ("wxID_ANY", frame->GetName());
    // No caption and no border to resize it by: the window's own title row stands in for the
    // caption. Nor does it stay above the others until the player says so.
    const SystemFrame around = SystemFrameOf(frame);
    EXPECT_FALSE(around.caption);
    EXPECT_FALSE(around.resizable);
    EXPECT_FALSE(StaysOnTop());
    // The panel is drawn blue, on the screen, where no control covers it.
    auto bare = [this] { return ColourShownAt(Panel(), wxPoint(5, 40)); };
    EXPECT_TRUE(PumpUntil([&] { return bare() == wxColour(0, 128, 192); }))
        << "the panel shows " << bare().GetAsString(wxC2S_HTML_SYNTAX);
    ASSERT_FALSE(frame->GetIcons().IsEmpty());
    EXPECT_EQ(wxSize(48, 48), frame->GetIcons().GetIconByIndex(0).GetSize());

    EXPECT_FALSE(AutoBackupBox()->GetValue());
    EXPECT_FALSE(DeleteCleoSavesBox()->GetValue());
    EXPECT_EQ(50, PriorityInput()->GetValue());
    EXPECT_EQ(4000, BackupDelayInput()->GetValue());
    EXPECT_EQ(0, PriorityInput()->GetMin());
    EXPECT_EQ(100, PriorityInput()->GetMax());
    EXPECT_EQ(1, BackupDelayInput()->GetMin());
    EXPECT_EQ(600000, BackupDelayInput()->GetMax());
    EXPECT_EQ("Select a directory...", Find<wxTextCtrl>(BrimvaleFrame::ID_TEXTCTRL1)->GetValue());
    EXPECT_EQ("Select a directory...", Find<wxTextCtrl>(BrimvaleFrame::ID_TEXTCTRL2)->GetValue());
    EXPECT_TRUE(Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL1)->GetPath().empty());
    EXPECT_TRUE(Find<wxDirPickerCtrl>(BrimvaleFrame::ID_DIRPICKERCTRL2)->GetPath().empty());
    EXPECT_EQ(0, List().Rows());
    // The slot where a grid's row labels would be, then the name and the stamp; one row is
    // chosen at a time and nothing in it can be edited.
    wxDataViewCtrl* list = List().Control();
    // Every column of the table, in its order: its header, inert cells, its width (the design's,
    // the widest stamp's, or a long save name's at least).
    ASSERT_EQ(BackupColumns().size(), list->GetColumnCount());
    int columns = 0;
    for (unsigned i = 0; i < list->GetColumnCount(); ++i) {
        const BackupColumnRow& row = BackupColumns()[i];
        wxDataViewColumn* column = list->GetColumn(i);
        EXPECT_EQ(i, column->GetModelColumn());
        EXPECT_EQ(row.header[0] ? wxGetTranslation(row.header) : wxString(), column->GetTitle());
        EXPECT_EQ(wxDATAVIEW_CELL_INERT, column->GetRenderer()->GetMode());
        switch (row.width) {
        case BackupColumnRow::Width::Design:
            EXPECT_EQ(list->FromDIP(row.designWidth), column->GetWidth()) << i;
            break;
        case BackupColumnRow::Width::WidestStamp:
            EXPECT_GT(column->GetWidth(), list->GetTextExtent("2000-12-28_23-59-59").x) << i;
            break;
        case BackupColumnRow::Width::Picture:
            EXPECT_GE(column->GetWidth(), list->FromDIP(row.designWidth)) << i;
            break;
        case BackupColumnRow::Width::Rest:
            EXPECT_GE(column->GetWidth(), list->GetTextExtent("Cut Throat Business").x) << i;
            break;
        }
        columns += column->GetWidth();
    }
    // What the player reads over the columns: the slot and the mark have none, then the name and
    // the stamp.
    EXPECT_EQ("Name", list->GetColumn(ModelColumnOf(BackupColumn::Name))->GetTitle());
    EXPECT_EQ("Backup", list->GetColumn(ModelColumnOf(BackupColumn::Stamp))->GetTitle());
    EXPECT_LE(columns, list->GetClientSize().x); // no scrolling sideways
    EXPECT_FALSE(list->HasFlag(wxDV_MULTIPLE));
    EXPECT_FALSE(LargeAddressButton()->IsEnabled());
    EXPECT_EQ("Incompatible file!", LargeAddressButton()->GetLabel());
    EXPECT_EQ("Run GTA San Andreas", RunButton()->GetLabel());

    EXPECT_FALSE(frame->IsAutoBackupRunning());
    EXPECT_FALSE(frame->IsGameRunning());
    EXPECT_EQ(0, frame->GamePid());
}

TEST_F(MainWindow, ControlsCarryTheirNamesTextsAndTooltips) {
    MakeFrame();
    // For every row of the window's table: the text its control shows (nullptr where it shows
    // none of its own) and its tooltip (nullptr for none); the timers are no windows.
    struct Expected {
        const char* label;
        const char* tooltip;
        bool window = true;
    };
    const std::map<long, Expected> expected = {
        {BrimvaleFrame::ID_STATICBOX1, {"--------> Options <--------", nullptr}},
        {BrimvaleFrame::ID_CHECKBOX1,
         {"Auto-Backup Save Files",
          "Backup the saves as soon as you save the game\n(it does not save before the save "
          "occurs, it is done\nas soon as the game writes it to disk)"}},
        {BrimvaleFrame::ID_CHECKBOX2,
         {"Delete CLEO saves",
          "Delete CLEO saves before starting.\nFix some crashing / freezing errors.\n(for example "
          "the game freezes or crashing when\nyou change the skin with the Skin Selector...)"}},
        {BrimvaleFrame::ID_BUTTON1,
         {"Incompatible file!", "Useful if you use memory mods and want to use more\nthan 1024MB "
                                "of Ram to load HD textures."}},
        {BrimvaleFrame::ID_BUTTON2, {"Run GTA San Andreas", "What will this button do?  >B-)"}},
        {BrimvaleFrame::ID_TEXTCTRL1, {nullptr, "Where do you have the game installed?"}},
        {BrimvaleFrame::ID_TEXTCTRL2,
         {nullptr, "In which folder does the game save its data?\n(you know, the saves, custom "
                   "music, etc...)"}},
        {BrimvaleFrame::ID_STATICTEXT1, {"GTA San Andreas Install Folder", nullptr}},
        {BrimvaleFrame::ID_STATICTEXT2, {"GTA San Andreas User Files", nullptr}},
        {BrimvaleFrame::ID_STATICTEXT3, {"Brimvale v1", nullptr}},
        {BrimvaleFrame::ID_STATICTEXT7, {"Process Priority:", nullptr}},
        {BrimvaleFrame::ID_STATICTEXT4, {"Backup delay:", nullptr}},
        {BrimvaleFrame::ID_SPINCTRL2,
         {nullptr, "- At higher values the game may can run faster\n   at the expense of system "
                   "stability.\n- Lower values will make the system stable\n   but the game may "
                   "run slow (or crash...)\nRecommended value:  50 (I use it in 75...)"}},
        {BrimvaleFrame::ID_SPINCTRL1,
         {nullptr, "Backup delay in milliseconds. 1000ms = 1sec.\n- Lower values produce "
                   "immediate backup\n   at the cost of higher CPU consumption.\n- Higher values "
                   "use less CPU but the backup\n   will be delayed.\n(200ms consumes approx. "
                   "0.2% on a quadcore CPU)"}},
        {BrimvaleFrame::ID_BUTTON3,
         {"Restore", "Restore the selected backup save.\nSelect only one! If you select more "
                     "than one\nat once, only the first selected is restored!\nThe existent "
                     "save is renamed with the .bak\nextension and the old .bak file is "
                     "deleted!"}},
        {BrimvaleFrame::ID_BUTTON4,
         {"Delete", "Select only one!\nIf you select more than one,\nonly the first selected is "
                    "deleted!"}},
        {BrimvaleFrame::ID_BUTTON5,
         {"Delete All", "Delete all backup saves.\nUse carefully, cannot be\nundone..."}},
        {BrimvaleFrame::ID_STATICBITMAP1,
         {nullptr, "This only verifies that the folder exists,\nbut not if it is the correct "
                   "one..."}},
        {BrimvaleFrame::ID_STATICBITMAP2,
         {nullptr, "This only verifies that the folder exists,\nbut not if it is the correct "
                   "one..."}},
        {BrimvaleFrame::ID_BITMAPBUTTON3, {nullptr, "Reload list"}},
        {BrimvaleFrame::ID_BITMAPBUTTON4,
         {nullptr, "Backups Library: search, filter and sort every backup"}},
        {BrimvaleFrame::ID_BITMAPBUTTON1, {nullptr, nullptr}},
        {BrimvaleFrame::ID_BITMAPBUTTON2, {nullptr, nullptr}},
        {BrimvaleFrame::ID_GRID1, {nullptr, nullptr}},
        {BrimvaleFrame::ID_DIRPICKERCTRL1, {nullptr, nullptr}},
        {BrimvaleFrame::ID_DIRPICKERCTRL2, {nullptr, nullptr}},
        {BrimvaleFrame::ID_PANEL1, {nullptr, nullptr}},
        // (Its text, shown only while long work runs, is the work's: see the backups list.)
        {BrimvaleFrame::ID_BACKUPSPROGRESS, {nullptr, nullptr}},
        // Empty until something was done (see the tests of what the window tells).
        {BrimvaleFrame::ID_STATUSLINE, {"", nullptr}},
        {BrimvaleFrame::ID_STARTCONFIGTIMER, {nullptr, nullptr, false}},
        {BrimvaleFrame::ID_AUTOBACKUPTIMER, {nullptr, nullptr, false}},
        {BrimvaleFrame::ID_BITMAPBUTTON5, {nullptr, "Settings"}},
        // (Empty while the second copy is off: see the settings window's tests.)
        {BrimvaleFrame::ID_SECONDCOPYTEXT, {"", nullptr}},
        {BrimvaleFrame::ID_SECONDCOPYTIMER, {nullptr, nullptr, false}},
    };
    std::set<long> rows;
    for (const MainControl& row : MainControls()) {
        rows.insert(row.id);
        const auto found = expected.find(row.id);
        if (found == expected.end()) {
            ADD_FAILURE() << row.name << " is in the window's table, with no texts expected here";
            continue;
        }
        const Expected& c = found->second;
        wxWindow* window = frame->FindWindow(row.id);
        if (!c.window) {
            EXPECT_EQ(nullptr, window) << row.name;
            continue;
        }
        ASSERT_NE(window, nullptr) << row.name;
        if (row.IsPlaced()) {
            EXPECT_EQ(row.name, window->GetName());
        }
        if (c.label) {
            EXPECT_EQ(c.label, window->GetLabel()) << row.name;
        }
        EXPECT_EQ(c.tooltip ? wxString(c.tooltip) : wxString(), window->GetToolTipText())
            << row.name;
    }
    for (const auto& [id, c] : expected)
        EXPECT_EQ(1u, rows.count(id)) << "id " << id << " is expected here but not in the table";
}

TEST_F(MainWindow, IdsAreAllocatedInOrderAndEveryControlIsOnThePanel) {
    // One id after the other, in the order of the numbers of the window's table of ids.
    const std::vector<MainControl>& rows = MainControls();
    std::vector<const MainControl*> byNumber;
    for (const MainControl& row : rows)
        byNumber.push_back(&row);
    std::sort(byNumber.begin(), byNumber.end(),
              [](const MainControl* a, const MainControl* b) { return a->number < b->number; });
    EXPECT_EQ(1, byNumber.front()->number);
    for (size_t i = 1; i < byNumber.size(); ++i) {
        EXPECT_EQ(byNumber[i - 1]->number + 1, byNumber[i]->number) << byNumber[i]->name;
        EXPECT_EQ(byNumber[i - 1]->id + 1, byNumber[i]->id) << byNumber[i]->name;
    }

    MakeFrame();
    // Every control of the design is on the one panel with its id and its name, and nothing
    // else is but the progress over the list (shown only while long work runs). Their order
    // there is the order of Tab, which the keyboard tests check.
    std::set<long> expected = {BrimvaleFrame::ID_BACKUPSPROGRESS};
    for (const MainControl& row : rows) {
        if (!row.IsPlaced())
            continue;
        expected.insert(row.id);
        wxWindow* control = Panel()->FindWindow(row.id);
        ASSERT_NE(control, nullptr) << row.name;
        EXPECT_EQ(row.name, control->GetName());
        EXPECT_EQ(Panel(), control->GetParent()) << row.name;
    }
    std::set<long> onPanel;
    for (const wxWindow* child : Panel()->GetChildren())
        onPanel.insert(child->GetId());
    EXPECT_EQ(expected, onPanel);
    EXPECT_EQ(expected.size(), Panel()->GetChildren().size());
}

TEST_F(MainWindow, StartUpStepRunsOnceFromTheEventLoop) {
    WriteSettings("FirstRun=0\n");
    frame = new BrimvaleFrame(nullptr);
    // The ticks of the start-up step's timer, as the window gets them.
    struct TickWatch {
        int ticks = 0;
        wxTimer* timer = nullptr;
        void OnTick(wxTimerEvent& event) {
            ++ticks;
            timer = &event.GetTimer();
            event.Skip(); // the window's own handler runs too
        }
    } watch;
    frame->Bind(wxEVT_TIMER, &TickWatch::OnTick, &watch, BrimvaleFrame::ID_STARTCONFIGTIMER);
    frame->Show();
    // Before the tick: construction values. After it: the stored settings.
    EXPECT_EQ(50, PriorityInput()->GetValue());
    ASSERT_TRUE(PumpUntil([&] { return watch.ticks > 0 && PriorityInput()->GetValue() == 75; }))
        << watch.ticks << " ticks";
    // Once only: no tick is due any more, and a value changed after the step stays once all the
    // step left to the event loop has run.
    EXPECT_FALSE(watch.timer->IsRunning()) << "the start-up step's timer ticks again";
    PriorityInput()->SetValue(20);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(20, PriorityInput()->GetValue());
    EXPECT_EQ(1, watch.ticks);
    frame->Unbind(wxEVT_TIMER, &TickWatch::OnTick, &watch, BrimvaleFrame::ID_STARTCONFIGTIMER);
    EXPECT_FALSE(frame->IsAutoBackupRunning());
    EXPECT_TRUE(Errors().empty());
}

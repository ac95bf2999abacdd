// The main window's ids, one row each: what the id is called, where its control sits in the
// design, where Tab reaches it and what screen readers read for it. The frame declares its ids,
// allocates them, places the controls, orders Tab and names the controls from these rows.
#pragma once

#include "gui/Layout.h"

#include <wx/gdicmn.h>

#include <vector>

// ROW(number, id, design place, grows, tab, accessible name, accessible description)
//
// The rows go through the window from the options to the list: LayOut fits the design in this
// order (where two controls both need more room, the spreads add up in this order).
// - number: the id's place among the window's ids, which are taken from the toolkit's generator
//   in one block when the program starts, in the order of these numbers (1 up, none left out).
// - id: `BrimvaleFrame::id`, and the name of its window ("ID_BUTTON2").
// - design place: `At(x, y, width, height)` in the design (the Windows look at 96 DPI with the
//   default font), which FitLayout fits to the display; `Unplaced` for what is not laid out with
//   it (the panel, the two timers, the progress that LayOut puts over the list's foot).
// - grows: what of the control's size follows its content (see Grows).
// - tab: where Tab reaches it, in rising order from the top of the window; the numbers leave
//   room for a new control between any two. `NoTab` for what Tab passes by.
// - accessible name and description: what screen readers read for a control that shows no text
//   of its own (for a picker, its button), or nullptr. Marked with wxTRANSLATE.
//
// The design has no free spot: a new control's place is made by narrowing or moving its
// neighbours' places here (or by growing `MainDesignClient`).
// clang-format off
#define BRIMVALE_MAIN_WINDOW_IDS(ROW) \
    ROW( 1, ID_STATICBOX1,     At(15, 44, 161, 120),  Grows::Frame,   NoTab, nullptr, nullptr) \
    ROW( 3, ID_CHECKBOX2,      At(26, 64, 142, 15),   Grows::Both,    30,    nullptr, nullptr) /* Delete CLEO saves */ \
    ROW( 2, ID_CHECKBOX1,      At(26, 88, 142, 15),   Grows::Both,    40,    nullptr, nullptr) /* Auto-Backup Save Files */ \
    ROW(19, ID_STATICTEXT4,    At(28, 112, 78, 16),   Grows::Both,    NoTab, nullptr, nullptr) /* Backup delay: */ \
    ROW(18, ID_SPINCTRL1,      At(110, 112, 54, 16),  Grows::Both,    50,    wxTRANSLATE("Auto-backup delay (ms)"), nullptr) \
    ROW(16, ID_STATICTEXT7,    At(28, 136, 86, 16),   Grows::Both,    NoTab, nullptr, nullptr) /* Process Priority: */ \
    ROW(17, ID_SPINCTRL2,      At(122, 136, 42, 16),  Grows::Both,    60,    wxTRANSLATE("Priority"), nullptr) \
    ROW( 4, ID_BUTTON1,        At(16, 256, 229, 23),  Grows::Both,    80,    nullptr, nullptr) /* LargeAddress */ \
    ROW( 5, ID_BUTTON2,        At(245, 256, 229, 23), Grows::Both,    70,    nullptr, nullptr) /* Run / Kill */ \
    ROW(10, ID_STATICTEXT1,    At(16, 170, 458, 16),  Grows::Both,    NoTab, nullptr, nullptr) /* install folder heading */ \
    ROW(23, ID_STATICBITMAP1,  At(16, 190, 16, 16),   Grows::Picture, NoTab, nullptr, nullptr) /* install folder mark, named by its row */ \
    ROW( 7, ID_TEXTCTRL1,      At(40, 187, 406, 22),  Grows::Height,  90,    wxTRANSLATE("GTA install folder"), nullptr) \
    ROW( 8, ID_DIRPICKERCTRL2, At(452, 188, 22, 20),  Grows::Picture, 100,   wxTRANSLATE("Choose the GTA install folder"), nullptr) \
    ROW(11, ID_STATICTEXT2,    At(16, 210, 458, 16),  Grows::Both,    NoTab, nullptr, nullptr) /* user files heading */ \
    ROW(24, ID_STATICBITMAP2,  At(16, 230, 16, 16),   Grows::Picture, NoTab, nullptr, nullptr) /* user files mark, named by its row */ \
    ROW( 9, ID_TEXTCTRL2,      At(40, 227, 406, 22),  Grows::Height,  110,   wxTRANSLATE("GTA user files folder"), nullptr) \
    ROW( 6, ID_DIRPICKERCTRL1, At(452, 228, 22, 20),  Grows::Picture, 120,   wxTRANSLATE("Choose the GTA user files folder"), nullptr) \
    ROW(13, ID_BITMAPBUTTON2,  At(8, 8, 24, 23),      Grows::Picture, 10,    wxTRANSLATE("About"), wxTRANSLATE("About Brimvale")) \
    ROW(14, ID_STATICTEXT3,    At(48, 8, 370, 34),    Grows::Both,    NoTab, nullptr, nullptr) /* the title */ \
    ROW(32, ID_BITMAPBUTTON5,  At(426, 8, 24, 23),    Grows::Picture, 15,    wxTRANSLATE("Settings"), wxTRANSLATE("Brimvale's settings: the second copy of the backups, the cap on backups")) \
    ROW(12, ID_BITMAPBUTTON1,  At(458, 8, 24, 23),    Grows::Picture, 20,    wxTRANSLATE("Quit"), wxTRANSLATE("Close Brimvale")) \
    ROW(15, ID_GRID1,          At(184, 46, 290, 98),  Grows::Rows,    130,   wxTRANSLATE("Backups"), wxTRANSLATE("Save name, backup time and slot; a warning sign marks a copy that is no whole save, a pin a pinned backup")) \
    ROW(25, ID_BITMAPBUTTON3,  At(184, 144, 24, 20),  Grows::Picture, 140,   wxTRANSLATE("Reload backups list"), wxTRANSLATE("Reload list")) \
    ROW(30, ID_BITMAPBUTTON4,  At(208, 144, 24, 20),  Grows::Picture, 145,   wxTRANSLATE("Backups Library"), wxTRANSLATE("Search, filter and sort every backup")) \
    ROW(20, ID_BUTTON3,        At(232, 144, 81, 20),  Grows::Both,    150,   nullptr, nullptr) /* Restore */ \
    ROW(21, ID_BUTTON4,        At(313, 144, 80, 20),  Grows::Both,    160,   nullptr, nullptr) /* Delete */ \
    ROW(22, ID_BUTTON5,        At(393, 144, 81, 20),  Grows::Both,    170,   nullptr, nullptr) /* Delete All */ \
    ROW(31, ID_STATUSLINE,     At(16, 284, 458, 34),  Grows::Lines,   NoTab, nullptr, nullptr) /* what was done last, read out */ \
    ROW(33, ID_SECONDCOPYTEXT, At(16, 320, 458, 16),  Grows::Both,    NoTab, nullptr, nullptr) /* what the second copy has come to */ \
    ROW(26, ID_PANEL1,         Unplaced,              Grows::Both,    NoTab, nullptr, nullptr) /* the panel all of them are on */ \
    ROW(27, ID_STARTCONFIGTIMER, Unplaced,            Grows::Both,    NoTab, nullptr, nullptr) /* the one-shot start-up step */ \
    ROW(28, ID_AUTOBACKUPTIMER, Unplaced,             Grows::Both,    NoTab, nullptr, nullptr) /* each tick lets the save watcher look */ \
    ROW(29, ID_BACKUPSPROGRESS, Unplaced,             Grows::Both,    NoTab, nullptr, nullptr) /* long work on the backups, over the list's foot */ \
    ROW(34, ID_SECONDCOPYTIMER, Unplaced,             Grows::Both,    NoTab, nullptr, nullptr) /* each tick lets the second copy look again */
// clang-format on

// One row of the table above, as the program reads it.
struct MainControl {
    int number;
    long id;
    const char* name; // the window's name, the id's own
    wxRect design;    // empty where Unplaced
    Grows grows;
    int tab;                           // NoTab where Tab passes by
    const char* accessibleName;        // untranslated; nullptr for none
    const char* accessibleDescription; // untranslated; nullptr for none

    bool IsPlaced() const { return !design.IsEmpty(); }
};

// The words the rows are written in.
namespace main_controls {
inline wxRect At(int x, int y, int width, int height) {
    return wxRect(x, y, width, height);
}
const wxRect Unplaced;
constexpr int NoTab = 0;
} // namespace main_controls

// Every row, in the table's order.
const std::vector<MainControl>& MainControls();

// The row of `id` (every id of the window has one).
const MainControl& MainControlOf(long id);

// The ids that Tab reaches, in the order it reaches them.
std::vector<long> MainTabOrder();

// The panel's size in the design.
wxSize MainDesignClient();

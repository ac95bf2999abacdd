// How the main window and the About box are laid out. One description of each (the main
// window's in its table of ids, gui/MainControls.h; the About box's here), the window as designed
// at 96 DPI with the default font, is fitted to the display it is shown on: scaled to the
// window's DPI, then spread wherever a control's text needs more room than the design gives it.
#pragma once

#include <wx/gdicmn.h>

#include <vector>

class wxWindow;

// Where each control of the About box sits, in the same terms (positions and sizes at 96 DPI
// with the default font).
struct AboutLayout {
    wxSize client;
    wxRect logo;
    wxRect creditText;
    wxRect purposeText;
    wxRect toolkitText;
    wxRect studioLink;
    wxRect firstSocialLink;
    wxRect secondSocialLink;
    wxRect donateLink;
    // The line to paste into a launcher's options (brimvale --wrap), with its caption and the
    // button that copies it.
    wxRect launchCaption;
    wxRect launchLine;
    wxRect copyButton;
    wxRect closingText;
};

const AboutLayout& AboutBoxLayout();

// What of a control's size follows its content.
enum class Grows {
    Both,    // its text, both ways
    Picture, // its picture, both ways; it keeps its size where the layout spreads across it
    Height,  // its line of text, in height (a text field, whose text scrolls)
    Rows,    // a list: its header and `ListRows` rows, in height
    Frame,   // a frame round other controls: its caption, above them
    Lines,   // a line that tells what was done: two lines of its text in height (the text
             // wraps within the width as designed, whatever it says)
};

struct Placement {
    wxWindow* control;
    wxRect design;
    Grows grows;
};

// The rows the backups list shows without scrolling.
constexpr int ListRows = 4;

// The widths of the backups list's four columns (slot, mark, name, stamp) in the list's font:
// the stamp as wide as a stamp can be, the name the rest of `listWidth` (at least a name of
// sixteen characters where `listWidth` is 0: what the list needs).
std::vector<int> BackupsListColumnWidths(wxWindow* list, int listWidth = 0);

// Places `placements` (children of one panel) and returns the client size they need. The design
// is scaled to the panel's DPI; then, wherever a control needs more room, the whole design is
// spread at that control's right or bottom edge: what lies beyond it moves on, what lies
// across it grows with it (a picture moves on instead), so the arrangement, the alignments and
// the gaps stay as designed. At 96
// DPI with a font that fits the design, every control keeps its designed place and size.
wxSize FitLayout(wxWindow* panel, const std::vector<Placement>& placements, wxSize designClient);

// Gives the controls of `row` (side by side, left to right) equal shares of the width they
// cover together, where each then still has the room it needs; otherwise each gets what it needs
// and an equal share of what is left. They keep their left and right ends and their heights.
void ShareEvenly(const std::vector<wxWindow*>& row);

// Places a layout of rows one above the other, each in the middle of the window (the About
// box's), and returns the client size they need. Each row is fitted on its own as FitLayout
// fits a layout; the window is as wide as its widest row with that row's designed margins, every
// row keeps its designed place across the middle, and a row that grew in height moves the rows
// below it down. `rows` go from the top down. At 96 DPI with a font that fits the design, every
// control keeps its designed place and size.
wxSize FitCentredRows(wxWindow* window, const std::vector<std::vector<Placement>>& rows,
                      wxSize designClient);

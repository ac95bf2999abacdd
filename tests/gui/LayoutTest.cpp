// The window laid out for the display it is shown on. ctest runs these at several text scales
// (GDK_DPI_SCALE); each run checks the layout it gets.
#include "tests/GuiFixture.h"

#include "gui/AboutDialog.h"
#include "gui/SettingsWindow.h"
#include "tests/ToolkitSizes.h"

#include <wx/animate.h>
#include <wx/bmpbuttn.h>
#include <wx/dataview.h>
#include <wx/display.h>
#include <wx/generic/animate.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

wxString NameOf(wxWindow* control) {
    return control->GetName() + " \"" + control->GetLabel() + "\"";
}

std::string Text(const wxRect& r) {
    return std::string(wxString::Format("(%d,%d %dx%d)", r.x, r.y, r.width, r.height).utf8_str());
}

// `control` and every native control inside it (a picker's text and button) have the room
// the toolkit says they need to show all they have: no text is cut.
void ExpectRoomForAllItShows(wxWindow* control) {
    const testing_toolkit::Fit fit = testing_toolkit::FitOf(control);
    EXPECT_GE(fit.given.x, fit.needed.x) << NameOf(control) << " is cut: " << fit.given.x
                                         << " wide, " << fit.needed.x << " needed by " << fit.what;
    EXPECT_GE(fit.given.y, fit.needed.y) << NameOf(control) << " is cut: " << fit.given.y
                                         << " high, " << fit.needed.y << " needed by " << fit.what;
    for (wxWindow* child : control->GetChildren()) {
        if (child->IsShown() && !child->IsTopLevel())
            ExpectRoomForAllItShows(child);
    }
}

// The scale of the text: GTK's text scale, or the window's DPI against 96 on Windows.
double TextScale(wxWindow* window) {
    const char* scaleText = std::getenv("GDK_DPI_SCALE");
    return std::max(scaleText ? std::atof(scaleText) : 1.0, window->GetDPIScaleFactor());
}

// No two of `controls` overlap.
void ExpectNoOverlaps(const std::vector<wxWindow*>& controls) {
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const wxRect a = controls[i]->GetRect(), b = controls[j]->GetRect();
            EXPECT_FALSE(a.Intersects(b)) << NameOf(controls[i]) << " " << Text(a) << " overlaps "
                                          << NameOf(controls[j]) << " " << Text(b);
        }
    }
}

} // namespace

class Layout : public FrameTest {};

TEST_F(Layout, EveryTextFitsNothingOverlapsAndAllLiesInside) {
    MakeFrame();
    Pump(100);
    const double scale = TextScale(frame);
    SCOPED_TRACE("scale " + std::to_string(scale));

    // A window at twice the text needs a large screen (the suite's own display is 1920 x 1080).
    if (scale >= 2 && wxDisplay(frame).GetClientArea().width < 1600)
        GTEST_SKIP() << "the screen is too small for a window at this scale";

    wxPanel* panel = Panel();
    const wxRect client(wxPoint(0, 0), panel->GetClientSize());
    EXPECT_EQ(frame->GetClientSize(), panel->GetSize());
    std::vector<wxWindow*> controls;
    for (wxWindow* child : panel->GetChildren()) {
        if (child->IsShown())
            controls.push_back(child);
    }
    ASSERT_GE(controls.size(), 25u);

    for (wxWindow* control : controls) {
        const wxRect rect = control->GetRect();
        ExpectRoomForAllItShows(control);
        EXPECT_TRUE(client.Contains(rect))
            << NameOf(control) << " " << Text(rect) << " lies outside " << Text(client);
    }

    // No two controls overlap; the options frame holds its controls below its caption.
    auto* frameBox = Find<wxStaticBox>(BrimvaleFrame::ID_STATICBOX1);
    ASSERT_NE(frameBox, nullptr);
    int captionHeight = 0, border = 0;
    frameBox->GetBordersForSizer(&captionHeight, &border);
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const wxRect a = controls[i]->GetRect(), b = controls[j]->GetRect();
            if (!a.Intersects(b))
                continue;
            wxWindow* outer = controls[i] == frameBox ? controls[i] : controls[j];
            wxWindow* inner = outer == controls[i] ? controls[j] : controls[i];
            if (outer == frameBox && outer->GetRect().Contains(inner->GetRect())) {
                EXPECT_GE(inner->GetRect().y, outer->GetRect().y + captionHeight)
                    << NameOf(inner) << " lies under the frame's caption";
                continue;
            }
            ADD_FAILURE() << NameOf(controls[i]) << " " << Text(a) << " overlaps "
                          << NameOf(controls[j]) << " " << Text(b);
        }
    }

    // The list shows its header and four rows of text.
    wxWindow* list = frame->FindWindow(BrimvaleFrame::ID_GRID1);
    EXPECT_GE(list->GetSize().y, 5 * list->GetCharHeight())
        << "the backups list " << Text(list->GetRect());

    // Up to one and a half times the text, the window fits a common laptop screen.
    if (scale <= 1.5) {
        const wxSize size = frame->GetSize();
        EXPECT_LE(size.x, 1366);
        EXPECT_LE(size.y, 768);
    }
}

// The list's three buttons share their row evenly (to a pixel of rounding), whichever of them
// needs more room at this scale, and the window's line holds two lines of its text.
TEST_F(Layout, TheListsButtonsShareTheirRowEvenlyAndTheLineHoldsTwoLines) {
    MakeFrame();
    Pump(100);
    SCOPED_TRACE("scale " + std::to_string(TextScale(frame)));
    std::vector<wxWindow*> row;
    for (long id :
         {BrimvaleFrame::ID_BUTTON3, BrimvaleFrame::ID_BUTTON4, BrimvaleFrame::ID_BUTTON5})
        row.push_back(frame->FindWindow(id));
    int least = INT_MAX, most = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        least = std::min(least, row[i]->GetSize().x);
        most = std::max(most, row[i]->GetSize().x);
        if (i > 0) {
            EXPECT_EQ(row[i - 1]->GetRect().GetRight() + 1, row[i]->GetRect().x)
                << NameOf(row[i]) << " does not follow " << NameOf(row[i - 1]);
        }
    }
    EXPECT_LE(most - least, 1) << "widths from " << least << " to " << most;
    // The longest kind of message there is, wrapped in the line's width.
    auto* line = Find<wxStaticText>(BrimvaleFrame::ID_STATUSLINE);
    line->SetLabelText("Slot 8 now holds \"Los Santos Forum Sta\" (in-game Day 31, 23:59); the "
                       "save it replaced is in a backup of its own.");
    Pump(50);
    ExpectRoomForAllItShows(line);
}

// The title row's two icons at the display's size: the About one as large as the quit one, and
// neither smaller than the design's 16 pixels at this DPI.
TEST_F(Layout, TitleRowIconsAreAtTheDisplaysSize) {
    MakeFrame();
    SCOPED_TRACE("scale " + std::to_string(TextScale(frame)));
    auto* quit = Find<wxBitmapButton>(BrimvaleFrame::ID_BITMAPBUTTON1);
    auto* about = Find<wxBitmapButton>(BrimvaleFrame::ID_BITMAPBUTTON2);
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(about, nullptr);
    const wxSize quitIcon = quit->GetBitmap().GetSize();
    const wxSize aboutIcon = about->GetBitmap().GetSize();
    EXPECT_EQ(quitIcon, aboutIcon);
    EXPECT_GE(aboutIcon.x, about->FromDIP(16));
    EXPECT_GE(aboutIcon.y, about->FromDIP(16));
    // Each within its button.
    EXPECT_LE(aboutIcon.x, about->GetSize().x);
    EXPECT_LE(aboutIcon.y, about->GetSize().y);
}

// The pictures beside text are as large as a line of that text (to the art's steps of four
// pixels), and never smaller than the design's 16 pixels at this DPI: the title row's icons, the
// marks beside the folders, the list's warning sign and Reload's icon.
TEST_F(Layout, PicturesBesideTextAreAtTheTextsSize) {
    // A copy that is no whole save, so that the list shows its warning sign.
    testing_files::MakeDirs(UserFolder() + "/Backups/2021-2-27_09-05-07");
    testing_files::WriteFile(UserFolder() + "/Backups/2021-2-27_09-05-07/GTASAsf1.b", "torn");
    MakeFrame();
    PickUserFolder(UserFolder());
    WaitForBackups();
    SCOPED_TRACE("scale " + std::to_string(TextScale(frame)));
    auto expectAtTextSize = [](wxWindow* beside, const wxSize& picture, const char* what) {
        const int line = beside->GetCharHeight();
        EXPECT_GE(picture.y, beside->FromDIP(16)) << what;
        EXPECT_GE(picture.y, line - beside->FromDIP(3)) << what << ": the text's line is " << line;
        EXPECT_EQ(picture.x, picture.y) << what;
    };
    for (long id : {BrimvaleFrame::ID_BITMAPBUTTON1, BrimvaleFrame::ID_BITMAPBUTTON2,
                    BrimvaleFrame::ID_BITMAPBUTTON3, BrimvaleFrame::ID_BITMAPBUTTON4,
                    BrimvaleFrame::ID_BITMAPBUTTON5}) {
        auto* button = Find<wxBitmapButton>(id);
        expectAtTextSize(Panel(), button->GetBitmap().GetSize(), button->GetName().c_str());
        // Each within its button.
        EXPECT_LE(button->GetBitmap().GetWidth(), button->GetSize().x) << button->GetName();
        EXPECT_LE(button->GetBitmap().GetHeight(), button->GetSize().y) << button->GetName();
    }
    for (long id : {BrimvaleFrame::ID_STATICBITMAP1, BrimvaleFrame::ID_STATICBITMAP2}) {
        auto* mark = Find<wxStaticBitmap>(id);
        expectAtTextSize(Find<wxWindow>(BrimvaleFrame::ID_STATICTEXT1), mark->GetBitmap().GetSize(),
                         mark->GetName().c_str());
        EXPECT_LE(mark->GetBitmap().GetHeight(), mark->GetSize().y) << mark->GetName();
    }
    wxDataViewCtrl* list = List().Control();
    ASSERT_EQ(1, List().Rows());
    wxVariant value;
    static_cast<wxDataViewVirtualListModel*>(list->GetModel())
        ->GetValueByRow(value, 0, ModelColumnOf(BackupColumn::Mark));
    wxBitmap warning;
    warning << value;
    ASSERT_TRUE(warning.IsOk());
    expectAtTextSize(list, warning.GetSize(), "the warning sign");
    EXPECT_LE(warning.GetWidth(), list->GetColumn(ModelColumnOf(BackupColumn::Mark))->GetWidth());
}

// The About box at this scale: every text whole, nothing outside the box or over another
// control, and the logo at the design's size at this DPI, in the box.
TEST_F(Layout, AboutBoxShowsEveryTextWholeAndTheLogoInsideIt) {
    AboutDialog about(nullptr);
    SCOPED_TRACE("scale " + std::to_string(TextScale(&about)));
    const wxRect client(wxPoint(0, 0), about.GetClientSize());
    std::vector<wxWindow*> controls(about.GetChildren().begin(), about.GetChildren().end());
    ASSERT_EQ(12u, controls.size());
    // Shown, as the player sees it: the toolkit has placed every control.
    about.Show();
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(controls.begin(), controls.end(), [](wxWindow* control) {
            return testing_toolkit::FitOf(control).given.x > 1;
        });
    }));
    for (wxWindow* control : controls) {
        const wxRect rect = control->GetRect();
        ExpectRoomForAllItShows(control);
        EXPECT_TRUE(client.Contains(rect))
            << NameOf(control) << " " << Text(rect) << " lies outside " << Text(client);
    }
    ExpectNoOverlaps(controls);
    EXPECT_EQ(about.FromDIP(wxSize(312, 56)), AboutLogo(&about)->GetSize());
    EXPECT_GE(client.width, about.FromDIP(326));
    EXPECT_GE(client.height, about.FromDIP(232));
    // It fits the screen it opens on.
    const wxRect screen = wxDisplay(&about).GetClientArea();
    EXPECT_LE(about.GetSize().x, screen.width);
    EXPECT_LE(about.GetSize().y, screen.height);
}

// The backups library at this scale: every control whole, none over another, all inside the
// window, which fits the screen.
TEST_F(Layout, TheLibraryShowsEveryControlWholeInsideIt) {
    MakeFrame();
    Pump(100);
    const double scale = TextScale(frame);
    SCOPED_TRACE("scale " + std::to_string(scale));
    if (scale >= 2 && wxDisplay(frame).GetClientArea().width < 1600)
        GTEST_SKIP() << "the screen is too small for a window at this scale";
    Click(BrimvaleFrame::ID_BITMAPBUTTON4);
    wxWindow* library = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->GetName() == "BackupsLibrary")
            library = window;
    }
    ASSERT_NE(nullptr, library);
    Pump(100);
    wxWindow* panel = library->GetChildren().GetFirst()->GetData();
    const wxRect client(wxPoint(0, 0), panel->GetClientSize());
    std::vector<wxWindow*> controls;
    for (wxWindow* child : panel->GetChildren()) {
        if (child->IsShown())
            controls.push_back(child);
    }
    ASSERT_GE(controls.size(), 13u);
    for (wxWindow* control : controls) {
        // (The list and the details show what they hold in the room they are given.)
        if (control->GetName() != "LibraryList" && control->GetName() != "LibraryDetails")
            ExpectRoomForAllItShows(control);
        EXPECT_TRUE(client.Contains(control->GetRect()))
            << NameOf(control) << " " << Text(control->GetRect()) << " lies outside "
            << Text(client);
    }
    ExpectNoOverlaps(controls);
    wxWindow* list = wxWindow::FindWindowByName("LibraryList", library);
    EXPECT_GE(list->GetSize().y, 10 * list->GetCharHeight()) << Text(list->GetRect());
    // It fits the screen it opens on.
    const wxRect screen = wxDisplay(library).GetClientArea();
    EXPECT_LE(library->GetSize().x, screen.width);
    EXPECT_LE(library->GetSize().y, screen.height);
    library->Close();
}

// The settings window at this scale: every text whole, nothing outside it or over another
// control, the list of backups from the second copy four rows high, and it fits the screen.
TEST_F(Layout, SettingsWindowShowsEveryTextWholeInsideIt) {
    MakeFrame();
    Click(BrimvaleFrame::ID_BITMAPBUTTON5);
    auto* window = dynamic_cast<SettingsWindow*>(
        wxGetTopLevelParent(wxWindow::FindWindowById(SettingsWindow::ID_PLACETEXT)));
    ASSERT_NE(nullptr, window);
    SCOPED_TRACE("scale " + std::to_string(TextScale(window)));
    std::vector<wxWindow*> controls(window->GetChildren().begin(), window->GetChildren().end());
    ASSERT_GE(controls.size(), 15u);
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(controls.begin(), controls.end(), [](wxWindow* control) {
            return testing_toolkit::FitOf(control).given.x > 1;
        });
    }));
    const wxRect client(wxPoint(0, 0), window->GetClientSize());
    for (wxWindow* control : controls) {
        ExpectRoomForAllItShows(control);
        EXPECT_TRUE(client.Contains(control->GetRect()))
            << NameOf(control) << " " << Text(control->GetRect()) << " lies outside "
            << Text(client);
    }
    ExpectNoOverlaps(controls);
    wxWindow* list = wxWindow::FindWindowById(SettingsWindow::ID_FOREIGNLIST);
    EXPECT_GE(list->GetSize().y, 5 * list->GetCharHeight());
    const wxRect screen = wxDisplay(window).GetClientArea();
    EXPECT_LE(window->GetSize().x, screen.width);
    EXPECT_LE(window->GetSize().y, screen.height);
}

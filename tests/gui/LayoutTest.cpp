// The window laid out for the display it is shown on. ctest runs these at several text scales
// (GDK_DPI_SCALE); each run checks the layout it gets.
#include "tests/GuiFixture.h"

#include "gui/AboutDialog.h"
#include "gui/SettingsWindow.h"
#include "tests/ToolkitSizes.h"

#include <wx/animate.h>
#include <wx/bmpbuttn.h>
#include <wx/display.h>
#include <wx/generic/animate.h>
#include <wx/statbox.h>

#include <algorithm>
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

// The About box at this scale: every text whole, nothing outside the box or over another
// control, and the logo at the design's size at this DPI, in the box.
TEST_F(Layout, AboutBoxShowsEveryTextWholeAndTheLogoInsideIt) {
    AboutDialog about(nullptr);
    SCOPED_TRACE("scale " + std::to_string(TextScale(&about)));
    const wxRect client(wxPoint(0, 0), about.GetClientSize());
    std::vector<wxWindow*> controls(about.GetChildren().begin(), about.GetChildren().end());
    ASSERT_EQ(9u, controls.size());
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
    EXPECT_GE(client.height, about.FromDIP(180));
    // It fits the screen it opens on.
    const wxRect screen = wxDisplay(&about).GetClientArea();
    EXPECT_LE(about.GetSize().x, screen.width);
    EXPECT_LE(about.GetSize().y, screen.height);
}

// The settings window at this scale: every text whole, nothing outside it or over another
// control, the list of backups from the second copy four rows high, and it fits the screen.
TEST_F(Layout, SettingsWindowShowsEveryTextWholeInsideIt) {
    MakeFrame();
    Click(BrimvaleFrame::ID_BITMAPBUTTON4);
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

// The About box: its words, links and layout, and the logo it is built from.
#include "tests/GuiFixture.h"

#include "core/platform/Resources.h"
#include "gui/AboutDialog.h"
#include "gui/LaunchOption.h"

#include <wx/animate.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/generic/animate.h>
#include <wx/hyperlink.h>
#include <wx/mstream.h>
#include <wx/regex.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

namespace {

// The program's images without the one named `missing`.
platform::ResourceSource ImagesWithout(const wxString& missing) {
    // `missing` is captured by value because the returned source outlives this call: the frame
    // gets it through its options and asks it for images later. For the left-out name the `&&`
    // stops before LoadResource, so `out` stays untouched and the answer is false; other names get
    // the real bytes.
    return [missing](const wxString& name, platform::ResourceBytes& out) {
        return name != missing && platform::LoadResource(name, out);
    };
}

// Counts the About boxes opened and answers each with OK.
class ExpectAbout : public wxExpectModalBase<AboutDialog, ExpectAbout> {
public:
    // OnInvoked is const, so the count cannot be kept in this object. It goes through the pointer
    // to the test's own int, which must outlive the expectation.
    explicit ExpectAbout(int* opened) : opened_(opened) {}

protected:
    int OnInvoked(AboutDialog*) const override {
        ++*opened_;
        return wxID_OK;
    }

private:
    int* opened_;
};

// FindWindow searches the box's children by id, and wxStaticCast checks the type in debug builds
// only, so the id must belong to a static text.
wxStaticText* TextOf(AboutDialog* about, long id) {
    return wxStaticCast(about->FindWindow(id), wxStaticText);
}

wxGenericHyperlinkCtrl* LinkOf(AboutDialog* about, long id) {
    return wxStaticCast(about->FindWindow(id), wxGenericHyperlinkCtrl);
}

// The box is built but not shown, so no modal loop runs and the test can read its controls
// directly. The unique_ptr destroys it at the end of the test; `&*about` gives the helpers the
// plain pointer.
std::unique_ptr<AboutDialog> MakeAbout() {
    return std::make_unique<AboutDialog>(nullptr);
}

} // namespace

class About : public FrameTest {};

TEST_F(About, BuildDateHasOneSpaceBetweenItsParts) {
    // The compiler's `__DATE__` pads a day below 10 with a space, which gives the two spaces in
    // the second case. A two-digit day must come through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Feb 27 2021", "Feb 27 2021"},
        {"Feb  7 2021", "Feb 7 2021"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, BuildDateFromCompilerDate(c.first)) << c.first;

    // The credit line names the day this program was built so.
    const auto about = MakeAbout();
    const wxString credit = TextOf(&*about, AboutDialog::ID_STATICTEXT1)->GetLabel();
    // The day is `[1-9][0-9]?` after exactly one space, so "(Feb 7 2021)" matches while a padded
    // "(Feb  7 2021)" does not. The anchors at both ends refuse any text before or after.
    EXPECT_TRUE(
        wxRegEx("^" + wxString(about::Credit) + " \\([A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}\\)$")
            .Matches(credit))
        << credit;
}

TEST_F(About, IsABlackStayOnTopBoxWithWhiteText) {
    const auto about = MakeAbout();
    EXPECT_EQ("About", about->GetTitle());
    EXPECT_NE(0, about->GetWindowStyleFlag() & wxSTAY_ON_TOP);
    // The design's 326 x 180 at the box's DPI, wider or taller only where its text needs it.
    EXPECT_GE(about->GetClientSize().x, about->FromDIP(326));
    EXPECT_GE(about->GetClientSize().y, about->FromDIP(180));
    EXPECT_EQ(*wxWHITE, about->GetForegroundColour());
    EXPECT_EQ(*wxBLACK, about->GetBackgroundColour());

    const std::pair<wxStaticText*, const char*> texts[] = {
        {TextOf(&*about, AboutDialog::ID_STATICTEXT2),
         "Custom Launcher for Grand Theft Auto: San Andreas"},
        {TextOf(&*about, AboutDialog::ID_STATICTEXT3),
         "Made using the wxWidgets GUI Library (v3.1.4)"},
        {TextOf(&*about, AboutDialog::ID_STATICTEXT4), about::Closing},
    };
    for (const auto& t : texts)
        EXPECT_EQ(t.second, t.first->GetLabel());

    struct Link {
        wxGenericHyperlinkCtrl* link;
        const char* label;
        const char* url;
    };
    // Listed as they stand from left to right, which is not the order of their ids: 1, 3, 4, 2.
    const Link links[] = {
        {LinkOf(&*about, AboutDialog::ID_HYPERLINKCTRL1), about::StudioName, about::WebSite},
        {LinkOf(&*about, AboutDialog::ID_HYPERLINKCTRL3), "Twitter 1", about::FirstSocialPage},
        {LinkOf(&*about, AboutDialog::ID_HYPERLINKCTRL4), "Twitter 2", about::SecondSocialPage},
        {LinkOf(&*about, AboutDialog::ID_HYPERLINKCTRL2), "Donate", about::DonationPage},
    };
    for (const Link& l : links) {
        EXPECT_EQ(l.label, l.link->GetLabel());
        EXPECT_EQ(l.url, l.link->GetURL()) << l.label;
        EXPECT_EQ(wxFONTWEIGHT_BOLD, l.link->GetFont().GetWeight()) << l.label;
    }
}

TEST_F(About, EveryTextIsWhollyInsideTheBoxInItsOrder) {
    const auto about = MakeAbout();
    // A child's GetRect is relative to the client area of its parent, so this rectangle starts at
    // 0,0 to be comparable with the rectangles below.
    const wxRect client(wxPoint(0, 0), about->GetClientSize());
    // The logo at the design's size and height, in the middle of the box however wide that is
    // (8 pixels left of it, 6 right of it, as designed).
    const wxRect logo = AboutLogo(&*about)->GetRect();
    EXPECT_EQ(about->FromDIP(wxSize(312, 56)), logo.GetSize());
    EXPECT_EQ(about->FromDIP(10), logo.y);
    // Left gap minus right gap. GetRight is the last pixel inside the logo, hence the extra 1: in
    // a box 326 wide with the logo at x = 8 it is 319, the right gap is 326 - 319 - 1 = 6, and 8 -
    // 6 = 2. The tolerance of 1 allows for rounding when the spare width is odd or scaled.
    EXPECT_NEAR(logo.x - (client.width - logo.GetRight() - 1), about->FromDIP(2), 1);

    // Top to bottom: logo, credit line, two text lines, the row of links, the closing line.
    const std::vector<wxWindow*> rows = {AboutLogo(&*about),
                                         TextOf(&*about, AboutDialog::ID_STATICTEXT1),
                                         TextOf(&*about, AboutDialog::ID_STATICTEXT2),
                                         TextOf(&*about, AboutDialog::ID_STATICTEXT3),
                                         LinkOf(&*about, AboutDialog::ID_HYPERLINKCTRL1),
                                         TextOf(&*about, AboutDialog::ID_STATICTEXT4)};
    // GetBottom is the last pixel inside, so rows may touch but not overlap: one ending at 65 and
    // the next starting at 66 passes.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1]->GetRect().GetBottom(), rows[i]->GetRect().GetTop())
            << rows[i]->GetLabel();

    // Left to right in one row: the studio, the two social pages, the donation page.
    const std::vector<wxWindow*> links = {LinkOf(&*about, AboutDialog::ID_HYPERLINKCTRL1),
                                          LinkOf(&*about, AboutDialog::ID_HYPERLINKCTRL3),
                                          LinkOf(&*about, AboutDialog::ID_HYPERLINKCTRL4),
                                          LinkOf(&*about, AboutDialog::ID_HYPERLINKCTRL2)};
    for (size_t i = 1; i < links.size(); ++i) {
        EXPECT_EQ(links[0]->GetPosition().y, links[i]->GetPosition().y) << links[i]->GetLabel();
        EXPECT_LT(links[i - 1]->GetRect().GetRight(), links[i]->GetRect().GetLeft())
            << links[i]->GetLabel();
    }

    std::vector<wxWindow*> texts = rows;
    // The first link is already among the rows, so it is skipped here. Without the logo, five rows
    // and three more links make eight texts to measure.
    texts.insert(texts.end(), links.begin() + 1, links.end());
    texts.erase(texts.begin()); // the logo
    for (wxWindow* text : texts) {
        const wxString label = text->GetLabel();
        EXPECT_TRUE(client.Contains(text->GetRect())) << label;
        // Measured in the control's own font, so the bold of the links counts. A control smaller
        // than this would cut its text off.
        const wxSize needed = text->GetTextExtent(label);
        EXPECT_LE(needed.x, text->GetSize().x) << label;
        EXPECT_LE(needed.y, text->GetSize().y) << label;
    }
}

TEST_F(About, LogoIsTwoPicturesOfTwoSecondsOverABlackStill) {
    platform::ResourceBytes logo;
    ASSERT_TRUE(platform::LoadResource("logo", logo));
    // The stream reads the resource's bytes in place without copying them, so `logo` must stay
    // alive while it is read.
    wxMemoryInputStream logoStream(logo.data, logo.size);
    // The generic implementation is asked for because it hands out single frames and their delays,
    // which the native GTK one does not.
    wxAnimation animation = wxGenericAnimationCtrl::CreateCompatibleAnimation();
    ASSERT_TRUE(animation.Load(logoStream));
    ASSERT_EQ(2u, animation.GetFrameCount());
    for (unsigned frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(wxSize(312, 56), animation.GetFrame(frame).GetSize()) << frame;
        // Delays are in milliseconds.
        EXPECT_EQ(2000, animation.GetDelay(frame)) << frame;
    }

    platform::ResourceBytes still;
    ASSERT_TRUE(platform::LoadResource("static", still));
    wxMemoryInputStream stillStream(still.data, still.size);
    const wxImage image(stillStream, wxBITMAP_TYPE_PNG);
    // This must stop the test on failure: the check below reads 312 * 56 * 3 = 52416 bytes and
    // would run past the end of a smaller image.
    ASSERT_EQ(wxSize(312, 56), image.GetSize());
    const unsigned char* data = image.GetData();
    // Three bytes a pixel, red, green and blue. wxImage keeps alpha apart, so transparency is not
    // checked here.
    EXPECT_TRUE(std::all_of(data, data + 312 * 56 * 3, [](unsigned char c) { return c == 0; }));

    // The box carries both.
    const auto about = MakeAbout();
    EXPECT_EQ(2u, AboutLogo(&*about)->GetAnimation().GetFrameCount());
    EXPECT_EQ(wxSize(312, 56), AboutLogo(&*about)->GetInactiveBitmap().GetSize());
}

TEST_F(About, MissingLogoIsReportedAtEveryOpeningAndTheBoxStillOpens) {
    BrimvaleFrame::Options options;
    // Set before the frame is made, as the options are moved into it.
    options.images = ImagesWithout("logo");
    MakeFrame(std::move(options));
    int opened = 0;
    for (int press = 1; press <= 2; ++press) {
        wxTEST_DIALOG(Click(BrimvaleFrame::ID_BITMAPBUTTON2), ExpectAbout(&opened));
        EXPECT_EQ(press, opened);
        // The errors are not cleared between presses, so the list grows with them: one message
        // after the first, two after the second. A report made only once would fail at the second
        // press.
        EXPECT_EQ(std::vector<wxString>(press, "Failed to load icons from resource"), Errors());
    }
}

TEST(LaunchOptionLine, QuotesThePathOnlyWhereAShellWouldSplitOrReadIt) {
    // A path of plain characters stays bare. A space, as in "My Games", or a character the shell
    // reads puts double quotes round the path, and inside them `$`, `"`, a backtick and a
    // backslash each get a backslash: `c\d` becomes `c\\d`. The Windows path is quoted for its
    // space, and its backslashes double too.
    const struct {
        const char* path;
        const char* line;
    } cases[] = {
        {"/usr/bin/brimvale", "/usr/bin/brimvale --wrap -- %command%"},
        {"/home/deck/Apps/brimvale-1.1_x86",
         "/home/deck/Apps/brimvale-1.1_x86 --wrap -- %command%"},
        {"/home/deck/My Games/brimvale", "\"/home/deck/My Games/brimvale\" --wrap -- %command%"},
        {"/opt/$HOME/a\"b`c\\d", "\"/opt/\\$HOME/a\\\"b\\`c\\\\d\" --wrap -- %command%"},
        {"C:\\Program Files\\Brimvale\\brimvale.exe",
         "\"C:\\\\Program Files\\\\Brimvale\\\\brimvale.exe\" --wrap -- %command%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LaunchOptionLine(c.path), c.line);
}

// The line to paste into a launcher names this very program, and Copy puts it on the clipboard.
TEST_F(About, ShowsThisProgramsLaunchOptionAndCopiesIt) {
    const auto about = MakeAbout();
    auto* line = wxStaticCast(about->FindWindow(AboutDialog::ID_TEXTCTRL1), wxTextCtrl);
    EXPECT_EQ(line->GetValue(), LaunchOptionLine(wxStandardPaths::Get().GetExecutablePath()));
    EXPECT_TRUE(line->GetValue().EndsWith(" --wrap -- %command%")) << line->GetValue();
    EXPECT_FALSE(line->IsEditable());
    ASSERT_TRUE(wxTheClipboard->Open());
    // Other text goes in first, so a Copy that did nothing could not pass on what an earlier run
    // left there. The clipboard takes ownership of the object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject("something else"));
    wxTheClipboard->Close();

    auto* copy = wxStaticCast(about->FindWindow(AboutDialog::ID_BUTTON1), wxButton);
    EXPECT_EQ(copy->GetLabel(), "Copy");
    // The click is sent as an event and handled before ProcessEvent returns, so the clipboard can
    // be read straight after. The clipboard was closed above because the handler has to open it
    // for itself.
    wxCommandEvent press(wxEVT_BUTTON, copy->GetId());
    press.SetEventObject(copy);
    copy->GetEventHandler()->ProcessEvent(press);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    // GetData fills `text` with its own copy, which is still good after the clipboard is closed.
    EXPECT_TRUE(wxTheClipboard->GetData(text));
    wxTheClipboard->Close();
    EXPECT_EQ(text.GetText(), line->GetValue());
    // Wholly inside the box, the caption above the line, the button beside it.
    const wxRect client(wxPoint(0, 0), about->GetClientSize());
    auto* caption = TextOf(&*about, AboutDialog::ID_STATICTEXT5);
    for (wxWindow* control : {static_cast<wxWindow*>(caption), static_cast<wxWindow*>(line),
                              static_cast<wxWindow*>(copy)})
        EXPECT_TRUE(client.Contains(control->GetRect())) << control->GetName();
    // With the next two vertical checks this fixes the order from top to bottom: links, caption,
    // launch line, closing line.
    EXPECT_LT(LinkOf(&*about, AboutDialog::ID_HYPERLINKCTRL1)->GetRect().GetBottom(),
              caption->GetRect().GetTop());
    EXPECT_LT(caption->GetRect().GetBottom(), line->GetRect().GetTop());
    EXPECT_LT(line->GetRect().GetRight(), copy->GetRect().GetLeft());
    EXPECT_LT(line->GetRect().GetBottom(),
              TextOf(&*about, AboutDialog::ID_STATICTEXT4)->GetRect().GetTop());
}

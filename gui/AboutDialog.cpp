// The About box, laid out control by control at fixed positions.
#include "gui/AboutDialog.h"

#include "gui/Accessibility.h"

#include "core/platform/Resources.h"

#include <wx/animate.h>
#include <wx/dialog.h>
#include <wx/generic/animate.h>
#include <wx/hyperlink.h> // also declares wxGenericHyperlinkCtrl
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>
#include <initializer_list>

// Ids are taken from the generator when the program starts, in this order.
const long AboutDialog::ID_STATICTEXT1 = wxNewId();
const long AboutDialog::ID_STATICTEXT2 = wxNewId();
const long AboutDialog::ID_STATICTEXT3 = wxNewId();
const long AboutDialog::ID_STATICTEXT4 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL1 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL2 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL3 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL4 = wxNewId();

wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog) wxEND_EVENT_TABLE()

wxString BuildDateFromCompilerDate(const char* date) {
    wxString result;
    if (date == nullptr)
        return result;
    for (const char* p = date; *p != '\0'; ++p) {
        if (*p == ' ' && (result.empty() || result.Last() == ' '))
            continue;
        result += *p;
    }
    if (!result.empty() && result.Last() == ' ')
        result.RemoveLast();
    return result;
}

namespace {
// The width of the dialog's client area.
constexpr int ClientWidth = 326;
// The least room between two links of the row, and between a link and the dialog's edge.
constexpr int LinkGap = 4;
// No text is made smaller than this to fit.
constexpr double SmallestPointSize = 6;

// The links' font: the system's GUI font in bold.
wxFont LinkFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

wxFont SmallerFont(const wxFont& font) {
    wxFont smaller = font;
    smaller.SetFractionalPointSize(font.GetFractionalPointSize() - 0.5);
    return smaller;
}

// The system font may be wider than the one the dialog was laid out with: a line whose text
// does not fit its control gets a smaller font rather than losing its ends. The control keeps
// its place and width, and is made as tall as its text if it is not.
void FitText(wxStaticText* text) {
    wxRect rect = text->GetRect();
    while (text->GetTextExtent(text->GetLabel()).x > rect.width &&
           text->GetFont().GetFractionalPointSize() > SmallestPointSize)
        text->SetFont(SmallerFont(text->GetFont()));
    rect.height = std::max(rect.height, text->GetTextExtent(text->GetLabel()).y);
    text->SetSize(rect);
}

// Places the links left to right in one row at `y`, each as wide as its text, with equal room
// around them; their font gets smaller until the row fits the dialog's width.
void LayOutLinkRow(std::initializer_list<wxGenericHyperlinkCtrl*> links, int y) {
    const auto rowWidth = [&links] {
        int width = 0;
        for (wxGenericHyperlinkCtrl* link : links)
            width += link->GetTextExtent(link->GetLabel()).x;
        return width;
    };
    const int gaps = static_cast<int>(links.size()) + 1;
    wxFont font = (*links.begin())->GetFont();
    while (rowWidth() + gaps * LinkGap > ClientWidth &&
           font.GetFractionalPointSize() > SmallestPointSize) {
        font = SmallerFont(font);
        for (wxGenericHyperlinkCtrl* link : links)
            link->SetFont(font);
    }
    const int gap = std::max(LinkGap, (ClientWidth - rowWidth()) / gaps);
    int x = (ClientWidth - rowWidth() - (gaps - 2) * gap) / 2;
    for (wxGenericHyperlinkCtrl* link : links) {
        const wxSize text = link->GetTextExtent(link->GetLabel());
        // The control places its text by its best size, which on Windows it measures in another
        // font than it draws with: it is told the size of the text it draws.
        link->CacheBestSize(text);
        link->SetSize(x, y, text.x, text.y);
        x += text.x + gap;
    }
}
} // namespace

AboutDialog::AboutDialog(wxWindow* parent, const platform::ResourceSource& images) {
    buildDate_ = BuildDateFromCompilerDate(__DATE__);

    Create(parent, wxID_ANY, _("About"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSTAY_ON_TOP | wxSYSTEM_MENU | wxCLOSE_BOX, "wxID_ANY");
    SetClientSize(wxSize(326, 180));
    SetForegroundColour(wxColour(255, 255, 255));
    SetBackgroundColour(wxColour(0, 0, 0));

    auto* creditText = new wxStaticText(this, ID_STATICTEXT1, wxEmptyString, wxPoint(8, 80),
                                        wxSize(312, 16), wxALIGN_CENTRE, "ID_STATICTEXT1");
    creditText->SetLabel(_(about::Credit) + " (" + buildDate_ + ")");

    logo_ = new wxGenericAnimationCtrl(this, wxID_ANY, wxNullAnimation, wxPoint(8, 10),
                                       wxSize(312, 56), wxAC_DEFAULT_STYLE, "wxID_ANY");

    // The still picture shown while the logo is not playing. Without it the control simply
    // shows nothing then, so a missing or broken one is passed over without a message.
    platform::ResourceBytes still;
    if (images("static", still)) {
        wxLogNull quiet;
        wxMemoryInputStream stream(still.data, still.size);
        wxImage image(stream, wxBITMAP_TYPE_PNG);
        if (image.IsOk())
            logo_->SetInactiveBitmap(wxBitmap(image));
    }

    platform::ResourceBytes logo;
    if (images("logo", logo)) {
        wxMemoryInputStream stream(logo.data, logo.size);
        logo_->Load(stream, wxANIMATION_TYPE_ANY);
    } else {
        wxLogError(_("Failed to load icons from resource"));
    }

    auto* purposeText = new wxStaticText(
        this, ID_STATICTEXT2, _("Custom Launcher for Grand Theft Auto: San Andreas"),
        wxPoint(0, 100), wxSize(ClientWidth, 16), wxALIGN_CENTRE, "ID_STATICTEXT2");
    auto* toolkitText = new wxStaticText(
        this, ID_STATICTEXT3, _("Made using the wxWidgets GUI Library (v3.1.4)"), wxPoint(0, 120),
        wxSize(ClientWidth, 16), wxALIGN_CENTRE, "ID_STATICTEXT3");
    auto* closingText = new wxStaticText(this, ID_STATICTEXT4, _(about::Closing), wxPoint(8, 160),
                                         wxSize(312, 16), wxALIGN_CENTRE, "ID_STATICTEXT4");

    // The toolkit's own links: GTK's are buttons, whose padding leaves no room for four in a row.
    const long linkStyle = wxHL_CONTEXTMENU | wxHL_ALIGN_CENTRE;
    auto* studioLink = new wxGenericHyperlinkCtrl(this, ID_HYPERLINKCTRL1, _(about::StudioName),
                                                  about::WebSite, wxPoint(16, 144), wxSize(104, 15),
                                                  linkStyle, "ID_HYPERLINKCTRL1");
    auto* donateLink = new wxGenericHyperlinkCtrl(this, ID_HYPERLINKCTRL2, _("Donate"),
                                                  about::DonationPage, wxPoint(264, 144),
                                                  wxSize(48, 15), linkStyle, "ID_HYPERLINKCTRL2");
    auto* firstSocialLink = new wxGenericHyperlinkCtrl(
        this, ID_HYPERLINKCTRL3, _("Twitter 1"), about::FirstSocialPage, wxPoint(128, 144),
        wxSize(56, 15), linkStyle, "ID_HYPERLINKCTRL3");
    auto* secondSocialLink = new wxGenericHyperlinkCtrl(
        this, ID_HYPERLINKCTRL4, _("Twitter 2"), about::SecondSocialPage, wxPoint(192, 144),
        wxSize(56, 15), linkStyle, "ID_HYPERLINKCTRL4");
    // In the system's colour for links, as GTK's own links have it.
    for (wxGenericHyperlinkCtrl* link :
         {studioLink, donateLink, firstSocialLink, secondSocialLink}) {
        // Read as a link with its text, where it leads as its description; Space and Enter
        // open it.
        accessibility::DescribeLink(link, link->GetLabel(), link->GetURL());
        link->SetFont(LinkFont());
        link->SetNormalColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT));
    }

    for (wxStaticText* text : {creditText, purposeText, toolkitText, closingText})
        FitText(text);
    LayOutLinkRow({studioLink, firstSocialLink, secondSocialLink, donateLink}, 141);

    Centre(wxBOTH);
    // The logo plays while the box is on the screen, and only then: a frame drawn before the
    // box is shown would land on the screen itself, outside any window.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown()) {
            StopLogo();
            return;
        }
        CallAfter([this] {
            if (IsShownOnScreen())
                PlayLogo();
        });
    });
    // Escape closes the box, as it does any dialog (it has no Cancel button to do it).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            EndDialog(wxID_CANCEL);
        else
            event.Skip();
    });
}

void AboutDialog::PlayLogo() {
    logo_->Play();
}

void AboutDialog::StopLogo() {
    logo_->Stop();
}

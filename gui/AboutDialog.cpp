// The About box, laid out from its design like the main window.
#include "gui/AboutDialog.h"

#include "gui/Accessibility.h"
#include "gui/LaunchOption.h"
#include "gui/Layout.h"

#include "core/platform/Resources.h"

#include <wx/animate.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/generic/animate.h>
#include <wx/hyperlink.h> // also declares wxGenericHyperlinkCtrl
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

// Ids are taken from the generator when the program starts, in this order.
const long AboutDialog::ID_STATICTEXT1 = wxNewId();
const long AboutDialog::ID_STATICTEXT2 = wxNewId();
const long AboutDialog::ID_STATICTEXT3 = wxNewId();
const long AboutDialog::ID_STATICTEXT4 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL1 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL2 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL3 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL4 = wxNewId();
const long AboutDialog::ID_STATICTEXT5 = wxNewId();
const long AboutDialog::ID_TEXTCTRL1 = wxNewId();
const long AboutDialog::ID_BUTTON1 = wxNewId();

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

// The links' font: the system's GUI font in bold.
wxFont LinkFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

// The toolkit's own drawing of an animation, at the size the control is given: every frame, and
// the still picture, is scaled to the whole control (the design's size at the display's DPI).
// Frames are drawn only when the control is painted, never straight onto the screen: nothing of
// the logo lands outside the control, or anywhere while the box is not shown.
class ScaledAnimationCtrl : public wxGenericAnimationCtrl {
public:
    explicit ScaledAnimationCtrl(wxWindow* parent)
        : wxGenericAnimationCtrl(parent, wxID_ANY, wxNullAnimation, wxDefaultPosition,
                                 wxDefaultSize, wxAC_DEFAULT_STYLE, "wxID_ANY") {
        // Bound here, these come before the toolkit's own handlers of the control, which draw
        // at the animation's own size.
        Bind(wxEVT_PAINT, &ScaledAnimationCtrl::OnScaledPaint, this);
        Bind(wxEVT_TIMER, &ScaledAnimationCtrl::OnNextFrame, this);
    }

    // Plays the animation from its first frame, looping.
    bool Play() override {
        if (!m_animation.IsOk())
            return false;
        m_looped = true;
        m_currentFrame = 0;
        if (!RebuildBackingStoreUpToFrame(0))
            return false;
        m_isPlaying = true;
        Refresh(false);
        m_timer.Start(std::max(1, m_animation.GetDelay(0)), true);
        return true;
    }

protected:
    // The design's size at the control's DPI: the animation's own, or the still picture's.
    wxSize DoGetBestSize() const override {
        if (m_animation.IsOk())
            return FromDIP(m_animation.GetSize());
        if (m_bmpStatic.IsOk())
            return FromDIP(m_bmpStatic.GetDefaultSize());
        return wxSize(0, 0);
    }

private:
    void OnNextFrame(wxTimerEvent&) {
        if (++m_currentFrame >= m_animation.GetFrameCount()) {
            if (!m_looped) {
                Stop();
                return;
            }
            m_currentFrame = 0;
        }
        IncrementalUpdateBackingStore();
        Refresh(false);
        m_timer.Start(std::max(1, m_animation.GetDelay(m_currentFrame)), true);
    }

    void OnScaledPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        const wxBitmap& store = GetBackingStore();
        if (!store.IsOk()) {
            dc.SetBackground(wxBrush(GetBackgroundColour()));
            dc.Clear();
            return;
        }
        // While it plays, the frames are drawn in the store's corner of the animation's size
        // (the store may be larger, left by a still picture of the display's size).
        wxSize from = store.GetSize();
        if (IsPlaying())
            from.DecTo(m_animation.GetSize());
        const wxSize to = GetClientSize();
        if (from.x <= 0 || from.y <= 0 || to.x <= 0 || to.y <= 0)
            return;
        const wxBitmap picture = from == store.GetSize() ? store : store.GetSubBitmap(wxRect(from));
        if (from == to) {
            dc.DrawBitmap(picture, 0, 0);
            return;
        }
        wxImage image = picture.ConvertToImage();
        // The logo's pixels stay sharp at a whole multiple of its size (200 %); other sizes are
        // smoothed.
        const bool whole =
            to.x % from.x == 0 && to.y % from.y == 0 && to.x / from.x == to.y / from.y;
        image.Rescale(to.x, to.y, whole ? wxIMAGE_QUALITY_NEAREST : wxIMAGE_QUALITY_HIGH);
        dc.DrawBitmap(wxBitmap(image), 0, 0);
    }
};

} // namespace

AboutDialog::AboutDialog(wxWindow* parent, const platform::ResourceSource& images) {
    Create(parent, wxID_ANY, _("About"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSTAY_ON_TOP | wxSYSTEM_MENU | wxCLOSE_BOX, "wxID_ANY");
    const AboutLayout& layout = AboutBoxLayout();
    SetClientSize(FromDIP(layout.client));
    SetForegroundColour(wxColour(255, 255, 255));
    SetBackgroundColour(wxColour(0, 0, 0));

    auto* creditText =
        new wxStaticText(this, ID_STATICTEXT1, wxEmptyString, layout.creditText.GetPosition(),
                         layout.creditText.GetSize(), wxALIGN_CENTRE, "ID_STATICTEXT1");
    // The day this program was built, "Mmm d yyyy".
    creditText->SetLabel(_(about::Credit) + " (" + BuildDateFromCompilerDate(__DATE__) + ")");

    logo_ = new ScaledAnimationCtrl(this);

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

    new wxStaticText(this, ID_STATICTEXT2, _("Custom Launcher for Grand Theft Auto: San Andreas"),
                     layout.purposeText.GetPosition(), layout.purposeText.GetSize(), wxALIGN_CENTRE,
                     "ID_STATICTEXT2");
    new wxStaticText(this, ID_STATICTEXT3, _("Made using the wxWidgets GUI Library (v3.1.4)"),
                     layout.toolkitText.GetPosition(), layout.toolkitText.GetSize(), wxALIGN_CENTRE,
                     "ID_STATICTEXT3");
    new wxStaticText(this, ID_STATICTEXT4, _(about::Closing), layout.closingText.GetPosition(),
                     layout.closingText.GetSize(), wxALIGN_CENTRE, "ID_STATICTEXT4");

    // The toolkit's own links: GTK's are buttons, whose padding leaves no room for four in a row.
    const long linkStyle = wxHL_CONTEXTMENU | wxHL_ALIGN_CENTRE;
    const struct {
        long id;
        const char* label;
        const char* url;
        wxRect place;
        const char* name;
    } links[] = {
        {ID_HYPERLINKCTRL1, about::StudioName, about::WebSite, layout.studioLink,
         "ID_HYPERLINKCTRL1"},
        {ID_HYPERLINKCTRL2, "Donate", about::DonationPage, layout.donateLink, "ID_HYPERLINKCTRL2"},
        {ID_HYPERLINKCTRL3, "Twitter 1", about::FirstSocialPage, layout.firstSocialLink,
         "ID_HYPERLINKCTRL3"},
        {ID_HYPERLINKCTRL4, "Twitter 2", about::SecondSocialPage, layout.secondSocialLink,
         "ID_HYPERLINKCTRL4"},
    };
    for (const auto& l : links) {
        auto* link =
            new wxGenericHyperlinkCtrl(this, l.id, wxGetTranslation(l.label), l.url,
                                       l.place.GetPosition(), l.place.GetSize(), linkStyle, l.name);
        link->SetFont(LinkFont());
        // In the system's colour for links, as GTK's own links have it.
        link->SetNormalColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT));
        // Read as a link with its text, where it leads as its description; Space and Enter
        // open it.
        accessibility::DescribeLink(link, link->GetLabel(), link->GetURL());
    }

    // The line for a launcher's options, for this machine's copy of the program, and its copy.
    new wxStaticText(this, ID_STATICTEXT5,
                     _("Steam launch options (Lutris: command prefix; Heroic: wrapper):"),
                     layout.launchCaption.GetPosition(), layout.launchCaption.GetSize(),
                     wxALIGN_CENTRE, "ID_STATICTEXT5");
    auto* line = new wxTextCtrl(this, ID_TEXTCTRL1, ThisProgramsLaunchOptionLine(),
                                layout.launchLine.GetPosition(), layout.launchLine.GetSize(),
                                wxTE_READONLY, wxDefaultValidator, "ID_TEXTCTRL1");
    line->SetForegroundColour(wxColour(0, 0, 0));
    line->SetBackgroundColour(wxColour(255, 255, 255));
    auto* copy = new wxButton(this, ID_BUTTON1, _("Copy"), layout.copyButton.GetPosition(),
                              layout.copyButton.GetSize(), 0, wxDefaultValidator, "ID_BUTTON1");
    copy->Bind(wxEVT_BUTTON, [line](wxCommandEvent&) { CopyToClipboard(line->GetValue()); });

    LayOut();
    // Moved to a screen of another DPI, the box is laid out again for it.
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        event.Skip();
        LayOut();
    });

    Centre(wxBOTH);
    // The logo plays while the box is on the screen, and only then.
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

void AboutDialog::LayOut() {
    const AboutLayout& design = AboutBoxLayout();
    // The box's rows from the top down, each in the middle: the logo, the credit line, the two
    // lines about the program, the row of links, the closing line.
    const auto place = [this](wxWindow* control, const wxRect& rect) {
        if (auto* link = dynamic_cast<wxGenericHyperlinkCtrl*>(control)) {
            // A link places its text by its best size, which on Windows it measures in another
            // font than it draws with: it is told the size of the text it draws.
            link->CacheBestSize(link->GetTextExtent(link->GetLabel()));
        }
        return Placement{control, rect, control == logo_ ? Grows::Picture : Grows::Both};
    };
    const std::vector<std::vector<Placement>> rows = {
        {place(logo_, design.logo)},
        {place(FindWindow(ID_STATICTEXT1), design.creditText)},
        {place(FindWindow(ID_STATICTEXT2), design.purposeText)},
        {place(FindWindow(ID_STATICTEXT3), design.toolkitText)},
        {place(FindWindow(ID_HYPERLINKCTRL1), design.studioLink),
         place(FindWindow(ID_HYPERLINKCTRL3), design.firstSocialLink),
         place(FindWindow(ID_HYPERLINKCTRL4), design.secondSocialLink),
         place(FindWindow(ID_HYPERLINKCTRL2), design.donateLink)},
        {place(FindWindow(ID_STATICTEXT5), design.launchCaption)},
        {Placement{FindWindow(ID_TEXTCTRL1), design.launchLine, Grows::Height},
         place(FindWindow(ID_BUTTON1), design.copyButton)},
        {place(FindWindow(ID_STATICTEXT4), design.closingText)},
    };
    SetClientSize(FitCentredRows(this, rows, design.client));
}

void AboutDialog::PlayLogo() {
    logo_->Play();
}

void AboutDialog::StopLogo() {
    logo_->Stop();
}

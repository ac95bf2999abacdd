// The About box, laid out control by control at fixed positions.
#include "ui/AboutDialog.h"

#include "platform/Resources.h"

#include <wx/animate.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/stattext.h>

// Ids are taken from the generator when the program starts, in this order.
const long AboutDialog::ID_STATICTEXT1 = wxNewId();
const long AboutDialog::ID_STATICTEXT2 = wxNewId();
const long AboutDialog::ID_STATICTEXT3 = wxNewId();
const long AboutDialog::ID_STATICTEXT4 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL1 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL2 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL3 = wxNewId();
const long AboutDialog::ID_HYPERLINKCTRL4 = wxNewId();

// The table is empty because the dialog handles no events of its own, but the declaration in the
// class still needs this definition.
wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog) wxEND_EVENT_TABLE()

    wxString BuildDateFromCompilerDate(const char* date) {
    wxString result;
    if (date == nullptr)
        return result;
    for (const char* p = date; *p != '\0'; ++p) {
        // A space is dropped at the start or after another space, so "Feb  7 2021" loses its
        // second one and gives "Feb 7 2021". Emptiness is tested first because Last() must not be
        // called on an empty string.
        if (*p == ' ' && (result.empty() || result.Last() == ' '))
            continue;
        result += *p;
    }
    // Runs are already down to one space, so removing a single one is enough.
    if (!result.empty() && result.Last() == ' ')
        result.RemoveLast();
    return result;
}

namespace {
// The links' font: the system's GUI font in bold.
wxFont LinkFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // wxFont copies its shared data before a change, so the system's own font stays as it was.
    font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}
} // namespace

AboutDialog::AboutDialog(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&) {
    // __DATE__ is the day this source file was compiled, so a build that does not recompile it
    // keeps the earlier date. It is set first because the credit label below uses it.
    BuildDate = BuildDateFromCompilerDate(__DATE__);

    // The window is made here, not by the base constructor, and must exist before any control is
    // placed in it. The style has no resizable border, which suits the fixed positions.
    Create(parent, wxID_ANY, _("About"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSTAY_ON_TOP | wxSYSTEM_MENU | wxCLOSE_BOX, "wxID_ANY");
    SetClientSize(wxSize(326, 180));
    // The colours are set before the controls are made, because children take them from the parent
    // when they are created.
    SetForegroundColour(wxColour(255, 255, 255));
    SetBackgroundColour(wxColour(0, 0, 0));

    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, wxEmptyString, wxPoint(8, 80),
                                   wxSize(312, 16), wxALIGN_CENTRE, "ID_STATICTEXT1");
    // Only the credit is looked up for translation. The date is added as it is, giving for example
    // "Brimvale by Quenlyn's Lab (Feb 27 2021)".
    StaticText1->SetLabel(_(about::Credit) + " (" + BuildDate + ")");

    LogoAnimation = new wxAnimationCtrl(this, wxID_ANY, wxNullAnimation, wxPoint(8, 10),
                                        wxSize(312, 56), wxAC_DEFAULT_STYLE, "wxID_ANY");

    // The still picture shown while the logo is not playing. Without it the control simply
    // shows nothing then, so a missing or broken one is passed over without a message.
    platform::ResourceBytes still;
    if (platform::LoadResource("static", still)) {
        wxLogNull quiet;
        // The stream reads the resource's bytes in place without copying them, so they must stay
        // valid until the image is decoded.
        wxMemoryInputStream stream(still.data, still.size);
        wxImage image(stream, wxBITMAP_TYPE_PNG);
        if (image.IsOk())
            LogoAnimation->SetInactiveBitmap(wxBitmap(image));
    }

    platform::ResourceBytes logo;
    // Unlike the still picture, a missing logo is reported, yet the rest of the dialog is built
    // all the same.
    if (platform::LoadResource("logo", logo)) {
        wxMemoryInputStream stream(logo.data, logo.size);
        LogoAnimation->Load(stream, wxANIMATION_TYPE_ANY);
    } else {
        wxLogError(_("Failed to load icons from resource"));
    }

    // This line starts at 0 and is 328 wide, the credit starts at 8 and is 312 wide, so both are
    // centred on column 164.
    StaticText2 = new wxStaticText(
        this, ID_STATICTEXT2, _("Custom Launcher for Grand Theft Auto: San Andreas"),
        wxPoint(0, 100), wxSize(328, 16), wxALIGN_CENTRE, "ID_STATICTEXT2");
    StaticText3 =
        new wxStaticText(this, ID_STATICTEXT3, _("Made using the wxWidgets GUI Library (v3.1.4)"),
                         wxPoint(0, 120), wxSize(328, 16), wxALIGN_CENTRE, "ID_STATICTEXT3");
    StaticText4 = new wxStaticText(this, ID_STATICTEXT4, _(about::Closing), wxPoint(8, 160),
                                   wxSize(312, 16), wxALIGN_CENTRE, "ID_STATICTEXT4");

    const long linkStyle = wxHL_CONTEXTMENU | wxHL_ALIGN_CENTRE;
    HyperlinkCtrl1 =
        new wxHyperlinkCtrl(this, ID_HYPERLINKCTRL1, _(about::StudioName), about::WebSite,
                            wxPoint(16, 144), wxSize(104, 15), linkStyle, "ID_HYPERLINKCTRL1");
    HyperlinkCtrl1->SetFont(LinkFont());
    // Second in creation but last in the row, at x 264 after the links at 128 and 192. The order
    // of creation also sets the Tab order.
    HyperlinkCtrl2 =
        new wxHyperlinkCtrl(this, ID_HYPERLINKCTRL2, _("Donate"), about::DonationPage,
                            wxPoint(264, 144), wxSize(48, 15), linkStyle, "ID_HYPERLINKCTRL2");
    HyperlinkCtrl2->SetFont(LinkFont());
    HyperlinkCtrl3 =
        new wxHyperlinkCtrl(this, ID_HYPERLINKCTRL3, _("Twitter 1"), about::FirstSocialPage,
                            wxPoint(128, 144), wxSize(56, 15), linkStyle, "ID_HYPERLINKCTRL3");
    HyperlinkCtrl3->SetFont(LinkFont());
    HyperlinkCtrl4 =
        new wxHyperlinkCtrl(this, ID_HYPERLINKCTRL4, _("Twitter 2"), about::SecondSocialPage,
                            wxPoint(192, 144), wxSize(56, 15), linkStyle, "ID_HYPERLINKCTRL4");
    HyperlinkCtrl4->SetFont(LinkFont());

    // Comes after the size is set, since the position is worked out from it.
    Centre(wxBOTH);
}

// The controls are children of the dialog, and wxWidgets deletes them with it, so the pointers
// need no clean-up.
AboutDialog::~AboutDialog() {}

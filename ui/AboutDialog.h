// The About box: the animated logo, the credits and four links, all at fixed places on a black
// dialog with white text.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxGenericAnimationCtrl;
class wxGenericHyperlinkCtrl;
class wxStaticText;

// The words and addresses the About box shows about the program and its maker.
namespace about {
constexpr const char* Credit = "Brimvale by Quenlyn's Lab";
constexpr const char* Closing = "2021 - Quenlyn's Lab";
constexpr const char* StudioName = "Quenlyn's Lab";
constexpr const char* WebSite = "https://quenlyns-lab.example/brimvale";
constexpr const char* FirstSocialPage = "https://social.example/@quenlynslab";
constexpr const char* SecondSocialPage = "https://social.example/@brimvale";
constexpr const char* DonationPage = "https://quenlyns-lab.example/donate";
} // namespace about

// Turns the compiler's __DATE__ ("Feb 27 2021", or "Feb  7 2021" with two spaces before a
// one-digit day) into "Feb 27 2021" / "Feb 7 2021": every run of spaces becomes one space.
wxString BuildDateFromCompilerDate(const char* date);

class AboutDialog : public wxDialog {
public:
    // Only the parent is used: the dialog always takes wxID_ANY and the default place and size.
    AboutDialog(wxWindow* parent, wxWindowID id = -1, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~AboutDialog() override;

    // The day this program was built, "Mmm d yyyy".
    wxString BuildDate;

    // The opener plays the logo while the dialog is shown and stops it afterwards. The toolkit's
    // own drawing of the animation, not GTK's: GTK's shows the still picture for the whole first
    // frame's delay and then starts at the second frame.
    wxGenericAnimationCtrl* LogoAnimation;

    wxStaticText* StaticText1;
    wxStaticText* StaticText2;
    wxStaticText* StaticText3;
    wxStaticText* StaticText4;
    // The toolkit's own drawing of links, not GTK's.
    wxGenericHyperlinkCtrl* HyperlinkCtrl1;
    wxGenericHyperlinkCtrl* HyperlinkCtrl2;
    wxGenericHyperlinkCtrl* HyperlinkCtrl3;
    wxGenericHyperlinkCtrl* HyperlinkCtrl4;

    // Window ids, allocated once at program start in this order.
    static const long ID_STATICTEXT1;
    static const long ID_STATICTEXT2;
    static const long ID_STATICTEXT3;
    static const long ID_STATICTEXT4;
    static const long ID_HYPERLINKCTRL1;
    static const long ID_HYPERLINKCTRL2;
    static const long ID_HYPERLINKCTRL3;
    static const long ID_HYPERLINKCTRL4;

private:
    wxDECLARE_EVENT_TABLE();
};

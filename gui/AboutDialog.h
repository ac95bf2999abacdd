// The About box: the animated logo, the credits and four links on a black dialog with white
// text, laid out like the main window: its design (gui/Layout.h) scaled to the display's DPI and
// grown wherever a text needs more room.
#pragma once

#include "core/platform/Resources.h"

#include <wx/dialog.h>
#include <wx/string.h>

class wxGenericAnimationCtrl;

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
    // The dialog always takes wxID_ANY and the default place and size; its logo comes from
    // `images`.
    explicit AboutDialog(wxWindow* parent,
                         const platform::ResourceSource& images = platform::LoadResource);

    // The logo plays while the dialog is shown and stops afterwards.
    void PlayLogo();
    void StopLogo();

    // Window ids, allocated once at program start in this order.
    static const long ID_STATICTEXT1; // the credit line
    static const long ID_STATICTEXT2;
    static const long ID_STATICTEXT3;
    static const long ID_STATICTEXT4;    // the closing line
    static const long ID_HYPERLINKCTRL1; // the studio's site
    static const long ID_HYPERLINKCTRL2; // donations
    static const long ID_HYPERLINKCTRL3; // the first social page
    static const long ID_HYPERLINKCTRL4; // the second social page
    static const long ID_STATICTEXT5;    // the caption of the launch option's line
    static const long ID_TEXTCTRL1;      // the launch option's line
    static const long ID_BUTTON1;        // copies it

private:
    // Places the controls for the box's DPI and the size of their text.
    void LayOut();

    // The toolkit's own drawing of the animation, not GTK's: GTK's shows the still picture for
    // the whole first frame's delay and then starts at the second frame.
    wxGenericAnimationCtrl* logo_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

#include "gui/TitleBar.h"

#include "gui/AboutDialog.h"

#include <wx/animate.h>
#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/generic/animate.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <memory>

const long TitleBar::NormalStyle = wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX;
const long TitleBar::OnTopStyle = TitleBar::NormalStyle | wxSTAY_ON_TOP;

namespace {
// Where the pointer of a mouse event is on the screen, whichever window the event came to.
wxPoint PointerOnScreen(wxWindow* title, const wxMouseEvent& event) {
    wxWindow* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    return (window ? window : title)->ClientToScreen(event.GetPosition());
}
} // namespace

wxFont TitleFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(20);
    font.SetStyle(wxFONTSTYLE_NORMAL);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    font.SetFamily(wxFONTFAMILY_ROMAN);
    return font;
}

wxBitmapBundle QuitIcon(int side) {
    return wxArtProvider::GetBitmapBundle(wxART_QUIT, wxART_BUTTON, wxSize(side, side));
}

// At the quit icon's size: the toolkit's default size of some pictures differs from its size
// for buttons.
wxBitmapBundle AboutIcon(int side) {
    const wxSize size = QuitIcon(side).GetDefaultSize();
    const wxBitmapBundle folder =
        wxArtProvider::GetBitmapBundle(wxART_HELP_FOLDER, wxART_BUTTON, size);
    return folder.IsOk() ? folder : wxArtProvider::GetBitmapBundle(wxART_HELP, wxART_BUTTON, size);
}

namespace {
// A gear of eight teeth, white with a dark edge, `side` pixels square, on a clear ground: neither
// toolkit has a picture for settings on both systems (GTK's "help settings" is a font, Windows' a
// page like the About button's).
wxBitmap Gear(int side) {
    wxImage image(side, side);
    image.InitAlpha();
    std::fill(image.GetAlpha(), image.GetAlpha() + side * side, 0);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (gc) {
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        const double centre = side / 2.0;
        const double outer = side * 0.44, inner = side * 0.32, hole = side * 0.14;
        wxGraphicsPath path = gc->CreatePath();
        constexpr int Points = 32; // four to a tooth: two at its top, two at its foot
        for (int k = 0; k < Points; ++k) {
            const double angle = (k + 0.5) * 2 * M_PI / Points;
            const double radius = k % 4 < 2 ? outer : inner;
            const double x = centre + radius * std::cos(angle),
                         y = centre + radius * std::sin(angle);
            if (k == 0)
                path.MoveToPoint(x, y);
            else
                path.AddLineToPoint(x, y);
        }
        path.CloseSubpath();
        path.AddCircle(centre, centre, hole);
        // White inside a dark edge: seen on GTK's blue behind the button and on the light face
        // Windows gives a bitmap button.
        gc->SetBrush(*wxWHITE_BRUSH);
        gc->SetPen(wxPen(wxColour(64, 64, 64), std::max(1, side / 14)));
        gc->DrawPath(path, wxODDEVEN_RULE);
    }
    gc.reset(); // the drawing reaches the image when its context goes
    return wxBitmap(image);
}
} // namespace

wxBitmapBundle SettingsIcon(int textSide) {
    // At the quit icon's size, and at each common display scale of it (125 % to 200 %), so
    // that no scale shows a smaller one.
    const int side = QuitIcon(textSide).GetDefaultSize().GetHeight();
    wxVector<wxBitmap> sizes;
    for (const int percent : {100, 125, 150, 175, 200})
        sizes.push_back(Gear(side * percent / 100));
    return wxBitmapBundle::FromBitmaps(sizes);
}

TitleBar::TitleBar(wxFrame* frame, wxStaticText* title, wxBitmapButton* quitButton,
                   wxBitmapButton* aboutButton, platform::ResourceSource images,
                   wxBitmapButton* settingsButton)
    : frame_(frame), title_(title), images_(std::move(images)) {
    if (settingsButton)
        settingsButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (onSettings_)
                onSettings_();
        });
    title_->Bind(wxEVT_LEFT_DOWN, &TitleBar::OnLeftDown, this);
    title_->Bind(wxEVT_LEFT_UP, &TitleBar::OnLeftUp, this);
    title_->Bind(wxEVT_MOTION, &TitleBar::OnMotion, this);
    title_->Bind(wxEVT_RIGHT_UP, &TitleBar::OnRightUp, this);
    title_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &TitleBar::OnCaptureLost, this);
    quitButton->Bind(wxEVT_BUTTON, &TitleBar::OnQuit, this);
    frame_->Bind(wxEVT_CHAR_HOOK, &TitleBar::OnKey, this);
    aboutButton->Bind(wxEVT_BUTTON, &TitleBar::OnAbout, this);
}

void TitleBar::SetStayOnTop(bool onTop) {
    stayOnTop_ = onTop;
    frame_->SetWindowStyleFlag(onTop ? OnTopStyle : NormalStyle);
}

// On GTK the title text has no window of its own: once it holds the mouse, the moves and the
// release go to the window it is drawn on, its parent. So for the length of a drag the parent
// hands them to the title's handlers too.
void TitleBar::OnLeftDown(wxMouseEvent& event) {
    title_->CaptureMouse();
    grabOffset_ = PointerOnScreen(title_, event) - frame_->GetPosition();
    wxWindow* parent = title_->GetParent();
    parent->Unbind(wxEVT_MOTION, &TitleBar::OnMotion, this);
    parent->Unbind(wxEVT_LEFT_UP, &TitleBar::OnLeftUp, this);
    parent->Bind(wxEVT_MOTION, &TitleBar::OnMotion, this);
    parent->Bind(wxEVT_LEFT_UP, &TitleBar::OnLeftUp, this);
}

void TitleBar::OnMotion(wxMouseEvent& event) {
    if (event.GetEventObject() != title_) {
        // A move over the parent counts only while the title holds the mouse.
        event.Skip();
        if (!title_->HasCapture())
            return;
    }
    if (!event.Dragging() || !event.LeftIsDown())
        return;
    frame_->Move(PointerOnScreen(title_, event) - grabOffset_);
}

void TitleBar::OnLeftUp(wxMouseEvent& event) {
    if (event.GetEventObject() != title_)
        event.Skip();
    wxWindow* parent = title_->GetParent();
    parent->Unbind(wxEVT_MOTION, &TitleBar::OnMotion, this);
    parent->Unbind(wxEVT_LEFT_UP, &TitleBar::OnLeftUp, this);
    if (title_->HasCapture())
        title_->ReleaseMouse();
}

// The window has no caption to drag with the keyboard: Alt and an arrow key move it.
void TitleBar::OnKey(wxKeyEvent& event) {
    event.Skip();
    if (!event.AltDown() || event.ControlDown())
        return;
    constexpr int Step = 10;
    wxPoint by(0, 0);
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        by.x = -Step;
        break;
    case WXK_RIGHT:
        by.x = Step;
        break;
    case WXK_UP:
        by.y = -Step;
        break;
    case WXK_DOWN:
        by.y = Step;
        break;
    default:
        return;
    }
    event.Skip(false);
    frame_->Move(frame_->GetPosition() + by);
}

void TitleBar::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is gone already; there is nothing to release.
}

void TitleBar::OnRightUp(wxMouseEvent&) {
    SetStayOnTop(frame_->GetWindowStyleFlag() == NormalStyle);
}

void TitleBar::OnQuit(wxCommandEvent&) {
    frame_->Close();
}

void TitleBar::OnAbout(wxCommandEvent&) {
    AboutDialog dialog(nullptr, images_);
    dialog.ShowModal();
}

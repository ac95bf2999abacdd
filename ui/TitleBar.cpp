// The captionless window's own title bar: moving by the title text, stay on top, quit, About.
#include "ui/AboutDialog.h"
#include "ui/BrimvaleMain.h"

#include <wx/animate.h>
#include <wx/generic/animate.h>
#include <wx/stattext.h>

namespace {
// Where the pointer of a mouse event is on the screen, whichever window the event came to.
wxPoint PointerOnScreen(wxWindow* title, const wxMouseEvent& event) {
    wxWindow* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    return (window ? window : title)->ClientToScreen(event.GetPosition());
}
} // namespace

// On GTK the title text has no window of its own: once it holds the mouse, the moves and the
// release go to the window it is drawn on, its parent. So for the length of a drag the parent
// hands them to the title's handlers too.
void BrimvaleFrame::OnTitleLeftDown(wxMouseEvent& event) {
    StaticText3->CaptureMouse();
    GrabOffset = PointerOnScreen(StaticText3, event) - GetPosition();
    wxWindow* parent = StaticText3->GetParent();
    parent->Unbind(wxEVT_MOTION, &BrimvaleFrame::OnTitleMotion, this);
    parent->Unbind(wxEVT_LEFT_UP, &BrimvaleFrame::OnTitleLeftUp, this);
    parent->Bind(wxEVT_MOTION, &BrimvaleFrame::OnTitleMotion, this);
    parent->Bind(wxEVT_LEFT_UP, &BrimvaleFrame::OnTitleLeftUp, this);
}

void BrimvaleFrame::OnTitleMotion(wxMouseEvent& event) {
    if (event.GetEventObject() != StaticText3) {
        // A move over the parent counts only while the title holds the mouse.
        event.Skip();
        if (!StaticText3->HasCapture())
            return;
    }
    if (!event.Dragging() || !event.LeftIsDown())
        return;
    Move(PointerOnScreen(StaticText3, event) - GrabOffset);
}

void BrimvaleFrame::OnTitleLeftUp(wxMouseEvent& event) {
    if (event.GetEventObject() != StaticText3)
        event.Skip();
    wxWindow* parent = StaticText3->GetParent();
    parent->Unbind(wxEVT_MOTION, &BrimvaleFrame::OnTitleMotion, this);
    parent->Unbind(wxEVT_LEFT_UP, &BrimvaleFrame::OnTitleLeftUp, this);
    if (StaticText3->HasCapture())
        StaticText3->ReleaseMouse();
}

void BrimvaleFrame::OnTitleCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is gone already; there is nothing to release.
}

void BrimvaleFrame::OnTitleRightUp(wxMouseEvent&) {
    if (GetWindowStyleFlag() == NormalStyle) {
        SetWindowStyleFlag(OnTopStyle);
        StayOnTopFlag = true;
    } else {
        SetWindowStyleFlag(NormalStyle);
        StayOnTopFlag = false;
    }
}

void BrimvaleFrame::OnQuitClick(wxCommandEvent&) {
    Close();
}

void BrimvaleFrame::OnAboutClick(wxCommandEvent&) {
    AboutDialog* dialog = new AboutDialog(nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    dialog->LogoAnimation->Play();
    dialog->ShowModal();
    dialog->LogoAnimation->Stop();
    delete dialog;
}

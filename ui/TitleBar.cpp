// The captionless window's own title bar: moving by the title text, stay on top, quit, About.
#include "ui/AboutDialog.h"
#include "ui/BrimvaleMain.h"

#include <wx/animate.h>
#include <wx/stattext.h>

void BrimvaleFrame::OnTitleLeftDown(wxMouseEvent& event) {
    StaticText3->CaptureMouse();
    const wxPoint pointer = StaticText3->ClientToScreen(event.GetPosition());
    GrabOffset = pointer - GetPosition();
}

void BrimvaleFrame::OnTitleMotion(wxMouseEvent& event) {
    if (!event.Dragging() || !event.LeftIsDown())
        return;
    const wxPoint pointer = StaticText3->ClientToScreen(event.GetPosition());
    Move(pointer - GrabOffset);
}

void BrimvaleFrame::OnTitleLeftUp(wxMouseEvent&) {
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

void BrimvaleFrame::OnQuitClick(wxCommandEvent&) { Close(); }

void BrimvaleFrame::OnAboutClick(wxCommandEvent&) {
    AboutDialog* dialog = new AboutDialog(nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    dialog->LogoAnimation->Play();
    dialog->ShowModal();
    dialog->LogoAnimation->Stop();
    delete dialog;
}

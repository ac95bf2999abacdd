#include "gui/StatusLine.h"

#include "gui/Accessibility.h"

#include <wx/stattext.h>

StatusLine::StatusLine(wxStaticText* text) : text_(text) {}

void StatusLine::Tell(const wxString& message) {
    told_ = message;
    // As it is written: an ampersand in a save's name is no mnemonic.
    text_->SetLabelText(message);
    // The whole message, where its two lines cannot hold it.
    text_->SetToolTip(message);
    accessibility::Announce(text_, message);
}

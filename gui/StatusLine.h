// The window's line that tells what was done last: a restore, a delete, what the cap removed, a
// backup pass that failed, a new backup above the rows in sight. Each message takes the place of
// the one before, and screen readers read it as it comes.
#pragma once

#include <wx/string.h>

class wxStaticText;

class StatusLine {
public:
    explicit StatusLine(wxStaticText* text);

    void Tell(const wxString& message);
    wxString Told() const { return told_; }

private:
    wxStaticText* text_;
    wxString told_;
};

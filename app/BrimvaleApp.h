#pragma once

#include <wx/app.h>

class BrimvaleApp : public wxApp {
public:
    // "--uninstall" is handled here, before the toolkit opens the display, so that the settings
    // can be removed from a session without one.
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;

private:
    // Windows asks whether the session may end, then says that it ends.
    void OnSessionMayEnd(wxCloseEvent& event);
    void OnSessionEnds(wxCloseEvent& event);
};

// True when the command line asks for the settings to be removed: argument 1, whole and
// case-sensitive, and only argument 1.
bool IsUninstallRequest(int argc, const wxString* argv);

// What --help prints.
wxString UsageText();

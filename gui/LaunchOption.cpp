/*
 * Builds the launch option line from a program path, and puts text on the clipboard.
 */
#include "gui/LaunchOption.h"

#include <wx/clipbrd.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

wxString LaunchOptionLine(const wxString& programPath) {
    bool plain = !programPath.empty();
    for (const wxUniChar c : programPath)
        plain = plain && (wxIsalnum(c) || wxString("/\\._-:").Find(c) != wxNOT_FOUND);
    wxString quoted = programPath;
    // The backslash is replaced first: done later, it would double the ones put before the other
    // three. So /opt/my $x becomes "/opt/my \$x".
    if (!plain) {
        // (Inside double quotes a shell still reads these four.)
        for (const char* special : {"\\", "\"", "$", "`"})
            quoted.Replace(special, wxString("\\") + special);
        quoted = "\"" + quoted + "\"";
    }
    return quoted + " --wrap -- %command%";
}

wxString ThisProgramsLaunchOptionLine() {
    return LaunchOptionLine(wxStandardPaths::Get().GetExecutablePath());
}

void CopyToClipboard(const wxString& text) {
    if (!wxTheClipboard->Open()) {
        wxLogError(_("The clipboard could not be opened."));
        return;
    }
    // The clipboard owns the object from here on, so it is not deleted.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Flush(); // (kept for other programs after this one ends)
    wxTheClipboard->Close();
}

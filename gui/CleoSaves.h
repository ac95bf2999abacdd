// The "Delete CLEO saves" box: while it is ticked, every press of Run first removes the save
// folder of the CLEO script extension (`cleo/cleo_saves`) from the install folder, whose old
// saves make some scripts crash or freeze the game. The CLEO files kept in backups stay.
#pragma once

#include <wx/string.h>

class wxCheckBox;

// The CLEO save folder of `installFolder`, or empty when `installFolder` is no folder (empty,
// missing, a file): nothing outside an install folder is ever aimed at.
wxString CleoSavesFolder(const wxString& installFolder);

class CleoSaves {
public:
    explicit CleoSaves(wxCheckBox* box);

    // A press of Run is about to act on `installFolder`: with the box ticked, its CLEO save
    // folder goes with everything in it. What cannot be removed is reported, with why; the
    // press goes on either way.
    void BeforeRun(const wxString& installFolder);

private:
    wxCheckBox* box_;
};

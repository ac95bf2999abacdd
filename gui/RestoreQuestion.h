// The question before a restore that could lose some of the player's progress: the save in the
// slot and the backup side by side (their names, in-game dates and times, how much of the game
// each has done, when each was written), and the choice, keeping the save the default.
#pragma once

#include "core/saves/RestorePreview.h"

#include <wx/dialog.h>
#include <wx/string.h>

class RestoreQuestion : public wxDialog {
public:
    // Ids of what the box shows, for what reads it (a screen reader, a test).
    enum : int {
        ID_NOWTITLE = 6200,
        ID_BACKUPTITLE,
        ID_NOWTEXT = 6210, // the slot's save: name, date, completion, written (one id each, on)
        ID_BACKUPTEXT = 6220,
    };
    RestoreQuestion(wxWindow* parent, const saves::RestorePreview& preview, const wxString& slot);
};

// What one side tells, a line each: its name, its in-game date and time, how much of the game it
// has done, and when it was written; "No save" where there is none.
wxArrayString SideLines(const saves::SaveSide& side);

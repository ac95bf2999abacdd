// The program's message for a failure with, on a second line, why it happened when that is
// known: the player sees what failed and what to do about it.
#pragma once

#include <wx/string.h>

inline wxString WithReason(const wxString& message, const wxString& why) {
    return why.empty() ? message : message + "\n" + why;
}

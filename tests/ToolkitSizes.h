// What a control needs to show all it has, as the toolkit itself measures it now: GTK's own
// request for its widget, the system's own text measure of its text in its font on Windows.
// Independent of the layout's measuring (best sizes the toolkit cached, text extents through a
// device context), so that a layout that measures wrongly shows here.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

namespace testing_toolkit {

struct Fit {
    wxSize needed; // 0 where the toolkit asks for nothing of this control
    wxSize given;  // what the control has, as the toolkit has it
    wxString what; // how it was measured
};

// The room `control` needs and has, in the toolkit's own terms.
Fit FitOf(wxWindow* control);

} // namespace testing_toolkit

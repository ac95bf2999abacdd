// Names and descriptions that screen readers and other assistive technology read for controls
// whose toolkit widget has none of its own (bitmap buttons, spin controls, text fields, icons).
#pragma once

#include <wx/string.h>

class wxWindow;

namespace accessibility {

// Give `window` the accessible name (what is read for it) and description.
void Describe(wxWindow* window, const wxString& name, const wxString& description = wxString());

// Make `window` read as a link named `text` that leads to `url`.
void DescribeLink(wxWindow* window, const wxString& text, const wxString& url);

// Have assistive technology read `message` out now, the new text of `window`, a line of the
// window that tells what was done (where the focus is makes no difference).
void Announce(wxWindow* window, const wxString& message);

// The description assistive technology reads for `window`; empty where there is no way in.
wxString DescriptionOf(wxWindow* window);

} // namespace accessibility

// Where the toolkit has no way in to the platform's accessibility here, controls keep the names
// the toolkit gives them.
#include "gui/Accessibility.h"

#include <wx/window.h>

namespace accessibility {

void Describe(wxWindow*, const wxString&, const wxString&) {}

void DescribeLink(wxWindow*, const wxString&, const wxString&) {}

void Announce(wxWindow*, const wxString&) {}

wxString DescriptionOf(wxWindow*) {
    return wxString();
}

} // namespace accessibility

// Which row of a list the mouse pointer is over, from a mouse event's position as the list's
// rows received it. (GTK gives such positions in the rows' own area, below the header, which the
// toolkit's hit test does not expect.)
#pragma once

#include <wx/gdicmn.h>

class wxDataViewCtrl;

namespace listpointer {

// The row of `list` (a list model's row number) at `position` of a mouse event its rows got, or
// -1 over no row.
int RowAt(wxDataViewCtrl* list, const wxPoint& position);

} // namespace listpointer

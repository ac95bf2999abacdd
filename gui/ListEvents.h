// What a list's own widget tells that the toolkit does not pass on alike on every system: which
// row the mouse pointer is over, and the keyboard's request for a menu.
#pragma once

#include <wx/gdicmn.h>

#include <functional>

class wxDataViewCtrl;

namespace listevents {

// The row of `list` (a list model's row number) at `position` of a mouse event its rows got, or
// -1 over no row.
// (GTK gives such positions in the rows' own area, below the header, which the toolkit's hit test
// does not expect.)
int RowAt(wxDataViewCtrl* list, const wxPoint& position);

// Call `show` when the keyboard asks for the list's menu: the menu key or Shift+F10 while the
// list has the focus (GTK's "popup-menu"; elsewhere a context menu event from no mouse).
void OnMenuKey(wxDataViewCtrl* list, std::function<void()> show);

} // namespace listevents

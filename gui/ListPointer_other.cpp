#include "gui/ListPointer.h"

#include <wx/dataview.h>

namespace listpointer {

int RowAt(wxDataViewCtrl* list, const wxPoint& position) {
    // The generic list's rows have a window of their own, below the header; the hit test
    // measures from the list's own corner.
    const wxPoint inList = list->ScreenToClient(list->GetMainWindow()->ClientToScreen(position));
    wxDataViewItem item;
    wxDataViewColumn* column = nullptr;
    list->HitTest(inList, item, column);
    auto* model = dynamic_cast<wxDataViewListModel*>(list->GetModel());
    return item.IsOk() && model ? static_cast<int>(model->GetRow(item)) : -1;
}

} // namespace listpointer

#include "gui/ListPointer.h"

#include <wx/dataview.h>

namespace listpointer {

int RowAt(wxDataViewCtrl* list, const wxPoint& position) {
    // The generic list's rows have a window of their own, the one the hit test measures in.
    wxDataViewItem item;
    wxDataViewColumn* column = nullptr;
    list->HitTest(position, item, column);
    auto* model = dynamic_cast<wxDataViewListModel*>(list->GetModel());
    return item.IsOk() && model ? static_cast<int>(model->GetRow(item)) : -1;
}

} // namespace listpointer

#include "gui/ListEvents.h"

#include <wx/dataview.h>

namespace listevents {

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

void OnMenuKey(wxDataViewCtrl* list, std::function<void()> show) {
    // The system sends the keyboard's request as a context menu event with no position; a
    // right-click comes as the list's own item event instead.
    list->GetMainWindow()->Bind(wxEVT_CONTEXT_MENU, [show](wxContextMenuEvent& event) {
        if (event.GetPosition() == wxDefaultPosition)
            show();
        else
            event.Skip();
    });
}

} // namespace listevents

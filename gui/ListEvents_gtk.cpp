#include "gui/ListEvents.h"

#include <wx/dataview.h>

#include <gtk/gtk.h>

namespace listevents {

int RowAt(wxDataViewCtrl* list, const wxPoint& position) {
    GtkTreeView* view = GTK_TREE_VIEW(list->GtkGetTreeView());
    GtkTreePath* path = nullptr;
    // The rows' area is the tree view's bin window, where the event's position already is.
    if (!view || !gtk_tree_view_get_path_at_pos(view, position.x, position.y, &path, nullptr,
                                                nullptr, nullptr))
        return -1;
    const int depth = gtk_tree_path_get_depth(path);
    const int* indices = gtk_tree_path_get_indices(path);
    const int row = depth == 1 && indices ? indices[0] : -1;
    gtk_tree_path_free(path);
    return row;
}

namespace {
gboolean MenuKeyPressed(GtkWidget*, gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return TRUE; // the list's menu is shown
}
void ForgetShow(gpointer data, GClosure*) {
    delete static_cast<std::function<void()>*>(data);
}
} // namespace

void OnMenuKey(wxDataViewCtrl* list, std::function<void()> show) {
    GtkWidget* view = list->GtkGetTreeView();
    if (!view)
        return;
    // The tree view takes the keys first and turns them into its "popup-menu" signal.
    g_signal_connect_data(view, "popup-menu", G_CALLBACK(MenuKeyPressed),
                          new std::function<void()>(std::move(show)), ForgetShow,
                          static_cast<GConnectFlags>(0));
}

} // namespace listevents

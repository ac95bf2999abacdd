// On GTK the toolkit gives many controls no accessible name; ATK, which GTK's widgets carry,
// takes one directly.
#include "gui/Accessibility.h"

#include <wx/dataview.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace accessibility {
namespace {
AtkObject* AccessibleOf(wxWindow* window) {
    if (!window)
        return nullptr;
    // A list is read through its tree view, not the scrolled window around it.
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (auto* list = dynamic_cast<wxDataViewCtrl*>(window))
        widget = list->GtkGetTreeView();
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}
} // namespace

void Describe(wxWindow* window, const wxString& name, const wxString& description) {
    AtkObject* accessible = AccessibleOf(window);
    if (!accessible)
        return;
    atk_object_set_name(accessible, name.utf8_str());
    if (!description.empty())
        atk_object_set_description(accessible, description.utf8_str());
}

void DescribeLink(wxWindow* window, const wxString& text, const wxString& url) {
    Describe(window, text, url);
    if (AtkObject* accessible = AccessibleOf(window))
        atk_object_set_role(accessible, ATK_ROLE_LINK);
}

void Announce(wxWindow* window, const wxString& message) {
    AtkObject* accessible = AccessibleOf(window);
    if (!accessible)
        return;
    // A screen reader reads a notification when it comes into sight, wherever the focus is (a
    // label's new text it reads only while the label has the focus, which a label never has).
    atk_object_set_role(accessible, ATK_ROLE_NOTIFICATION);
    atk_object_set_name(accessible, message.utf8_str());
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (widget && gtk_widget_get_mapped(widget)) {
        gtk_widget_hide(widget);
        gtk_widget_show(widget);
    }
}

wxString DescriptionOf(wxWindow* window) {
    AtkObject* accessible = AccessibleOf(window);
    const char* description = accessible ? atk_object_get_description(accessible) : nullptr;
    return description ? wxString::FromUTF8(description) : wxString();
}

} // namespace accessibility

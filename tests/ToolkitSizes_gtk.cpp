// GTK: every native widget tells the least it can show itself in; a label, a button's or a
// check box's text, a frame's caption cannot be shown in less, and a widget given less is cut.
#include "tests/ToolkitSizes.h"

#include <wx/window.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace testing_toolkit {

Fit FitOf(wxWindow* control) {
    Fit fit;
    auto* widget = static_cast<GtkWidget*>(control->GetHandle());
    if (!widget || !gtk_widget_get_visible(widget))
        return fit;
    GtkAllocation given{};
    gtk_widget_get_allocation(widget, &given);
    fit.given = wxSize(given.width, given.height);
    if (GTK_IS_SCROLLED_WINDOW(widget)) {
        fit.what = "a scrolled view (its own rows scroll)";
        return fit;
    }
    if (G_OBJECT_TYPE(widget) == GTK_TYPE_ENTRY) {
        // A text field: its line of text (which scrolls sideways) in Pango's extent, with the
        // padding and border of the theme round it. (The theme's own least height is a look,
        // not room for the text.)
        PangoRectangle logical{};
        pango_layout_get_pixel_extents(gtk_entry_get_layout(GTK_ENTRY(widget)), nullptr, &logical);
        GtkStyleContext* style = gtk_widget_get_style_context(widget);
        const GtkStateFlags state = gtk_style_context_get_state(style);
        GtkBorder padding{}, border{};
        gtk_style_context_get_padding(style, state, &padding);
        gtk_style_context_get_border(style, state, &border);
        fit.needed =
            wxSize(0, logical.height + padding.top + padding.bottom + border.top + border.bottom);
        fit.what = "Pango's extent of the field's line with the theme's padding and border";
        return fit;
    }
    int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0;
    gtk_widget_get_preferred_width(widget, &minimumWidth, &naturalWidth);
    // The height it needs at the width it was given (a label that wraps needs more lines).
    gtk_widget_get_preferred_height_for_width(widget, given.width, &minimumHeight, &naturalHeight);
    fit.needed = wxSize(minimumWidth, minimumHeight);
    fit.what = wxString::Format("GTK's least request of %s", G_OBJECT_TYPE_NAME(widget));
    if (GTK_IS_LABEL(widget)) {
        // A label's whole text on the lines it has, as Pango lays it out in the label's font.
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(widget));
        PangoRectangle ink{}, logical{};
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        fit.needed.IncTo(wxSize(logical.width, logical.height));
        fit.what += wxString::Format(" and Pango's text extent (%d line(s))",
                                     pango_layout_get_line_count(layout));
        // A text shortened with an ellipsis is cut whatever its extent says.
        if (pango_layout_is_ellipsized(layout)) {
            fit.needed.x = std::max(fit.needed.x, given.width + 1);
            fit.what += ", ellipsized";
        }
    }
    return fit;
}

} // namespace testing_toolkit

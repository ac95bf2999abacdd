// GTK draws a check button's box at the size its theme's style sheet gives the "check" node; a
// style sheet of the widget's own gives it the text's size.
#include "gui/CheckBoxes.h"

#include "gui/MarkPictures.h"

#include <wx/checkbox.h>

#include <gtk/gtk.h>

#include <string>

void BoxAtTextSize(wxCheckBox* box) {
    auto* widget = static_cast<GtkWidget*>(box->GetHandle());
    if (!widget)
        return;
    // The side in pixels less the box's border of one pixel each way (the theme's 14 at a text
    // of 16 pixels).
    const int side = box->FromDIP(TextPictureSide(box)) - 2;
    if (side <= 14)
        return; // the theme's own size is as large
    GtkCssProvider* sheet = gtk_css_provider_new();
    // (The tick inside keeps the theme's size: scaled with -gtk-icon-transform it blurred and,
    // at a text scale of 2, covered the box.)
    const std::string css = "check { min-width: " + std::to_string(side) +
                            "px; min-height: " + std::to_string(side) + "px; }";
    gtk_css_provider_load_from_data(sheet, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(sheet),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(sheet);
}

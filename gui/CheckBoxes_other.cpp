// Elsewhere (Windows) the system draws a check box's box at the display's DPI itself.
#include "gui/CheckBoxes.h"

void BoxAtTextSize(wxCheckBox*) {}

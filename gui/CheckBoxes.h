// Check boxes drawn as large as their text. Windows draws a check box's box at the display's
// DPI by itself; GTK draws it at its theme's size, whatever the text size, unless told.
#pragma once

class wxCheckBox;

// Draw the box of `box` as large as a line of its text (MarkPictures.h), at least the system's
// own size.
void BoxAtTextSize(wxCheckBox* box);

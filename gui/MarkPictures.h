// The small pictures drawn beside text: a tick for a folder found, a cross for one not found, the
// warning sign of a copy that is no whole save, the library's magnifying glass. Drawn from a vector
// description at any size, so that they are as large as the text beside them at every text size and
// DPI.
#pragma once

#include <wx/bmpbndl.h>

class wxWindow;

// The side, in pixels independent of the DPI, of a picture beside the text of `window`: a line
// of its text, rounded down to the art's steps of 4 (16, 20, 24, 32...), never less than 16.
int TextPictureSide(wxWindow* window);

// The marks at `side` pixels independent of the DPI (a bundle draws them again for another DPI).
wxBitmapBundle TickMark(int side);
wxBitmapBundle CrossMark(int side);
wxBitmapBundle WarningMark(int side);
// The library's button: a magnifying glass, drawn alike on every system (the toolkits' own art
// has none on Windows).
wxBitmapBundle SearchMark(int side);

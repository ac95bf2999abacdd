// A pushpin, drawn for the backups list's mark column (the toolkit's art has none).
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

// A round red head and a grey needle slanting down to the left, edges smoothed by how much of
// each pixel the shape covers.
wxBitmap PinPicture(const wxSize& size);

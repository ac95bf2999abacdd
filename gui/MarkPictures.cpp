/*
 * Keeps each mark as SVG text and hands it out as a bitmap bundle, so one drawing serves every
 * size. TextPictureSide works out a side from a window's text height, and the mark functions take
 * such a side and render their own drawing at it. Nothing is cached or shared between calls: each
 * call parses its text anew.
 */
#include "gui/MarkPictures.h"

#include <wx/window.h>

#include <algorithm>

namespace {

// Each on a square of 16 units, rendered by the toolkit's SVG reader (nanosvg) at the size asked.
const char TickSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path d="M2.5 8.5 L6.2 12.2 L13.5 3.8" fill="none" stroke="#1f7a1f" stroke-width="3.2")"
    R"( stroke-linecap="round" stroke-linejoin="round"/>)"
    R"(<path d="M2.5 8.5 L6.2 12.2 L13.5 3.8" fill="none" stroke="#7ee07e" stroke-width="1.6")"
    R"( stroke-linecap="round" stroke-linejoin="round"/></svg>)";

// The same strokes are painted twice, wide and dark, then narrow and bright. The second covers the
// middle of the first and leaves a rim of (3.4 - 1.8) / 2 = 0.8 units on each side, so the order
// matters.
const char CrossSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path d="M3.5 3.5 L12.5 12.5 M12.5 3.5 L3.5 12.5" fill="none" stroke="#8b0f0f")"
    R"( stroke-width="3.4" stroke-linecap="round"/>)"
    R"(<path d="M3.5 3.5 L12.5 12.5 M12.5 3.5 L3.5 12.5" fill="none" stroke="#ff5a4a")"
    R"( stroke-width="1.8" stroke-linecap="round"/></svg>)";

// The triangle comes first because later shapes paint over it.
const char WarningSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path d="M8 1.2 L15.2 14.6 L0.8 14.6 Z" fill="#f6c915" stroke="#7a5c00")"
    R"( stroke-width="1" stroke-linejoin="round"/>)"
    R"(<path d="M8 5.2 L8 10" stroke="#222" stroke-width="1.9" stroke-linecap="round"/>)"
    R"(<circle cx="8" cy="12.4" r="1.05" fill="#222"/></svg>)";

// A magnifying glass: the library's search.
const char SearchSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path d="M10 10 L14.2 14.2" stroke="#3a3a3a" stroke-width="3" stroke-linecap="round"/>)"
    R"(<circle cx="6.6" cy="6.6" r="4.6" fill="#dbeeff" stroke="#3a3a3a" stroke-width="1.8"/>)"
    R"(</svg>)";

} // namespace

int TextPictureSide(wxWindow* window) {
    const int line = window->ToDIP(window->GetCharHeight());
    // The integer division drops the remainder: 23 gives 5 * 4 = 20, while 13 gives 12 and is
    // raised to 16.
    return std::max(16, line / 4 * 4);
}

wxBitmapBundle TickMark(int side) {
    // The art is const, so this picks the overload that parses a copy; nanosvg writes into the
    // text it reads.
    return wxBitmapBundle::FromSVG(TickSvg, wxSize(side, side));
}

wxBitmapBundle CrossMark(int side) {
    return wxBitmapBundle::FromSVG(CrossSvg, wxSize(side, side));
}

wxBitmapBundle WarningMark(int side) {
    return wxBitmapBundle::FromSVG(WarningSvg, wxSize(side, side));
}

wxBitmapBundle SearchMark(int side) {
    return wxBitmapBundle::FromSVG(SearchSvg, wxSize(side, side));
}

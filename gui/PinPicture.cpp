/*
 * Draws a pushpin pixel by pixel into an image with an alpha channel. For each pixel the distance
 * to the head's circle and to the needle's line becomes a coverage from 0 to 1, which is stored as
 * opacity.
 */
#include "gui/PinPicture.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>

wxBitmap PinPicture(const wxSize& size) {
    const int width = std::max(8, size.GetWidth());
    const int height = std::max(8, size.GetHeight());
    wxImage image(width, height);
    image.InitAlpha();
    // All measures scale with the shorter side, so the pin keeps its shape in an oblong picture
    // and sits at its top left.
    const double s = std::min(width, height);
    const double headX = 0.62 * s, headY = 0.36 * s, headRadius = 0.26 * s;
    const double fromX = 0.50 * s, fromY = 0.50 * s, toX = 0.10 * s, toY = 0.90 * s;
    const double halfNeedle = std::max(0.8, 0.06 * s);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double head =
                std::clamp(headRadius - std::hypot(px - headX, py - headY) + 0.5, 0.0, 1.0);
            // The distance to the needle's segment.
            const double dx = toX - fromX, dy = toY - fromY;
            // The nearest point along the needle, 0 at the head's end and 1 at the tip; the clamp
            // keeps it from running on past either end.
            const double t =
                std::clamp(((px - fromX) * dx + (py - fromY) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            const double needle = std::clamp(
                halfNeedle - std::hypot(px - (fromX + t * dx), py - (fromY + t * dy)) + 0.5, 0.0,
                1.0);
            // The head hides the needle's upper end, which starts inside the circle.
            if (head > 0) {
                image.SetRGB(x, y, 204, 36, 36);
                image.SetAlpha(x, y, static_cast<unsigned char>(255 * head));
            } else {
                image.SetRGB(x, y, 90, 90, 90);
                image.SetAlpha(x, y, static_cast<unsigned char>(255 * needle));
            }
        }
    }
    return wxBitmap(image);
}

// The images are compiled into the program as arrays.
#include "core/platform/Resources.h"

namespace resources {
extern const unsigned char icon_png[];
// The arrays are declared without a length, so sizeof cannot measure them here and each size is a
// symbol of its own.
extern const std::size_t icon_png_size;
extern const unsigned char logo_gif[];
extern const std::size_t logo_gif_size;
extern const unsigned char static_png[];
extern const std::size_t static_png_size;
} // namespace resources

namespace platform {

// Names match exactly, case included. `out` gets a pointer into the arrays, not a copy; an unknown
// name leaves it unchanged.
bool LoadResource(const wxString& name, ResourceBytes& out) {
    if (name == "aaaa")
        out = {resources::icon_png, resources::icon_png_size};
    else if (name == "logo")
        out = {resources::logo_gif, resources::logo_gif_size};
    else if (name == "static")
        out = {resources::static_png, resources::static_png_size};
    else
        return false;
    return true;
}

} // namespace platform

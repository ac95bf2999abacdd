// Images carried inside the program file, looked up by name like a system resource.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <functional>

namespace platform {

struct ResourceBytes {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// The bytes of a resource embedded in the program ("aaaa" the icon PNG, "logo" the GIF,
// "static" the PNG). False when there is none of that name.
bool LoadResource(const wxString& name, ResourceBytes& out);

// Where the windows take their images from: LoadResource, or a test's own.
using ResourceSource = std::function<bool(const wxString& name, ResourceBytes& out)>;

} // namespace platform

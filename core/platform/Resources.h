// Images carried inside the program file, looked up by name like a system resource.
#pragma once

#include <wx/string.h>

#include <cstddef>

namespace platform {

struct ResourceBytes {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// The bytes of a resource embedded in the program ("aaaa" the icon PNG, "logo" the GIF,
// "static" the PNG). False when there is none of that name.
bool LoadResource(const wxString& name, ResourceBytes& out);

// The resource as this system keeps it, hidden or not.
bool FindResourceBytes(const wxString& name, ResourceBytes& out);

// Hide or show a resource again, for checking how the program copes when one is missing.
void HideResource(const wxString& name, bool hidden);

} // namespace platform

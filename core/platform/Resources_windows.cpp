// The images are RCDATA resources of the program file, found by name.
#include "core/platform/Resources.h"

#include <windows.h>

namespace platform {

bool LoadResource(const wxString& name, ResourceBytes& out) {
    HRSRC found = ::FindResourceW(nullptr, name.wc_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!found)
        return false;
    HGLOBAL loaded = ::LoadResource(nullptr, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        return false;
    out = {static_cast<const unsigned char*>(data), ::SizeofResource(nullptr, found)};
    return true;
}

} // namespace platform

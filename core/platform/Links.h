// What a symbolic link says, for the systems where games run through Wine: a prefix's drive
// letters are links, relative ones included, followed the way the system follows them.
#pragma once

#include <wx/string.h>

namespace platform {

// The path a symbolic link at `path` holds, as written (a relative one stays relative); empty
// when `path` is no link or cannot be read.
wxString LinkText(const wxString& path);

} // namespace platform

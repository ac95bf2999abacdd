// Links and the paths they lead to, for the systems where games run through Wine: a prefix's
// drive letters are links, relative ones included, followed the way the system follows them;
// Wine's own programs are found through PATH.
#pragma once

#include <wx/string.h>

namespace platform {

// The path a symbolic link at `path` holds, as written (a relative one stays relative); empty
// when `path` is no link or cannot be read.
wxString LinkText(const wxString& path);

// The path `path` names with every link resolved; empty when it does not exist.
wxString ResolvedPath(const wxString& path);

// Full path of `program` found in the folders of the PATH variable, or empty.
wxString FindInPath(const wxString& program);

} // namespace platform

// Valve's text KeyValues format, the one Steam writes its list of game libraries in
// (steamapps/libraryfolders.vdf) and the manifest of each installed game (appmanifest_<id>.acf).
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <string>
#include <vector>

namespace steam {

// One entry: a key with either a text value or a block of further entries.
struct KeyValue {
    wxString key;
    wxString value;                 // empty for a block
    std::vector<KeyValue> children; // a block's entries in file order, duplicates kept
    bool isBlock = false;

    // The first child whose key equals `name` ignoring case, or nullptr.
    const KeyValue* Find(const wxString& name) const;
    // That child's value; empty when there is none or it is a block.
    wxString ValueOf(const wxString& name) const;
};

// The entries of a text or a file, or why there are none.
struct KeyValues {
    platform::Result read = platform::Result::Success();
    std::vector<KeyValue> top; // the entries at the top, in file order
};

// The entries of a whole text. A failure, with no entries, for text that is not UTF-8 or holds
// control bytes, for unbalanced braces, a key without a value, an unterminated string or
// condition, blocks nested deeper than any real file, and a text without a single entry; it says
// which, and on which line.
KeyValues ParseKeyValues(const std::string& utf8Text);

// The same for a file; also a failure, with the system's reason, when it cannot be read, and
// when it is no regular file or is over 4 MiB.
KeyValues ReadKeyValuesFile(const wxString& path);

} // namespace steam

// Valve's text KeyValues format, the one Steam writes its list of game libraries in
// (steamapps/libraryfolders.vdf) and the manifest of each installed game (appmanifest_<id>.acf).
#pragma once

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

// The entries of a whole text. False, with `top` left empty, for text that is not UTF-8 or holds
// control bytes, for unbalanced braces, a key without a value, an unterminated string or
// condition, blocks nested deeper than any real file, and a text without a single entry.
bool ParseKeyValues(const std::string& utf8Text, std::vector<KeyValue>& top);

// The same for a file; also false when it cannot be read, is no regular file or is over 4 MiB.
bool ReadKeyValuesFile(const wxString& path, std::vector<KeyValue>& top);

} // namespace steam

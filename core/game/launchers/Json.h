// Reading the launchers' JSON files (Heroic) as their own loader would: one object, its keys in
// file order, nesting no deeper than DepthLimit.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace launchers {

using Json = nlohmann::ordered_json;

// The JSON object of a file, its keys in file order (a key given twice keeps its place and takes
// the later value). A failure for anything else, saying why in the player's words: the system's
// reason the file could not be read, the parser's message (with the line and column), or what
// the file is instead.
struct JsonFile {
    platform::Result read = platform::Result::Success();
    Json root;
};
JsonFile LoadJsonObject(const wxString& path, size_t limit);

// The text `key` of the object `object`; empty when it is missing or no text, false when it is
// text that no path can be.
bool JsonPath(const Json& object, const char* key, wxString& path);

// The text `key` of the object `object`, or empty.
std::string JsonText(const Json& object, const char* key);

} // namespace launchers

// Reading the launchers' YAML files (Lutris, Bottles) as their own loader would: one document
// whose top level is a mapping, nesting no deeper than DepthLimit; a key given twice counts with
// its later value.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <yaml-cpp/yaml.h>

#include <cstddef>

namespace launchers {

// The one YAML document of a file whose top level is a mapping. A failure for anything else,
// saying why in the player's words: the system's reason the file could not be read, the
// parser's message (with the line and column), or what the file is instead.
struct YamlFile {
    platform::Result read = platform::Result::Success();
    YAML::Node root;
};
YamlFile LoadYamlMapping(const wxString& path, size_t limit);

// The value of `key` in the mapping `map`; a key given twice counts with its later value. An
// undefined node when there is none (or `map` is no mapping).
YAML::Node Child(const YAML::Node& map, const char* key);

// `node` as a path when it is text (quoted or plain, not null); false when it is text that no
// path can be. `path` is left empty for anything that is not text.
bool YamlPath(const YAML::Node& node, wxString& path);

} // namespace launchers

// The small text files the program keeps of its own beside the backups (what was learned of
// them, the player's pins and notes): a header line, lines of tab-separated fields, and a closing
// line with the number of lines before it and their digest, so that a file cut short or changed
// by hand is known as such. Written in one step: a whole new file put in place of the old one.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace saves {

// Bytes as lowercase hexadecimal digits, and back (false for anything else).
std::string Hex(const std::string& bytes);
bool FromHex(const std::string& hex, std::string& bytes);

// Decimal numbers as the records write them; false for anything else.
bool ParseNumber(const std::string& text, long long& value);
bool ParseUnsigned(const std::string& text, unsigned long long& value);

// A secret that seals a record file: its closing digest is then one that only a holder of the
// key can make (SipHash-2-4), so a file written by anyone else is known as such. 16 bytes.
using RecordKey = std::string;
constexpr size_t RecordKeyBytes = 16;

// The lines between `header` and the closing line of the record file `path`, each split at its
// tabs; none when there is no file. `damaged` (when given) tells a file that is there but is no
// whole record file of this kind. With `key`, only a file sealed with that key counts.
std::optional<std::vector<std::vector<std::string>>> ReadRecordFile(const wxString& path,
                                                                    const std::string& header,
                                                                    bool* damaged = nullptr,
                                                                    const RecordKey* key = nullptr);

// Write `lines` (fields without tabs or line breaks) under `header` to `path` in one step,
// making its folder when needed, sealed with `key` when given. On failure (with the system's
// reason) the old file stays as it was.
platform::Result WriteRecordFile(const wxString& path, const std::string& header,
                                 const std::vector<std::string>& lines,
                                 const RecordKey* key = nullptr);

// The keyed digest the sealed files close with: SipHash-2-4 of the `count` bytes at `bytes`
// under the 16-byte `key`.
uint64_t SealOf(const RecordKey& key, const char* bytes, size_t count);

} // namespace saves

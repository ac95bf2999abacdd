// Recognising the two known builds of the game executable and its large-address flag byte.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

namespace exe {

constexpr size_t ChunkSize = 8192;
constexpr size_t BufferSize = 32768;
constexpr long FlagOffset = 0x96;
constexpr uint32_t FlagClear = 0x0F;
constexpr uint32_t FlagSet = 0x2F;

enum class Build { Unknown, Usa10, Eur10 };

// Adds the executable's checksum to `sum`: the file is read in 8192-byte steps into the start
// of `buffer` (32768 bytes), and after every step all 8192 words of the whole buffer are added.
// On a short last read the rest of the chunk keeps the bytes of the chunk before. A failure, in
// the system's words, when the file cannot be opened or read (the sum is then unchanged).
platform::Result AddChecksum(const wxString& path, unsigned char* buffer, uint32_t& sum);

// The build that a final sum belongs to; a negative sum (as a signed number) is negated first.
Build BuildOfSum(uint32_t sum);

// The Run button's tooltip for a recognised build.
wxString BuildTooltip(Build build);

// The byte at the flag offset, or -1 when it cannot be read.
int ReadFlagByte(const wxString& path);

// Write `value` at the flag offset and nothing else. A failure, with the system's reason, when
// the file cannot be written or the byte is not written.
platform::Result WriteFlagByte(const wxString& path, unsigned char value);

// What one look at an executable found.
struct Identification {
    // Success when the file could be read; otherwise why not (the build is then Unknown).
    platform::Result read = platform::Result::Success();
    Build build = Build::Unknown;
    int flagByte = -1;     // the byte at the flag offset, -1 when unreadable or not recognised
    wxString fileIdentity; // to notice later that the file was replaced (see FileIdentity)
};

// Checksum the file at `path`, tell its build and, for a known build, read its flag byte.
Identification Identify(const wxString& path);

} // namespace exe

// What a save's own bytes tell about it beyond its name: the game's version, the in-game date
// and time, and how much of the game is done. Everything is read from bytes the caller already
// has, so showing the details costs no read of its own.
#pragma once

#include "core/saves/SaveSlots.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace saves {

// Enough of a file's first bytes to tell a whole save from a longer file: read this many (or the
// whole file) and pass them all.
constexpr size_t WholeSaveReadSize = static_cast<size_t>(SaveSize) + 1;

// `bytes` (all of a file, or its first WholeSaveReadSize bytes) are a whole save of the game's
// format: exactly SaveSize bytes, the last four of which hold the sum of all the bytes before
// them (an unsigned 32-bit number, little-endian).
bool IsWholeSave(std::string_view bytes);

struct SaveDetails {
    // The save's name as the list shows it (SaveNameFromHead); there for any bytes, whole save
    // or not.
    wxString name;
    // The bytes are a whole save (IsWholeSave). Only a whole save has any of the values below.
    bool whole = false;
    // Each of these only when the save holds a sane value for it, otherwise none.
    std::optional<uint32_t> versionId; // the game's version id, as stored
    std::optional<int> month;          // in-game month, 1 to 12
    std::optional<int> day;            // in-game day of the month, 1 to 31
    std::optional<int> hour;           // in-game hour, 0 to 23
    std::optional<int> minute;         // in-game minute, 0 to 59
    // Progress made over total progress, in percent, 0 to 100: none for a new game (total 0).
    std::optional<double> percentComplete;
};

// The details of the save whose bytes (all of the file, or its first WholeSaveReadSize bytes)
// are `bytes`. The layout: 28 blocks, each beginning with the five bytes "BLOCK" (no length
// field). The first block holds the version id (32-bit, little-endian) at offset 5, the name at
// 9 (100 bytes), the month, day, hour and minute as single bytes at 0x89 to 0x8C. The stats
// block, the 17th, begins with two little-endian 32-bit floats: progress made, total progress.
// The completion is read only when exactly 28 blocks are found, so that no other block's
// numbers are taken for it.
SaveDetails ReadSaveDetails(std::string_view bytes);
SaveDetails ReadSaveDetails(const std::vector<unsigned char>& bytes);

// The details for a backup's tooltip and accessible description: "Day 14, 21:37 · 34.6 %
// complete", each part only when it is known (the time needs both hour and minute); empty when
// none is.
wxString SaveDetailsText(const SaveDetails& details);

// What the backups list keeps of a save's details, in a few bytes for each of tens of thousands
// of backups: day 0, hour or minute 255 and completion -1 stand for none.
struct SaveFacts {
    uint8_t day = 0;
    uint8_t hour = 255;
    uint8_t minute = 255;
    int16_t permille = -1; // the completion in tenths of a percent, 0 to 1000
    bool operator==(const SaveFacts& other) const {
        return day == other.day && hour == other.hour && minute == other.minute &&
               permille == other.permille;
    }
    bool operator!=(const SaveFacts& other) const { return !(*this == other); }
};
SaveFacts FactsOf(const SaveDetails& details);
// The same text as SaveDetailsText gives for the details they were taken from.
wxString SaveFactsText(const SaveFacts& facts);

} // namespace saves

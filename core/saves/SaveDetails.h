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

// The sizes a whole save may have. The game's own saves are SaveSize bytes; large mods write
// saves of other sizes (197 KB and 227 KB are seen). The smallest holds the first block's fields
// (the version id, the name and the in-game date and time, up to 0x8C) and the sum after them.
// The largest is 4 MiB, twenty times the game's own size: every check reads a file up to it, and
// a larger file in a slot's place (a video, a disk image) is no save and is read no further than
// the game's own size.
constexpr size_t SmallestSave = 0x8D + 4;
constexpr size_t LargestSave = size_t(4) << 20;

// Enough of a file's first bytes to tell a whole save from a longer file: read this many (or the
// whole file) and pass them all. ReadSaveBytes (SaveSlots.h) reads what it takes.
constexpr size_t WholeSaveReadSize = LargestSave + 1;

// A file of `size` bytes that begins with `head` (at least its first five bytes) can be a whole
// save: its size is from SmallestSave to LargestSave, and it begins with the first block's
// marker, the five bytes "BLOCK". Whether it is one only the sum over all of it tells.
bool MayBeWholeSave(long long size, std::string_view head);

// `bytes` (all of a file, or its first WholeSaveReadSize bytes) are a whole save: they may be one
// (MayBeWholeSave), and their last four bytes hold the sum of all the bytes before them (an
// unsigned 32-bit number, little-endian). The game's own size or a mod's.
bool IsWholeSave(std::string_view bytes);

struct SaveDetails {
    // The save's name as the list shows it (SaveNameFromHead); there for any bytes, whole save
    // or not.
    wxString name;
    // The bytes are a whole save (IsWholeSave). Only a whole save of the game's own size has any
    // of the values below: a mod that writes saves of another size lays its blocks out its own
    // way (and keeps the version id of the game it runs on), so nothing but the name is read
    // from such a save.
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
// are `bytes`. The game's layout: 28 blocks, each beginning with the five bytes "BLOCK" (no
// length field), then padding up to SaveSize that repeats earlier bytes of the save, markers
// included (real saves hold 34 and 54 markers in all). The first block holds the version id
// (32-bit, little-endian) at offset 5, the name at 9 (100 bytes), the month, day, hour and minute
// as single bytes at 0x89 to 0x8C. The stats block, the 17th marker counted from the start,
// begins with two little-endian 32-bit floats: progress made, total progress. The completion is
// read only when at least 28 markers are found.
SaveDetails ReadSaveDetails(std::string_view bytes);
SaveDetails ReadSaveDetails(const std::vector<unsigned char>& bytes);

// The in-game date as the player reads it: "June 14" (the month's name translated), or "Day 14
// of the month" when the month is not known (`month` 0).
wxString InGameDateText(int month, int day);

// The details for a backup's tooltip and accessible description: "June 14, 21:37 · 34.6 %
// complete", each part only when it is known (the time needs both hour and minute); empty when
// none is.
wxString SaveDetailsText(const SaveDetails& details);

// What the backups list keeps of a save's details, in a few bytes for each of tens of thousands
// of backups: month 0, day 0, hour or minute 255 and completion -1 stand for none.
struct SaveFacts {
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 255;
    uint8_t minute = 255;
    int16_t permille = -1; // the completion in tenths of a percent, 0 to 1000
    bool operator==(const SaveFacts& other) const {
        return month == other.month && day == other.day && hour == other.hour &&
               minute == other.minute && permille == other.permille;
    }
    bool operator!=(const SaveFacts& other) const { return !(*this == other); }
};
SaveFacts FactsOf(const SaveDetails& details);
// The same text as SaveDetailsText gives for the details they were taken from.
wxString SaveFactsText(const SaveFacts& facts);

} // namespace saves

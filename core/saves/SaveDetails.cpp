#include "core/saves/SaveDetails.h"

#include <wx/intl.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace saves {

namespace {

constexpr std::string_view BlockMarker = "BLOCK";
constexpr size_t BlockCount = 28;
constexpr size_t StatsBlock = 16; // counting from 0
constexpr size_t VersionAt = 5;
constexpr size_t NameAt = 9;
constexpr size_t NameFieldSize = 100;
constexpr size_t MonthAt = 0x89, DayAt = 0x8A, HourAt = 0x8B, MinuteAt = 0x8C;

uint32_t LittleEndian32(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

float LittleEndianFloat(std::string_view bytes, size_t at) {
    static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559,
                  "the save's floats are IEEE 754 single precision");
    const uint32_t bits = LittleEndian32(bytes, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The sum of all `bytes`, as an unsigned 32-bit number. Eight bytes at a time: each of the four
// 16-bit lanes of `lanes` takes two bytes of every word, and is emptied before it can overflow
// (128 words of 0xFF make 65,280). A list of thousands of backups sums every one.
uint32_t ByteSum(std::string_view bytes) {
    constexpr uint64_t EvenBytes = 0x00FF00FF00FF00FFull;
    constexpr int WordsPerRound = 128;
    uint32_t sum = 0;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        uint64_t lanes = 0;
        for (int word = 0; word < WordsPerRound && at + 8 <= bytes.size(); ++word, at += 8) {
            uint64_t eight;
            std::memcpy(&eight, bytes.data() + at, sizeof eight);
            lanes += (eight & EvenBytes) + (eight >> 8 & EvenBytes);
        }
        sum += static_cast<uint32_t>((lanes & 0xFFFF) + (lanes >> 16 & 0xFFFF) +
                                     (lanes >> 32 & 0xFFFF) + (lanes >> 48));
    }
    for (; at < bytes.size(); ++at)
        sum += static_cast<unsigned char>(bytes[at]);
    return sum;
}

// The byte at `at` when it lies from `lowest` to `highest`, otherwise none.
std::optional<int> ByteIn(std::string_view bytes, size_t at, int lowest, int highest) {
    const int value = static_cast<unsigned char>(bytes[at]);
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Where the stats block begins: at the 17th marker counted from the start. What follows the 28th
// marker is padding that repeats earlier bytes of the save, markers included, so it is not looked
// at; fewer than 28 markers make no save of the game's layout. The name field is passed over: a
// name may read "BLOCK" too.
std::optional<size_t> StatsBlockAt(std::string_view bytes) {
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    std::optional<size_t> stats;
    size_t found = 1; // the first block's marker, at 0
    for (size_t at = body.find(BlockMarker, NameAt + NameFieldSize);
         at != std::string_view::npos && found < BlockCount;
         at = body.find(BlockMarker, at + BlockMarker.size())) {
        if (found == StatsBlock)
            stats = at;
        ++found;
    }
    if (found < BlockCount)
        return std::nullopt;
    return stats;
}

std::optional<double> PercentComplete(std::string_view bytes) {
    const std::optional<size_t> stats = StatsBlockAt(bytes);
    if (!stats)
        return std::nullopt;
    // Eleven more markers follow, so both floats lie inside the file.
    const size_t at = *stats + BlockMarker.size();
    const float made = LittleEndianFloat(bytes, at);
    const float total = LittleEndianFloat(bytes, at + 4);
    if (!std::isfinite(made) || !std::isfinite(total) || !(total > 0))
        return std::nullopt;
    const double percent = 100.0 * made / total;
    if (percent < 0 || percent > 100)
        return std::nullopt;
    return percent;
}

} // namespace

bool MayBeWholeSave(long long size, std::string_view head) {
    return size >= static_cast<long long>(SmallestSave) &&
           size <= static_cast<long long>(LargestSave) &&
           head.substr(0, BlockMarker.size()) == BlockMarker;
}

bool IsWholeSave(std::string_view bytes) {
    if (!MayBeWholeSave(static_cast<long long>(bytes.size()), bytes))
        return false;
    const size_t end = bytes.size() - 4;
    return ByteSum(bytes.substr(0, end)) == LittleEndian32(bytes, end);
}

SaveDetails ReadSaveDetails(std::string_view bytes) {
    SaveDetails details;
    details.name = SaveNameFromHead(bytes);
    details.whole = IsWholeSave(bytes);
    // The offsets below are those of the game's own layout, which only its own size tells.
    if (!details.whole || bytes.size() != static_cast<size_t>(SaveSize))
        return details;
    details.versionId = LittleEndian32(bytes, VersionAt);
    details.month = ByteIn(bytes, MonthAt, 1, 12);
    details.day = ByteIn(bytes, DayAt, 1, 31);
    details.hour = ByteIn(bytes, HourAt, 0, 23);
    details.minute = ByteIn(bytes, MinuteAt, 0, 59);
    details.percentComplete = PercentComplete(bytes);
    return details;
}

SaveDetails ReadSaveDetails(const std::vector<unsigned char>& bytes) {
    return ReadSaveDetails(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

wxString InGameDateText(int month, int day) {
    // The game's calendar: a month and its day, the month's name in the player's language.
    static const char* const months[] = {
        wxTRANSLATE("January"), wxTRANSLATE("February"), wxTRANSLATE("March"),
        wxTRANSLATE("April"),   wxTRANSLATE("May"),      wxTRANSLATE("June"),
        wxTRANSLATE("July"),    wxTRANSLATE("August"),   wxTRANSLATE("September"),
        wxTRANSLATE("October"), wxTRANSLATE("November"), wxTRANSLATE("December"),
    };
    if (month >= 1 && month <= 12)
        // TRANSLATORS: an in-game date, the month's name and the day: "June 14".
        return wxString::Format(_("%s %d"), wxGetTranslation(months[month - 1]), day);
    return wxString::Format(_("Day %d of the month"), day);
}

wxString SaveDetailsText(const SaveDetails& details) {
    wxString text;
    if (details.day)
        text = InGameDateText(details.month.value_or(0), *details.day);
    if (details.hour && details.minute) {
        if (!text.empty())
            text += ", ";
        text += wxString::Format("%02d:%02d", *details.hour, *details.minute);
    }
    if (details.percentComplete) {
        if (!text.empty())
            text += wxString(" ") + wxUniChar(0x00B7) + " "; // a middle dot
        // Always with a point: the same text whatever the system's number format.
        text += wxString::Format(_("%s %% complete"),
                                 wxString::FromCDouble(*details.percentComplete, 1));
    }
    return text;
}

SaveFacts FactsOf(const SaveDetails& details) {
    SaveFacts facts;
    if (details.month)
        facts.month = static_cast<uint8_t>(*details.month);
    if (details.day)
        facts.day = static_cast<uint8_t>(*details.day);
    if (details.hour && details.minute) {
        facts.hour = static_cast<uint8_t>(*details.hour);
        facts.minute = static_cast<uint8_t>(*details.minute);
    }
    if (details.percentComplete)
        facts.permille = static_cast<int16_t>(std::lround(*details.percentComplete * 10));
    return facts;
}

wxString SaveFactsText(const SaveFacts& facts) {
    SaveDetails details;
    if (facts.month >= 1 && facts.month <= 12)
        details.month = facts.month;
    if (facts.day >= 1 && facts.day <= 31)
        details.day = facts.day;
    if (facts.hour <= 23 && facts.minute <= 59) {
        details.hour = facts.hour;
        details.minute = facts.minute;
    }
    if (facts.permille >= 0 && facts.permille <= 1000)
        details.percentComplete = facts.permille / 10.0;
    return SaveDetailsText(details);
}

} // namespace saves

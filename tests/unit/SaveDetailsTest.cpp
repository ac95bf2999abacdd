/*
 * Checks how the bytes of a game save become facts and one line of text for the user. Most tests
 * fill in a SaveLayout, turn it into bytes, pass those to ReadSaveDetails and compare both the
 * optional fields and the text that SaveDetailsText makes of them. The expected values lean on the
 * layout's defaults, so June 14, 21:37 and 34.6 % turn up wherever a case leaves them alone. Some
 * tests also write the bytes to a temporary folder, so that the readers working from a file and
 * the backup catalogue must agree with the reader working from memory.
 */
#include "core/saves/SaveDetails.h"
#include "core/saves/SaveSlots.h"
#include "tests/TestCatalogue.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using testing_files::MakeDirs;
using testing_files::SaveLayout;
using testing_files::TempDir;
using testing_files::WithSum;
using testing_files::WriteFile;

namespace {

// Decodes the literal as UTF-8 whatever the locale. Built straight from a char pointer, a wxString
// would use the current locale's encoding, and the two bytes C2 B7 of the middle dot might not
// become one character.
wxString Utf8(const char* text) {
    return wxString::FromUTF8(text);
}

} // namespace

TEST(SaveDetails, AWholeSaveTellsItsVersionDateTimeAndCompletion) {
    struct Case {
        uint32_t version;
        int month, day, hour, minute;
        float made, total;
        const char* text;
    };
    // The percentage is made / total with one decimal: 64.7 / 187 gives 34.599, shown as 34.6, and
    // 1 / 187 gives 0.535, shown as 0.5. The dates take the first and last month, hour and minute,
    // and 9:05 shows that the time is padded to two digits while the day is not.
    const Case cases[] = {
        {0x35DA8175, 6, 14, 21, 37, 64.7f, 187, "June 14, 21:37 \xC2\xB7 34.6 % complete"},
        {0x65F3E583, 1, 1, 0, 0, 1, 187, "January 1, 00:00 \xC2\xB7 0.5 % complete"},
        {0x9345765E, 12, 31, 23, 59, 187, 187, "December 31, 23:59 \xC2\xB7 100.0 % complete"},
        {0x9A6EBE58, 3, 9, 9, 5, 0, 187, "March 9, 09:05 \xC2\xB7 0.0 % complete"},
    };
    for (const Case& c : cases) {
        SaveLayout layout;
        layout.version = c.version;
        layout.month = c.month;
        layout.day = c.day;
        layout.hour = c.hour;
        layout.minute = c.minute;
        layout.made = c.made;
        layout.total = c.total;
        const saves::SaveDetails details = saves::ReadSaveDetails(layout.Bytes());
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(details.whole);
        EXPECT_EQ("Grove Street", details.name);
        // The fallbacks lie outside what the cases use (0 for the version, -1 for the numbers), so
        // a missing value fails the comparison instead of throwing.
        EXPECT_EQ(c.version, details.versionId.value_or(0));
        EXPECT_EQ(c.month, details.month.value_or(-1));
        EXPECT_EQ(c.day, details.day.value_or(-1));
        EXPECT_EQ(c.hour, details.hour.value_or(-1));
        EXPECT_EQ(c.minute, details.minute.value_or(-1));
        // Must be an ASSERT: the next line dereferences the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(details.percentComplete.has_value());
        // The literal 100.0 makes this a double calculation on the stored floats. The tolerance of
        // 1e-9 is far below float precision, so a percentage worked out in float would fail here.
        EXPECT_NEAR(100.0 * c.made / c.total, *details.percentComplete, 1e-9);
        EXPECT_EQ(Utf8(c.text), saves::SaveDetailsText(details));
    }
}

TEST(SaveDetails, AValueOutOfItsRangeIsLeftOutAndTheOthersStay) {
    // The one value a case should lose. None stands for a change that must cost nothing.
    enum class Field { None, Month, Day, Hour, Minute, Percent };
    // Comparisons with NaN are false, so a check written as "reject if below or above" would let
    // it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An endless total is the sly one: 64.7 / infinity is 0, which looks like a valid percentage
    // unless the total itself is checked.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // Applied to a fresh default layout before its bytes are made, so the sum covers the
        // changed value and the save still counts as whole.
        std::function<void(SaveLayout&)> change;
        Field absent;
    };
    // Dates and times are tried just past their limits, at 0 and 13 for the month, 0 and 32 for
    // the day, 24 for the hour and 60 for the minute. The last case puts an extra marker in the
    // name, ahead of the later blocks; counting it as a block would move the stats block by one.
    const Case cases[] = {
        {"month 0", [](SaveLayout& s) { s.month = 0; }, Field::Month},
        {"month 13", [](SaveLayout& s) { s.month = 13; }, Field::Month},
        {"day 0", [](SaveLayout& s) { s.day = 0; }, Field::Day},
        {"day 32", [](SaveLayout& s) { s.day = 32; }, Field::Day},
        {"hour 24", [](SaveLayout& s) { s.hour = 24; }, Field::Hour},
        {"hour 255", [](SaveLayout& s) { s.hour = 255; }, Field::Hour},
        {"minute 60", [](SaveLayout& s) { s.minute = 60; }, Field::Minute},
        {"a new game: 0 of 0",
         [](SaveLayout& s) {
             // 0 / 0 has no value, so a game with no total yet gets no completion at all.
             s.made = 0;
             s.total = 0;
         },
         Field::Percent},
        {"a total below 0", [](SaveLayout& s) { s.total = -187; }, Field::Percent},
        {"more made than the total", [](SaveLayout& s) { s.made = 188; }, Field::Percent},
        {"less than nothing made", [](SaveLayout& s) { s.made = -1; }, Field::Percent},
        {"both below 0",
         [](SaveLayout& s) {
             // Two negatives divide to a believable 34.6 %, so looking at the quotient alone would
             // not catch this.
             s.made = -64.7f;
             s.total = -187;
         },
         Field::Percent},
        {"nothing made of a total below 0",
         [](SaveLayout& s) {
             // 0 / -187 is negative zero, which does not compare as below 0; the total's sign has
             // to be tested by itself.
             s.made = 0;
             s.total = -187;
         },
         Field::Percent},
        {"made not a number", [nan](SaveLayout& s) { s.made = nan; }, Field::Percent},
        {"total not a number", [nan](SaveLayout& s) { s.total = nan; }, Field::Percent},
        {"an endless total", [inf](SaveLayout& s) { s.total = inf; }, Field::Percent},
        {"endless progress", [inf](SaveLayout& s) { s.made = inf; }, Field::Percent},
        // Fewer markers than the 28 blocks: no save of the game's layout.
        {"27 blocks", [](SaveLayout& s) { s.blocks = 27; }, Field::Percent},
        {"a name reading BLOCK", [](SaveLayout& s) { s.name = "BLOCK"; }, Field::None},
    };
    for (const Case& c : cases) {
        SaveLayout layout;
        c.change(layout);
        const saves::SaveDetails details = saves::ReadSaveDetails(layout.Bytes());
        SCOPED_TRACE(c.what);
        // Wholeness rests on the marker and the sum, not on whether the values make sense.
        EXPECT_TRUE(details.whole);
        EXPECT_EQ(layout.version, details.versionId.value_or(0));
        // Each line checks both directions: the named field must be gone, and in the other cases
        // it must be there.
        EXPECT_EQ(c.absent != Field::Month, details.month.has_value());
        EXPECT_EQ(c.absent != Field::Day, details.day.has_value());
        EXPECT_EQ(c.absent != Field::Hour, details.hour.has_value());
        EXPECT_EQ(c.absent != Field::Minute, details.minute.has_value());
        EXPECT_EQ(c.absent != Field::Percent, details.percentComplete.has_value());
        // The text leaves out just the part of the value left out.
        const wxString when = c.absent == Field::Day     ? "21:37"
                              : c.absent == Field::Month ? "Day 14 of the month, 21:37"
                              : c.absent == Field::Hour || c.absent == Field::Minute
                                  ? "June 14"
                                  : "June 14, 21:37";
        // Losing the day takes the month out of the text too, and losing either half of the time
        // drops the whole time, since neither half is shown alone. The fields themselves stay set,
        // as checked above.
        EXPECT_EQ(c.absent == Field::Percent ? when : when + Utf8(" \xC2\xB7 34.6 % complete"),
                  saves::SaveDetailsText(details));
    }
}

// Real saves: after the 28 blocks comes padding that repeats earlier bytes of the save, markers
// and all, up to the game's size. The stats block is still the 17th marker from the start.
TEST(SaveDetails, TheCompletionOfARealSaveIsReadPastThePaddingThatRepeatsItsBlocks) {
    struct Case {
        const char* what;
        // `blocks` is the number of real blocks, `markers` the number wanted in the whole save
        // once padding is added. A `markers` of 0 asks for no more than the blocks bring, so 29
        // and 0 give 29.
        size_t blocks, markers;
        std::string name;
        float made, total;
        const char* text;
    };
    const Case cases[] = {
        {"34 markers, as a real save has", 28, 34, "Grove Street", 64.7f, 187,
         "June 14, 21:37 \xC2\xB7 34.6 % complete"},
        {"54 markers, as another has", 28, 54, "Grove Street", 64.7f, 187,
         "June 14, 21:37 \xC2\xB7 34.6 % complete"},
        {"one marker more than the blocks", 29, 0, "Grove Street", 64.7f, 187,
         "June 14, 21:37 \xC2\xB7 34.6 % complete"},
        {"34 markers and a name reading BLOCK", 28, 34, "BLOCK", 64.7f, 187,
         "June 14, 21:37 \xC2\xB7 34.6 % complete"},
        {"54 markers and the whole game done", 28, 54, "Grove Street", 187, 187,
         "June 14, 21:37 \xC2\xB7 100.0 % complete"},
        // A new game: no completion rather than 0 %.
        {"34 markers, a new game: 0 of 0", 28, 34, "Grove Street", 0, 0, "June 14, 21:37"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveLayout layout;
        layout.blocks = c.blocks;
        layout.markers = c.markers;
        layout.name = c.name;
        layout.made = c.made;
        layout.total = c.total;
        const std::string bytes = layout.Bytes();
        // Checks the built bytes before the reader is judged by them: with 28 blocks, 34 markers
        // and the name BLOCK, 35 must be found. Stepping on by one byte counts each marker once,
        // as BLOCK cannot overlap itself.
        size_t markers = 0;
        for (size_t at = bytes.find("BLOCK"); at != std::string::npos;
             at = bytes.find("BLOCK", at + 1))
            ++markers;
        // The name counts too where it reads BLOCK.
        EXPECT_EQ(std::max(c.blocks, c.markers) + (c.name == "BLOCK" ? 1 : 0), markers);
        const saves::SaveDetails details = saves::ReadSaveDetails(bytes);
        EXPECT_TRUE(details.whole);
        EXPECT_EQ(wxString(c.name), details.name);
        EXPECT_EQ(14, details.day.value_or(-1));
        // The new game is the case with a total of 0, and it must have no percentage.
        EXPECT_EQ(c.total > 0, details.percentComplete.has_value());
        // Keeps the new game away from both the empty optional and a division by 0.
        if (details.percentComplete) {
            EXPECT_NEAR(100.0 * c.made / c.total, *details.percentComplete, 1e-9);
        }
        EXPECT_EQ(Utf8(c.text), saves::SaveDetailsText(details));
        // The shorter set of facts taken from the details must give the same text as the details
        // themselves.
        EXPECT_EQ(Utf8(c.text), saves::SaveFactsText(saves::FactsOf(details)));
    }
}

// A whole save is one that begins with the first block's marker and ends with the sum of the
// bytes before, at the game's own size or a mod's (from SmallestSave to LargestSave). Only the
// game's own size is read for its details: a mod's save shows its name alone.
TEST(SaveDetails, AWholeSaveIsTheMarkerAndTheSumAtAnySaneSizeAndOnlyTheGamesOwnTellsMore) {
    // With `sumOffBy` at 1 the stored sum is wrong by one while the other bytes stay right, so the
    // sum alone decides the case.
    auto layoutOf = [](size_t size, uint32_t sumOffBy = 0) {
        SaveLayout layout;
        layout.size = size;
        layout.sumOffBy = sumOffBy;
        return layout.Bytes();
    };
    const std::string save = SaveLayout().Bytes();
    // The sum is made anew after the marker is spoilt; otherwise the case would fail for its sum
    // and prove nothing about the marker.
    auto noMarker = [](std::string bytes) {
        bytes[0] = 'b';
        return WithSum(bytes);
    };
    // The second half is zeroed except for the last four bytes, so the sum of the full save is
    // still there but no longer matches what precedes it.
    std::string halfWritten = save;
    std::fill(halfWritten.begin() + halfWritten.size() / 2, halfWritten.end() - 4, '\0');
    // The first bytes of a save, the last four of them the sum of those before.
    auto firstBytes = [&](size_t count) { return WithSum(save.substr(0, count)); };
    const size_t KB = 1024;
    struct Case {
        const char* what;
        std::string bytes;
        bool whole;
        bool details; // the version, day, time and completion are shown
    };
    // Size, marker and sum are broken one at a time where possible. SmallestSave - 1 and
    // LargestSave + 1 are there for their size, and the save with one byte added and summed again
    // is whole but gets no details, as its size is not the game's.
    const Case cases[] = {
        {"the game's size, the right sum", save, true, true},
        {"the game's size, a wrong sum", layoutOf(saves::SaveSize, 1), false, false},
        {"half written", halfWritten, false, false},
        {"a mod's 197 KB, the right sum", layoutOf(197 * KB), true, false},
        {"a mod's 227 KB, the right sum", layoutOf(227 * KB), true, false},
        {"a mod's 227 KB, a wrong sum", layoutOf(227 * KB, 1), false, false},
        {"a byte longer than the game's, its last four the sum before them", WithSum(save + "x"),
         true, false},
        {"the game's size and the right sum, no marker", noMarker(save), false, false},
        {"a mod's 197 KB and the right sum, no marker", noMarker(layoutOf(197 * KB)), false, false},
        {"the smallest: the first block's fields and the sum", firstBytes(saves::SmallestSave),
         true, false},
        {"too short by a byte", firstBytes(saves::SmallestSave - 1), false, false},
        {"only its name", save.substr(0, saves::SaveNameEnd), false, false},
        {"cut short by a byte", save.substr(0, save.size() - 1), false, false},
        {"the largest", layoutOf(saves::LargestSave), true, false},
        {"over the largest by a byte", layoutOf(saves::LargestSave + 1), false, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const saves::SaveDetails details = saves::ReadSaveDetails(c.bytes);
        EXPECT_EQ(c.whole, details.whole);
        EXPECT_EQ(c.whole, saves::IsWholeSave(c.bytes));
        // The name is expected in every case, even where the marker or the sum is wrong or the
        // bytes stop right after it.
        EXPECT_EQ("Grove Street", details.name);
        EXPECT_EQ(c.details, details.versionId.has_value());
        // Tests presence, not value: an optional holding 0 still counts as true.
        EXPECT_EQ(c.details, details.month && details.day && details.hour && details.minute &&
                                 details.percentComplete);
        // The line above is also satisfied when just one field is missing, so this one makes sure
        // that none of them slipped through.
        EXPECT_FALSE(!c.details && (details.month || details.day || details.hour ||
                                    details.minute || details.percentComplete));
        EXPECT_EQ(c.details ? Utf8("June 14, 21:37 \xC2\xB7 34.6 % complete") : wxString(),
                  saves::SaveDetailsText(details));

        // The same file on disk: read far enough to tell, whatever its size.
        WriteFile(dir / "save", c.bytes);
        EXPECT_EQ(c.whole, saves::IsCompleteSave(dir / "save"));
        const saves::SaveDetails read = saves::ReadSaveDetails(saves::ReadSaveBytes(dir / "save"));
        EXPECT_EQ(c.whole, read.whole);
        EXPECT_EQ("Grove Street", read.name);
        EXPECT_EQ(saves::SaveDetailsText(details), saves::SaveDetailsText(read));
    }
    // Empty input is an ordinary answer, not an error: not whole, and no name. A missing file
    // reads as empty bytes and so ends up the same way.
    EXPECT_FALSE(saves::ReadSaveDetails(std::string()).whole);
    EXPECT_EQ("", saves::ReadSaveDetails(std::string()).name);
    EXPECT_FALSE(saves::IsCompleteSave(dir / "missing"));
    EXPECT_TRUE(saves::ReadSaveBytes(dir / "missing").empty());
    // A longer file whose last four bytes are not the sum.
    WriteFile(dir / "longer", save + "x");
    // The first SaveSize bytes here are a whole save, so a check that stopped reading at the
    // game's size would wrongly accept the file.
    EXPECT_FALSE(saves::IsCompleteSave(dir / "longer"));
}

TEST(SaveDetails, TheSumIsOfEveryByteBeforeTheLastFour) {
    // Doubles as the mark for "nothing changed", being one past the last index.
    const size_t size = saves::SaveSize;
    // `bytes` begun with the first block's marker, and the sum put in.
    auto marked = [](std::string bytes) { return WithSum(bytes.replace(0, 5, "BLOCK")); };
    struct Case {
        const char* what;
        std::string bytes;
        size_t changed; // a byte changed after the sum was put in, or `size` for none
    };
    // 0xFF bytes show whether bytes are summed unsigned: as signed chars they would each add -1
    // instead of 255. The changed positions are the edges of the summed range: 5 follows the five
    // marker bytes, size - 5 is the last byte before the four of the sum, and size - 1 lies in the
    // sum itself.
    const Case cases[] = {
        {"all 0xFF", marked(std::string(size, '\xFF')), size},
        {"all zero", marked(std::string(size, '\0')), size},
        {"bytes of every value", marked(testing_files::Pattern(size)), size},
        {"the first byte after the marker changed", marked(testing_files::Pattern(size)), 5},
        {"a byte in the middle changed", marked(testing_files::Pattern(size)), size / 2 + 3},
        {"the last byte summed changed", marked(std::string(size, '\xFF')), size - 5},
        {"a byte of the sum changed", marked(testing_files::Pattern(size)), size - 1},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        // Flipping the lowest bit moves one byte by exactly 1, the smallest change the sum has to
        // notice: 0xFF becomes 0xFE and the total drops by one.
        if (c.changed < size)
            bytes[c.changed] = static_cast<char>(bytes[c.changed] ^ 0x01);
        EXPECT_EQ(c.changed == size, saves::IsWholeSave(bytes)) << c.what;
    }
}

TEST(SaveDetails, ANameShowsNoControlCharacter) {
    // A translated copy's letters: 0x80 to 0x9F would be control characters in ISO 8859-1, as
    // would 0x01 to 0x1F and 0x7F; 0xA0 on are characters of their own.
    const wxString mark = Utf8("\xEF\xBF\xBD");
    struct Case {
        std::string name;
        wxString shown;
    };
    // Each control byte becomes one U+FFFD, so the length of the name is kept, while bytes from
    // 0xA0 keep their ISO 8859-1 meaning: 0xE0 becomes U+00E0, written C3 A0 in UTF-8. Tab and
    // line breaks are replaced as well; space and ~ stay.
    const Case cases[] = {
        {"\x80\x81\x8F\x90\x9F", wxString(mark) + mark + mark + mark + mark},
        {"\xA0\xA1\xAD\xAF", Utf8("\xC2\xA0\xC2\xA1\xC2\xAD\xC2\xAF")},
        {"C\x8F\xA8\xE0-\x01\x1F\x7F!",
         "C" + mark + Utf8("\xC2\xA8\xC3\xA0") + "-" + mark + mark + mark + "!"},
        {"\t\n\r ~", wxString(mark) + mark + mark + " ~"},
        // The name is still bytes 9 to 29 at most.
        {std::string(25, '\x85'),
         [&] {
             wxString shown;
             // 21 is the count of bytes 9 to 29, so the last four of the 25 given are cut off.
             for (int i = 0; i < 21; ++i)
                 shown += mark;
             return shown;
         }()},
    };
    // Looks at characters after decoding, so it holds for the shown name and not for its raw
    // bytes.
    auto noControlCharacter = [](const wxString& name) {
        for (const wxUniChar c : name) {
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
                return false;
        }
        return true;
    };
    TempDir dir;
    TempDir data; // the program's own data
    for (const Case& c : cases) {
        SaveLayout layout;
        layout.name = c.name;
        const std::string save = layout.Bytes();
        SCOPED_TRACE(c.shown.utf8_str());
        EXPECT_EQ(c.shown, saves::ReadSaveDetails(save).name);
        EXPECT_TRUE(noControlCharacter(saves::ReadSaveDetails(save).name));
        // The list's name, from the file and from the first bytes of a listed backup.
        MakeDirs(dir / "Backups/2021-2-27_09-05-07");
        // Each case overwrites the same save in the same backup folder, which is why the catalogue
        // must list exactly one backup every time.
        WriteFile(dir / "Backups/2021-2-27_09-05-07/GTASAsf1.b", save);
        EXPECT_EQ(c.shown, saves::ReadSaveName(dir / "Backups/2021-2-27_09-05-07/GTASAsf1.b"));
        testing_files::TestCatalogue catalogue(data / "index.txt");
        ASSERT_TRUE(catalogue.LoadNow(dir.path()));
        const auto listed = catalogue.Backups();
        // Has to stop the test if it fails, because begin() of an empty list must not be
        // dereferenced below.
        ASSERT_EQ(1u, listed.size());
        // The catalogue's name is UTF-8, so it is decoded before it is compared.
        EXPECT_EQ(c.shown, wxString::FromUTF8(listed.begin()->second.name));
    }
    // Every byte from 0x80 to 0xAF, and none of them a control character.
    for (int first = 0x80; first < 0xB0; first += 16) {
        std::string name;
        for (int byte = first; byte < first + 16; ++byte)
            name += static_cast<char>(byte);
        // Nine filler bytes take up positions 0 to 8, so the name starts at byte 9. They hold no
        // marker: the name is found by its position.
        const wxString shown = saves::SaveNameFromHead(std::string(9, 'H') + name);
        EXPECT_EQ(16u, shown.length());
        EXPECT_TRUE(noControlCharacter(shown)) << std::hex << first;
    }
}

TEST(SaveDetails, TextLeavesOutWhatIsNotKnown) {
    struct Case {
        std::optional<int> day, hour, minute;
        std::optional<double> percent;
        const char* text;
    };
    const std::nullopt_t none = std::nullopt;
    // Rounding is to one decimal, so 99.96 shows as 100.0 and 0.04 as 0.0. The separators come and
    // go with their neighbours: no comma without a time, no dot without both a date or time and a
    // percentage.
    const Case cases[] = {
        {14, 21, 37, 34.6, "June 14, 21:37 \xC2\xB7 34.6 % complete"},
        {none, 21, 37, 34.6, "21:37 \xC2\xB7 34.6 % complete"},
        {14, none, 37, 34.6, "June 14 \xC2\xB7 34.6 % complete"},
        {14, 21, none, 34.6, "June 14 \xC2\xB7 34.6 % complete"},
        {14, 21, 37, none, "June 14, 21:37"},
        {none, none, none, 34.6, "34.6 % complete"},
        {14, none, none, none, "June 14"},
        {3, 9, 5, none, "June 3, 09:05"},
        {none, none, none, 99.96, "100.0 % complete"},
        {none, none, none, 0.04, "0.0 % complete"},
        {none, none, none, none, ""},
    };
    for (const Case& c : cases) {
        saves::SaveDetails details;
        details.whole = true;
        // Version and month are set in every case, yet the last one expects empty text: neither is
        // shown by itself.
        details.versionId = 0x35DA8175;
        details.month = 6;
        details.day = c.day;
        details.hour = c.hour;
        details.minute = c.minute;
        details.percentComplete = c.percent;
        EXPECT_EQ(Utf8(c.text), saves::SaveDetailsText(details));
    }
    // Without its month, the day is told as what it is: a day of the month, not days played.
    saves::SaveDetails noMonth;
    // Month and percentage stay unset here, so the day's longer wording is used and nothing
    // follows the time.
    noMonth.day = 14;
    noMonth.hour = 21;
    noMonth.minute = 37;
    EXPECT_EQ("Day 14 of the month, 21:37", saves::SaveDetailsText(noMonth));
}

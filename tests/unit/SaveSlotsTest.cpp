/*
 * Checks the helpers that build save and backup paths, turn a time into a backup stamp, recognise
 * a slot's file name and read the name stored inside a save. The tests compare returned text with
 * fixed expectations. Only the save name test touches the disk, through a temporary folder.
 */
#include "core/saves/SaveSlots.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>

using testing_files::TempDir;
using testing_files::WriteFile;

TEST(SaveSlots, PathsJoinWithoutNormalising) {
    // Joined with the system's separator, written here as "|".
    auto path = [](wxString text) {
        text.Replace("|", wxString(wxFILE_SEP_PATH));
        return text;
    };
    EXPECT_EQ(path("/u|GTASAsf3.b"), saves::SlotFilePath("/u", "3"));
    EXPECT_EQ(path("/u|GTASAsf3.bak"), saves::BakFilePath("/u", "3"));
    // The folder's own trailing slash stays, so where the separator is "/" the result is
    // "/u//Backups".
    EXPECT_EQ(path("/u/|Backups"), saves::BackupsFolderPath("/u/"));
    EXPECT_EQ(path("/u|Backups|2021-2-27_09-05-07|GTASAsf8.b"),
              saves::BackupCopyPath("/u", "2021-2-27_09-05-07", "8"));
}

TEST(SaveSlots, StampHasNoLeadingZerosInTheDateAndTruncatesMilliseconds) {
    struct Case {
        int year, month, day, hour, minute, second, ms;
        const char* stamp;
    };
    // The last row would end in 57 if its 999 ms were rounded up.
    const Case cases[] = {
        {2021, 2, 27, 9, 5, 7, 0, "2021-2-27_09-05-07"},
        {2021, 11, 3, 23, 40, 0, 0, "2021-11-3_23-40-00"},
        {2022, 1, 1, 0, 0, 0, 0, "2022-1-1_00-00-00"},
        {2022, 6, 30, 12, 34, 56, 999, "2022-6-30_12-34-56"},
    };
    for (const Case& c : cases) {
        // wxDateTime counts months from 0, so February, 2 in the table, is passed as 1.
        const wxDateTime time(static_cast<wxDateTime::wxDateTime_t>(c.day),
                              static_cast<wxDateTime::Month>(c.month - 1), c.year,
                              static_cast<wxDateTime::wxDateTime_t>(c.hour),
                              static_cast<wxDateTime::wxDateTime_t>(c.minute),
                              static_cast<wxDateTime::wxDateTime_t>(c.second),
                              static_cast<wxDateTime::wxDateTime_t>(c.ms));
        EXPECT_EQ(c.stamp, saves::MakeStamp(time));
    }
}

TEST(SaveSlots, SlotComesOnlyFromTheEightExactNames) {
    // An empty second string means the name belongs to no slot; case, prefix and extension must
    // all match.
    const std::pair<const char*, const char*> cases[] = {
        {"GTASAsf1.b", "1"}, {"GTASAsf8.b", "8"}, {"GTASAsf9.b", ""},
        {"GTASAsf0.b", ""},  {"gtasasf3.b", ""},  {"GTASAsf3.bak", ""},
        {"GTASAsf3.B", ""},  {"xGTASAsf3.b", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, saves::SlotFromEntryName(c.first)) << c.first;
}

TEST(SaveSlots, SaveNameIsBytesNineToTwentyNine) {
    TempDir dir;
    const std::string header(9, 'H');
    struct Case {
        std::string bytes;
        wxString name;
    };
    // The name ends at the first zero byte, after 21 bytes (offsets 9 to 29, so 30 letters give
    // 21) or where the file ends. The zero is added as a separate string because a literal
    // converted to std::string stops there.
    const Case cases[] = {
        {header + "Grove Street" + std::string(1, '\0') + "junk", "Grove Street"},
        {header + std::string(30, 'A'), wxString(21, 'A')},
        {header + std::string(1, '\0') + "hidden", ""},
        {"short", ""},
        {header + "abc", "abc"},
        // 0x80 to 0x9F would be control characters: a replacement mark instead.
        {header + "\x80\x9F\xA0\xE9\xFF",
         wxString::FromUTF8("\xEF\xBF\xBD\xEF\xBF\xBD\xC2\xA0\xC3\xA9\xC3\xBF")},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "save", c.bytes);
        EXPECT_EQ(c.name, saves::ReadSaveName(dir / "save"));
    }
    // A missing file and a folder both give an empty name.
    EXPECT_EQ("", saves::ReadSaveName(dir / "missing"));
    EXPECT_EQ("", saves::ReadSaveName(dir.path()));
}

#include "core/game/ExeIdentity.h"
#include "tests/FakeExe.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using testing_files::Entries;
using testing_files::Exists;
using testing_files::ReadFile;
using testing_files::SetImmutable;
using testing_files::TempDir;
using testing_files::WriteFile;

namespace {

using testing_files::ExeWithSum;
using testing_files::ExpectedChecksum;
using testing_files::Noise;

// The sizes in the checksum test are built around this length, so that files end just before, on
// and just after a chunk boundary.
constexpr size_t Chunk = 8192;
constexpr size_t Buffer = 32768;

uint32_t Checksum(const wxString& path, uint32_t start = 0, bool* opened = nullptr) {
    std::vector<unsigned char> buffer(Buffer, 0);
    uint32_t sum = start;
    wxLogNull quiet;
    const bool ok = exe::AddChecksum(path, buffer.data(), sum).Ok();
    if (opened)
        *opened = ok;
    return sum;
}

} // namespace

// Either build is accepted with the flag clear or set, which moves the sum by 0x200000: 0x06407136
// becomes 0x06607136. The negated sums count too; 0u - 0x06407136 wraps to 0xF9BF8ECA. Merely
// setting the top bit is not negation, so 0x86407136 stays unknown.
TEST(ExeIdentity, RecognisesTheTwoBuildsFromTheChecksum) {
    struct Case {
        const char* what;
        uint32_t sum;
        unsigned char flag;
        size_t chunks;
        exe::Build build;
    };
    const Case cases[] = {
        {"USA, flag clear", 0x06407136u, 0x0F, 1, exe::Build::Usa10},
        {"USA, flag set", 0x06607136u, 0x2F, 3, exe::Build::Usa10},
        {"EUR, flag clear", 0x73EED32Fu, 0x0F, 2, exe::Build::Eur10},
        {"EUR, flag set", 0x740ED32Fu, 0x2F, 4, exe::Build::Eur10},
        {"EUR minus the flag bit", 0x73CED32Fu, 0x0F, 1, exe::Build::Unknown},
        {"USA negative", 0u - 0x06407136u, 0x0F, 2, exe::Build::Usa10},
        {"EUR negative", 0u - 0x740ED32Fu, 0x2F, 1, exe::Build::Eur10},
        {"USA one off", 0x06407137u, 0x0F, 1, exe::Build::Unknown},
        {"USA with another bit", 0x06417136u, 0x0F, 1, exe::Build::Unknown},
        {"USA with the top bit", 0x86407136u, 0x0F, 1, exe::Build::Unknown},
        {"EUR one off", 0x73EED330u, 0x2F, 1, exe::Build::Unknown},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = ExeWithSum(c.sum, c.flag, c.chunks);
        // Confirms that the made-up file really has the wanted sum before the code under test is
        // judged by it.
        ASSERT_EQ(c.sum, ExpectedChecksum(bytes));
        WriteFile(dir / "gta_sa.exe", bytes);

        bool opened = false;
        const uint32_t sum = Checksum(dir / "gta_sa.exe", 0, &opened);
        EXPECT_TRUE(opened);
        EXPECT_EQ(c.sum, sum);
        EXPECT_EQ(c.build, exe::BuildOfSum(sum));
        EXPECT_EQ(c.flag, exe::ReadFlagByte(dir / "gta_sa.exe"));
    }
}

TEST(ExeIdentity, ChecksumIsAddedToTheGivenSum) {
    TempDir dir;
    WriteFile(dir / "gta_sa.exe", ExeWithSum(0x06407136u, 0x0F, 2));
    EXPECT_EQ(0x06407136u + 0x1234u, Checksum(dir / "gta_sa.exe", 0x1234u));
    // The addition wraps at 32 bits, so starting from 0xFFFFFFFF gives one less than the file's
    // own sum.
    EXPECT_EQ(0x06407136u - 1u, Checksum(dir / "gta_sa.exe", 0xFFFFFFFFu));
}

// A short last read leaves the end of the previous chunk in the buffer, and those bytes are summed
// again. With 2 * Chunk + 4 bytes, the last 4 are followed by 8188 old ones.
TEST(ExeIdentity, ShortLastChunkAddsTheStaleBytesOfTheChunkBefore) {
    TempDir dir;
    // Small files, and files of several megabytes whose end falls on and around a megabyte.
    const size_t sizes[] = {1,
                            4,
                            100,
                            Chunk - 1,
                            Chunk + 4,
                            2 * Chunk + 4,
                            3 * Chunk - 1,
                            128 * Chunk,
                            128 * Chunk + 4,
                            129 * Chunk + 100,
                            256 * Chunk - 1,
                            300 * Chunk + 1};
    for (const size_t size : sizes) {
        // The size doubles as the seed, so each size gets its own contents, the same in every run.
        const std::string bytes = Noise(size, static_cast<unsigned>(size));
        WriteFile(dir / "exe", bytes);
        EXPECT_EQ(ExpectedChecksum(bytes), Checksum(dir / "exe")) << size;
    }
    // The stale part really counts: the same file with the stale part of the buffer zeroed
    // would sum differently.
    const std::string bytes = Noise(2 * Chunk + 4, 7);
    // Padding to exactly three chunks leaves no room for old bytes, so this sum stands for a
    // reader that clears the rest of its buffer.
    std::string zeroPadded = bytes + std::string(Chunk - 4, '\0');
    WriteFile(dir / "exe", bytes);
    EXPECT_NE(ExpectedChecksum(zeroPadded), Checksum(dir / "exe"));
}

TEST(ExeIdentity, EmptyAndMissingFilesAreNoBuild) {
    TempDir dir;
    WriteFile(dir / "empty.exe", "");
    // Preset to the opposite of the expected result, here and for the missing file, so that an
    // unchanged variable would fail the test.
    bool opened = false;
    EXPECT_EQ(0u, Checksum(dir / "empty.exe", 0, &opened));
    EXPECT_TRUE(opened);
    EXPECT_EQ(exe::Build::Unknown, exe::BuildOfSum(0));

    opened = true;
    // A file that cannot be opened leaves the given sum as it was.
    EXPECT_EQ(0xABCDu, Checksum(dir / "missing.exe", 0xABCDu, &opened));
    EXPECT_FALSE(opened);
}

TEST(ExeIdentity, AFileThatCannotBeReadSaysWhyAndIsNoBuild) {
    TempDir dir;
    testing_files::MakeDirs(dir / "folder.exe");
    // (Windows refuses to open a folder as a file at all, Linux to read it.)
#ifdef __WINDOWS__
    const int folderError = 5; // ERROR_ACCESS_DENIED
#else
    const int folderError = EISDIR;
#endif
    const std::pair<const char*, int> cases[] = {{"missing.exe", ENOENT},
                                                 {"folder.exe", folderError}};
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        const exe::Identification found = exe::Identify(dir / name);
        EXPECT_FALSE(found.read);
        EXPECT_EQ(wxSysErrorMsgStr(error), found.read.Words());
        EXPECT_EQ(exe::Build::Unknown, found.build);
        EXPECT_EQ(-1, found.flagByte);
        // Nothing is added to the sum.
        EXPECT_EQ(7u, Checksum(dir / name, 7u));
    }
    WriteFile(dir / "empty.exe", "");
    EXPECT_TRUE(exe::Identify(dir / "empty.exe").read);
}

TEST(ExeIdentity, ReadFlagByteNeedsTheByteToBeThere) {
    TempDir dir;
    wxLogNull quiet;
    // 0x97 bytes make 0x96 the last valid offset; one byte fewer and the flag lies outside the
    // file, which gives -1, a value no byte can have.
    std::string bytes = Noise(0x97, 3);
    bytes[0x96] = '\x2F';
    WriteFile(dir / "just long enough", bytes);
    EXPECT_EQ(0x2F, exe::ReadFlagByte(dir / "just long enough"));
    WriteFile(dir / "one short", bytes.substr(0, 0x96));
    EXPECT_EQ(-1, exe::ReadFlagByte(dir / "one short"));
    EXPECT_EQ(-1, exe::ReadFlagByte(dir / "missing"));
}

TEST(ExeIdentity, WriteFlagByteChangesThatByteAndNothingElse) {
    TempDir dir;
    const wxString path = dir / "gta_sa.exe";
    std::string expected = ExeWithSum(0x06407136u, 0x0F, 2);
    WriteFile(path, expected);
    // Covers both directions and ends with the flag set, which the sum checked after the loop
    // relies on.
    for (const unsigned char value : {exe::FlagSet, exe::FlagClear, exe::FlagSet}) {
        ASSERT_TRUE(exe::WriteFlagByte(path, value)) << int(value);
        // The expected contents follow each write, so comparing the whole file also catches a
        // changed length or a second changed byte.
        expected[0x96] = static_cast<char>(value);
        EXPECT_EQ(expected, ReadFile(path)) << int(value);
        EXPECT_EQ(value, exe::ReadFlagByte(path));
    }
    // Setting the flag moves the sum between the two accepted USA values.
    EXPECT_EQ(0x06607136u, Checksum(path));
    EXPECT_EQ(exe::Build::Usa10, exe::BuildOfSum(Checksum(path)));
}

TEST(ExeIdentity, WriteFlagByteRefusesAFileItCannotWrite) {
    TempDir dir;
    wxLogNull quiet;
    const wxString path = dir / "gta_sa.exe";
    const std::string bytes = ExeWithSum(0x73EED32Fu, 0x0F, 1);
    WriteFile(path, bytes);
    ASSERT_ROOT_STEP(SetImmutable(path), "making a file or folder unchangeable (chattr +i)");
    EXPECT_FALSE(exe::WriteFlagByte(path, exe::FlagSet));
    EXPECT_EQ(bytes, ReadFile(path));

    EXPECT_FALSE(exe::WriteFlagByte(dir / "missing.exe", exe::FlagSet));
    EXPECT_FALSE(Exists(dir / "missing.exe"));
}

// The file has 16 bytes, far fewer than offset 0x96. Seeking there and writing would succeed on an
// ordinary file and stretch it to 0x97 bytes, so the length has to be checked before the write.
TEST(ExeIdentity, WriteFlagByteDoesNotGrowAFileTooShortToHoldTheFlag) {
    TempDir dir;
    wxLogNull quiet;
    const wxString path = dir / "gta_sa.exe";
    const std::string bytes = "MZ" + Noise(14, 9);
    WriteFile(path, bytes);
    EXPECT_FALSE(exe::WriteFlagByte(path, exe::FlagSet));
    EXPECT_EQ(bytes, ReadFile(path));
}

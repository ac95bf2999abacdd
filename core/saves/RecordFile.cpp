/*
 * Keeps records in a text file whose closing line vouches for every byte before it.
 * WriteRecordFile builds the whole text in memory, digests it, writes it under a temporary name
 * and moves that over the old file. ReadRecordFile tests the header, the closing line, the digest
 * and the line count, and hands out records only when all of them agree. Both take the digest from
 * the same helper, so a file written with a key reads back only with that key. The hex and number
 * helpers are strict, so that a malformed field is refused rather than half read.
 */
#include "core/saves/RecordFile.h"

#include "core/platform/FileOps.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace saves {
namespace {

// A file larger than this is no record file of ours.
constexpr size_t MostRecordBytes = 256u << 20;

// The xor comes before the multiply, and the bytes are taken as unsigned: changing either gives
// other digests, and unsealed files already on disk would read as damaged.
uint64_t Fnv(const char* bytes, size_t count) {
    uint64_t digest = 14695981039346656037ull;
    for (size_t i = 0; i < count; ++i)
        digest = (digest ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return digest;
}

// `by` must lie between 1 and 63: at 0 the right shift would be by 64, which C++ leaves undefined.
uint64_t Rotate(uint64_t x, int by) {
    return (x << by) | (x >> (64 - by));
}

// Built by shifts from the last byte down, so p[0] ends lowest whatever the machine's byte order,
// and a seal made on one machine holds on another. Bytes 01 02 followed by zeros give 0x0201.
uint64_t Little64(const unsigned char* p) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// The closing digest: keyed where the file is sealed.
uint64_t Digest(const char* bytes, size_t count, const RecordKey* key) {
    return key ? SealOf(*key, bytes, count) : Fnv(bytes, count);
}

// The fields of one line, split at tabs.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // With no tab left the count is far larger than the line, and substr stops at its end.
        // Empty fields are kept: "a", two tabs and "b" give three fields, and an empty line gives
        // one empty field.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace

uint64_t SealOf(const RecordKey& key, const char* bytes, size_t count) {
    unsigned char k[RecordKeyBytes] = {};
    // A shorter key is filled up with zero bytes and a longer one is cut at 16, so neither reads
    // out of bounds.
    for (size_t i = 0; i < RecordKeyBytes && i < key.size(); ++i)
        k[i] = static_cast<unsigned char>(key[i]);
    const uint64_t k0 = Little64(k), k1 = Little64(k + 8);
    uint64_t v0 = 0x736f6d6570736575ull ^ k0, v1 = 0x646f72616e646f6dull ^ k1;
    uint64_t v2 = 0x6c7967656e657261ull ^ k0, v3 = 0x7465646279746573ull ^ k1;
    auto round = [&] {
        v0 += v1;
        v1 = Rotate(v1, 13) ^ v0;
        v0 = Rotate(v0, 32);
        v2 += v3;
        v3 = Rotate(v3, 16) ^ v2;
        v0 += v3;
        v3 = Rotate(v3, 21) ^ v0;
        v2 += v1;
        v1 = Rotate(v1, 17) ^ v2;
        v2 = Rotate(v2, 32);
    };
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    const size_t whole = count / 8 * 8;
    for (size_t at = 0; at < whole; at += 8) {
        const uint64_t m = Little64(data + at);
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
    // The closing block is mixed in even when no bytes are left over. For 10 bytes, `whole` is 8,
    // bytes 8 and 9 fill the lowest 16 bits and the length, 10, sits in the top byte.
    uint64_t last = static_cast<uint64_t>(count & 0xff) << 56;
    for (size_t i = whole; i < count; ++i)
        last |= static_cast<uint64_t>(data[i]) << (8 * (i - whole));
    v3 ^= last;
    round();
    round();
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 4; ++i)
        round();
    return v0 ^ v1 ^ v2 ^ v3;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Taken as unsigned: a negative char would index before the start of `digits`. Byte 0xa7 gives
    // "a7".
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Capitals are refused, as Hex never writes them. An odd length leaves `bytes` untouched, but a
// bad digit leaves what was decoded before it, so use `bytes` only on true.
bool FromHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char c = hex[k];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        bytes += static_cast<char>(value);
    }
    return true;
}

bool ParseNumber(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // The number must reach the end of the text: "12x" is refused, though `value` then already
    // holds 12.
    return *end == '\0';
}

bool ParseUnsigned(const std::string& text, unsigned long long& value) {
    // strtoull would take "-1" and wrap it round to the largest value, so the sign is refused
    // first.
    if (text.empty() || text[0] == '-')
        return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0';
}

std::optional<std::vector<std::vector<std::string>>> ReadRecordFile(const wxString& path,
                                                                    const std::string& header,
                                                                    bool* damaged,
                                                                    const RecordKey* key) {
    if (damaged)
        *damaged = false;
    const platform::SmallFile file = platform::ReadSmallFile(path, MostRecordBytes);
    const std::string& text = file.bytes;
    if (!file.read) {
        // Nothing there is no damage; anything else that cannot be read as a file is.
        if (damaged)
            *damaged = platform::ExistsNoFollow(path);
        return std::nullopt;
    }
    auto fail = [damaged]() -> std::optional<std::vector<std::vector<std::string>>> {
        if (damaged)
            *damaged = true;
        return std::nullopt;
    };
    // The line break belongs to the comparison, so a header that merely begins with the expected
    // one does not pass.
    const std::string head = header + "\n";
    if (text.compare(0, head.size(), head) != 0)
        return fail();
    // The last line closes the file: how many lines came before it and their digest.
    if (text.size() < head.size() + 2 || text.back() != '\n')
        return fail();
    // The search starts before the final line break and so finds the one ending the line before;
    // the size check above ensures that this is the header's at the earliest.
    const size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
    const std::vector<std::string> end =
        Fields(text.substr(lastStart, text.size() - 1 - lastStart));
    unsigned long long lines = 0, digest = 0;
    if (end.size() != 3 || end[0] != "end" || !ParseUnsigned(end[1], lines) ||
        std::sscanf(end[2].c_str(), "%llx", &digest) != 1 ||
        digest != Digest(text.data(), lastStart, key))
        return fail();
    std::vector<std::vector<std::string>> records;
    size_t start = head.size();
    while (start < lastStart) {
        // Always found: the text before `lastStart` ends with a line break.
        const size_t newline = text.find('\n', start);
        records.push_back(Fields(text.substr(start, newline - start)));
        start = newline + 1;
    }
    // The header counts as a line too: two records go with a count of 3.
    if (records.size() + 1 != lines)
        return fail();
    return records;
}

platform::Result WriteRecordFile(const wxString& path, const std::string& header,
                                 const std::vector<std::string>& lines, const RecordKey* key) {
    std::string text = header + "\n";
    for (const std::string& line : lines)
        text += line + "\n";
    char end[64];
    // The digest is taken before this line is appended, over the same bytes the reader digests up
    // to `lastStart`.
    std::snprintf(end, sizeof end, "end\t%llu\t%llx\n",
                  static_cast<unsigned long long>(lines.size() + 1),
                  static_cast<unsigned long long>(Digest(text.data(), text.size(), key)));
    text += end;

    wxLogNull quiet; // the caller tells the player, where it is theirs to know
    const wxString folder = wxFileName(path).GetPath();
    // Another file of the program's own may be making the folder at the same moment (the index,
    // on the catalogue's worker): only a folder that is still not there is a failure.
    if (!wxFileName::DirExists(folder) &&
        !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        // The reason is taken before the folder is looked for again, as that call could overwrite
        // the system's error.
        const platform::Result failed = platform::Result::LastSystemFailure();
        if (!wxFileName::DirExists(folder))
            return failed;
    }
    const wxString temporary =
        platform::TemporaryNameBeside(path, platform::TemporaryPurpose::Copy);
    platform::Result written = platform::Result::Success();
    {
        wxFile file;
        // An existing file is not overwritten, and only the owner may read or write the new one.
        // Flush and Close count as steps that can fail, so the move below happens only once the
        // whole text is written out.
        if (!file.Create(temporary, false, wxS_IRUSR | wxS_IWUSR) ||
            file.Write(text.data(), text.size()) != text.size() || !file.Flush() || !file.Close())
            written = platform::Result::LastSystemFailure();
    }
    if (written)
        written = platform::MoveReplacing(temporary, path);
    if (!written) {
        // Only a file of the program's own: a temporary that stays is a hidden file beside it.
        (void)platform::RemoveFile(temporary);
    }
    return written;
}

} // namespace saves

#include "core/game/ExeIdentity.h"

#include "core/platform/FileOps.h"
#include "core/platform/FileTimes.h"

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cstring>
#include <vector>

namespace exe {

namespace {
// The sum of the 2048 little-endian words of one chunk.
uint32_t ChunkSum(const unsigned char* chunk) {
    uint32_t sum = 0;
    for (size_t offset = 0; offset < ChunkSize; offset += 4) {
        uint32_t word;
        std::memcpy(&word, chunk + offset, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap32(word);
#endif
        sum += word;
    }
    return sum;
}
} // namespace

platform::Result AddChecksum(const wxString& path, unsigned char* buffer, uint32_t& sum) {
    const wxLogNull quiet; // the reason goes back in the result
    wxFile file;
    // The system's reason, asked of it (the toolkit's own error code is the C library's on
    // Windows, which the system's words do not name).
    auto failed = [&path] {
        const platform::Result readable = platform::CanRead(path);
        return readable ? platform::Result::Failure(_("The file could not be read to its end."))
                        : readable;
    };
    if (!file.Open(path, wxFile::read))
        return failed();
    // Read in large blocks and go through them chunk by chunk; only the chunk that ends the file
    // passes through `buffer`, where it overwrites the start of the chunk before and so keeps
    // that chunk's tail, exactly as reading each chunk into the buffer would. The last 24576
    // bytes of the buffer are never written and so always add zero.
    constexpr size_t BlockSize = 128 * ChunkSize;
    uint32_t added = 0; // into `sum` only once the whole file was read
    std::vector<unsigned char> block(BlockSize);
    const wxFileOffset length = file.Length();
    wxFileOffset position = 0;
    while (position < length) {
        // Fill the block (a read may return less than asked before the end of the file).
        ssize_t got = 0;
        while (got < static_cast<ssize_t>(BlockSize)) {
            const ssize_t more = file.Read(block.data() + got, BlockSize - got);
            if (more == wxInvalidOffset)
                return failed();
            if (more <= 0)
                break;
            got += more;
        }
        if (got <= 0)
            break;
        size_t offset = 0;
        for (; offset + ChunkSize <= static_cast<size_t>(got); offset += ChunkSize)
            added += ChunkSum(block.data() + offset);
        if (offset < static_cast<size_t>(got)) {
            // The last, short chunk: the bytes before it are the previous full chunk's.
            if (offset >= ChunkSize)
                std::memcpy(buffer, block.data() + offset - ChunkSize, ChunkSize);
            std::memcpy(buffer, block.data() + offset, static_cast<size_t>(got) - offset);
            added += ChunkSum(buffer);
            break;
        }
        std::memcpy(buffer, block.data() + got - ChunkSize, ChunkSize);
        position += got;
    }
    sum += added;
    return platform::Result::Success();
}

Build BuildOfSum(uint32_t sum) {
    if (static_cast<int32_t>(sum) < 0)
        sum = 0u - sum;
    if ((sum & 0xFFDFFFFFu) == 0x06407136u)
        return Build::Usa10;
    if (((sum - 0x73EED32Fu) & 0xFFDFFFFFu) == 0)
        return Build::Eur10;
    return Build::Unknown;
}

wxString BuildTooltip(Build build) {
    switch (build) {
    case Build::Usa10:
        return _("Launch GTASA USA v1.0");
    case Build::Eur10:
        return _("Launch GTASA EUR v1.0");
    case Build::Unknown:
        break;
    }
    return wxString();
}

int ReadFlagByte(const wxString& path) {
    wxFile file;
    if (!file.Open(path, wxFile::read) || file.Seek(FlagOffset, wxFromStart) != FlagOffset)
        return -1;
    unsigned char byte = 0;
    return file.Read(&byte, 1) == 1 ? byte : -1;
}

platform::Result WriteFlagByte(const wxString& path, unsigned char value) {
    // A file too short to have the byte is no executable of ours: it is never grown.
    return platform::PatchByteByCopy(path, FlagOffset, value);
}

Identification Identify(const wxString& path) {
    Identification found;
    found.fileIdentity = platform::FileIdentity(path);
    std::vector<unsigned char> buffer(BufferSize, 0);
    uint32_t sum = 0;
    found.read = AddChecksum(path, buffer.data(), sum);
    if (!found.read)
        return found;
    found.build = BuildOfSum(sum);
    if (found.build != Build::Unknown)
        found.flagByte = ReadFlagByte(path);
    return found;
}

} // namespace exe

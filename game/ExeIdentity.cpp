/*
 * Identifies an executable by a sum over its contents and reads or writes a single flag byte
 * inside it. AddChecksum produces the sum and BuildOfSum maps it to a build, tolerating the change
 * that one flipped bit makes to the sum. Each file function opens the file itself and reports
 * failure through its result, so no handle is shared between calls.
 */
#include "game/ExeIdentity.h"

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cstring>

namespace exe {

// Adds to the sum it is given, so the caller sets it to zero first, and the buffer must hold at
// least ChunkSize bytes. Words are assembled low byte first on any machine: bytes 01 02 00 00 add
// 513. The sum wraps at 32 bits.
bool AddChecksum(const wxString& path, unsigned char* buffer, uint32_t& sum) {
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    const wxFileOffset length = file.Length();
    for (wxFileOffset position = 0; position < length; position += ChunkSize) {
        file.Seek(position, wxFromStart);
        file.Read(buffer, ChunkSize);
        // The last 24576 bytes of the buffer are never written and so always add zero; only
        // the words of the chunk need adding.
        for (size_t offset = 0; offset < ChunkSize; offset += 4) {
            sum += static_cast<uint32_t>(buffer[offset]) |
                   static_cast<uint32_t>(buffer[offset + 1]) << 8 |
                   static_cast<uint32_t>(buffer[offset + 2]) << 16 |
                   static_cast<uint32_t>(buffer[offset + 3]) << 24;
        }
    }
    return true;
}

Build BuildOfSum(uint32_t sum) {
    if (static_cast<int32_t>(sum) < 0)
        sum = 0u - sum;
    // The mask ignores bit 21, so 0x06407136 and 0x06607136 both match.
    if ((sum & 0xFFDFFFFFu) == 0x06407136u)
        return Build::Usa10;
    // Here bit 21 is already set in the constant, so adding 0x00200000 carries into higher bits
    // and gives 0x740ED32F. Subtracting first leaves just 0x00200000, which the mask removes.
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

// Returns the byte as 0 to 255, or -1 on failure, so a real zero stays distinct. A file that ends
// before the offset fails at the read.
int ReadFlagByte(const wxString& path) {
    wxFile file;
    if (!file.Open(path, wxFile::read) || file.Seek(FlagOffset, wxFromStart) != FlagOffset)
        return -1;
    unsigned char byte = 0;
    return file.Read(&byte, 1) == 1 ? byte : -1;
}

bool WriteFlagByte(const wxString& path, unsigned char value) {
    wxFile file;
    // Opened for reading and writing because wxFile's plain write mode would empty the file.
    if (!file.Open(path, wxFile::read_write, wxS_DEFAULT))
        return false;
    // A file too short to have the byte is no executable of ours: never grow it.
    if (file.Length() <= FlagOffset || file.Seek(FlagOffset, wxFromStart) != FlagOffset)
        return false;
    const bool written = file.Write(&value, 1) == 1;
    const bool flushed = file.Flush();
    // Success needs the write, the flush and the close to succeed, since an error may surface only
    // at a later step.
    return written && flushed && file.Close();
}

} // namespace exe

/*
 * Turns a slot or a stamp into file names and paths, recognises those names again, and reads from
 * disk what tells whether a file is a save. Each kind of name has a builder and a reader that must
 * agree: SlotFileName with SlotOfEntryName, CleoFileName with SlotOfCleoName, and MakeStamp with
 * StampTime, which calls it to check its own answer. The backup paths all start from
 * BackupsFolderPath, so the choice of folder is made in one place. Save contents come through
 * ReadSaveBytes, whose result IsCompleteSave hands to IsWholeSave; names need just the head and go
 * through SaveNameFromHead. No state is kept between calls.
 */
#include "core/saves/SaveSlots.h"

#include "core/platform/FileOps.h"
#include "core/platform/Paths.h"
#include "core/platform/UserPaths.h"
#include "core/saves/SaveDetails.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace saves {

using platform::JoinPath;

wxString SlotFileName(const wxString& slot) {
    return "GTASAsf" + slot + ".b";
}

wxString SlotFilePath(const wxString& userFolder, const wxString& slot) {
    return JoinPath(userFolder, SlotFileName(slot));
}

// SlotOfEntryName does not take this name for a slot file: it wants exactly ten characters ending
// in ".b", and "GTASAsf3.bak" has twelve.
wxString BakFilePath(const wxString& userFolder, const wxString& slot) {
    return JoinPath(userFolder, "GTASAsf" + slot + ".bak");
}

namespace {
// The Steam app id whose compatdata folder `folder` lies in, or empty.
wxString SteamCompatId(const wxString& folder) {
    const wxString marker = "/steamapps/compatdata/";
    const size_t at = folder.find(marker);
    if (at == wxString::npos)
        return wxString();
    const wxString rest = folder.Mid(at + marker.length());
    const wxString id = rest.BeforeFirst('/');
    // The id must be all digits with a slash after it, so the folder lies inside the app's own
    // folder: "123/pfx" gives "123", while "123" alone or "abc/pfx" gives none.
    return !id.empty() && id.IsNumber() && rest.length() > id.length() ? id : wxString();
}
} // namespace

wxString BackupsFolderPath(const wxString& userFolder) {
    const wxString id = SteamCompatId(userFolder);
    if (id.empty())
        return JoinPath(userFolder, "Backups");
    // The id keeps the backups of different Steam apps apart, since they share this parent folder.
    return JoinPath(JoinPath(platform::XdgDataHome(), "Brimvale/Backups"), "steam-" + id);
}

wxString EarlierBackupsFolderPath(const wxString& userFolder) {
    const wxString inside = JoinPath(userFolder, "Backups");
    // Both paths are equal when the user folder is outside compatdata; returning empty then keeps
    // BackupsFolders from naming the same folder twice.
    return inside == BackupsFolderPath(userFolder) ? wxString() : inside;
}

std::vector<wxString> BackupsFolders(const wxString& userFolder) {
    std::vector<wxString> folders = {BackupsFolderPath(userFolder)};
    const wxString earlier = EarlierBackupsFolderPath(userFolder);
    if (!earlier.empty())
        folders.push_back(earlier);
    return folders;
}

wxString BackupFolderPath(const wxString& userFolder, const wxString& stamp) {
    return JoinPath(BackupsFolderPath(userFolder), stamp);
}

wxString BackupCopyPath(const wxString& userFolder, const wxString& stamp, const wxString& slot) {
    return JoinPath(BackupFolderPath(userFolder, stamp), SlotFileName(slot));
}

wxString FreeStamp(const wxString& userFolder, const wxDateTime& now) {
    // The bound is inclusive: the present second is tried first, then up to StampsAhead later
    // ones, 61 names in all. Nothing is created here, so the name stays free only until someone
    // takes it.
    for (int ahead = 0; ahead <= StampsAhead; ++ahead) {
        const wxString stamp = MakeStamp(now + wxTimeSpan::Seconds(ahead));
        if (!platform::ExistsNoFollow(BackupFolderPath(userFolder, stamp)))
            return stamp;
    }
    return wxString();
}

wxString SlotText(int slot) {
    return wxString::Format("%d", slot);
}

wxString MakeStamp(const wxDateTime& localTime) {
    const wxDateTime::Tm tm = localTime.GetTm(wxDateTime::Local);
    const wxTimeSpan time(tm.hour, tm.min, tm.sec, tm.msec);
    // The toolkit counts months from 0, hence the + 1. Date parts are printed unpadded and time
    // parts with two digits, and StampTime relies on exactly this form.
    return wxString::Format("%d-%d-%d_", tm.year, tm.mon + 1, tm.mday) + time.Format("%H-%M-%S");
}

wxDateTime StampTime(const wxString& stamp) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Catches one character after the seconds. A result of exactly 6 therefore means that all six
    // numbers were read and nothing followed; "2021-2-27_09-05-07x" gives 7 and is refused.
    char rest = 0;
    // The order of the tests matters: the month is checked before it is used to look up the
    // month's length, and every part before a date is built from it. Making the stamp again at the
    // end refuses other spellings of a valid time, such as "2021-02-27_09-05-07" with its padded
    // month.
    if (std::sscanf(stamp.utf8_str(), "%d-%d-%d_%d-%d-%d%c", &year, &month, &day, &hour, &minute,
                    &second, &rest) != 6 ||
        month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59 || year < 1 ||
        hour < 0 || minute < 0 || second < 0 ||
        // A day the month does not have (the toolkit asserts on such a date).
        day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1), year) ||
        MakeStamp(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day),
                             static_cast<wxDateTime::Month>(month - 1), year,
                             static_cast<wxDateTime::wxDateTime_t>(hour),
                             static_cast<wxDateTime::wxDateTime_t>(minute),
                             static_cast<wxDateTime::wxDateTime_t>(second))) != stamp)
        return wxDateTime();
    return wxDateTime(
        static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year,
        static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
        static_cast<wxDateTime::wxDateTime_t>(second));
}

namespace {
// `name` as UTF-8 where it is as short as `length` and plain ASCII (as every slot file's and
// CLEO file's name is); otherwise empty.
std::string ShortAscii(const wxString& name, size_t length) {
    std::string bytes;
    // Comparing lengths first spares converting names that cannot match.
    if (name.length() != length)
        return bytes;
    for (const wxUniChar c : name) {
        if (!c.IsAscii())
            return std::string();
        bytes += static_cast<char>(c.GetValue());
    }
    return bytes;
}
} // namespace

int SlotOfEntryName(std::string_view name) {
    // "GTASAsf" + one digit from 1 to SlotCount + ".b", checked in place: the listing does this
    // for every entry.
    constexpr std::string_view prefix = "GTASAsf";
    // The size test comes first, so that reading the digit at index 7 stays within the name.
    if (name.size() != prefix.size() + 3 || name.substr(0, prefix.size()) != prefix)
        return 0;
    const char digit = name[prefix.size()];
    if (digit < '1' || digit > '0' + SlotCount || name.substr(prefix.size() + 1) != ".b")
        return 0;
    return digit - '0';
}

wxString SlotFromEntryName(const wxString& name) {
    // Ten is the length of "GTASAsf3.b". Any other length, or a character outside ASCII, becomes
    // an empty string, which matches no slot.
    const int slot = SlotOfEntryName(ShortAscii(name, 10));
    return slot == 0 ? wxString() : SlotText(slot);
}

wxString CleoSavesFolderPath(const wxString& installFolder) {
    if (installFolder.empty())
        return wxString();
    return JoinPath(JoinPath(installFolder, "cleo"), "cleo_saves");
}

wxString CleoFileName(const wxString& slot) {
    long number = 0;
    // Slot text that is not a number has no CLEO file name, so the result is empty.
    if (!slot.ToLong(&number))
        return wxString();
    return wxString::Format("cs%ld.sav", number - 1);
}

wxString CleoFilePath(const wxString& installFolder, const wxString& slot) {
    const wxString folder = CleoSavesFolderPath(installFolder);
    return folder.empty() ? wxString() : JoinPath(folder, CleoFileName(slot));
}

int SlotOfCleoName(std::string_view name) {
    // "cs" + one digit from 0 to SlotCount - 1 + ".sav", checked in place as the slot files are.
    if (name.size() != 7 || name.substr(0, 2) != "cs" || name.substr(3) != ".sav")
        return 0;
    const char digit = name[2];
    // The upper bound is exclusive here, unlike in SlotOfEntryName, because these names count from
    // 0: "cs0.sav" is slot 1, "cs7.sav" is slot 8, and "cs8.sav" is refused.
    if (digit < '0' || digit >= '0' + SlotCount)
        return 0;
    return digit - '0' + 1;
}

wxString SlotFromCleoName(const wxString& name) {
    const int slot = SlotOfCleoName(ShortAscii(name, 7));
    return slot == 0 ? wxString() : SlotText(slot);
}

wxString ReadSaveName(const wxString& path) {
    // The name ends before SaveNameEnd, so the rest of the file need not be read.
    const std::vector<unsigned char> head = platform::ReadFilePart(path, 0, SaveNameEnd);
    return SaveNameFromHead(
        std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
}

wxString SaveNameFromHead(std::string_view head) {
    constexpr size_t start = 9;
    if (head.size() <= start)
        return wxString();
    // With no zero byte, find gives npos, the largest value, and the other limits decide. A zero
    // at 14 leaves bytes 9 to 13; a zero at 9 leaves an empty name.
    const size_t end = std::min(head.find('\0', start), std::min(head.size(), SaveNameEnd));
    wxString name;
    name.reserve(end - start);
    for (size_t i = start; i < end; ++i) {
        // ISO 8859-1: each byte is the character of its own number, but for its control
        // characters.
        const unsigned char byte = static_cast<unsigned char>(head[i]);
        const bool control = byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
        name += wxUniChar(control ? 0xFFFDu : static_cast<unsigned>(byte));
    }
    return name;
}

std::vector<unsigned char> ReadSaveBytes(const wxString& path) {
    // One read of the game's size and a byte more tells most files. Only a longer one that
    // begins as a save does is read again, to its end.
    std::vector<unsigned char> bytes =
        platform::ReadFilePart(path, 0, static_cast<size_t>(SaveSize) + 1);
    // Getting no more than SaveSize bytes, though one more was asked for, means the file ended
    // there: these are all its bytes.
    if (bytes.size() <= static_cast<size_t>(SaveSize))
        return bytes;
    // Its size is ReadSmallFile's to check; its first bytes are told here.
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), SaveNameEnd);
    // LargestSave stands in for the size, which is not known yet, so that the size test passes and
    // the marker alone decides.
    if (MayBeWholeSave(LargestSave, head)) {
        const platform::SmallFile longer = platform::ReadSmallFile(path, LargestSave);
        if (longer.read)
            return std::vector<unsigned char>(longer.bytes.begin(), longer.bytes.end());
    }
    // Reached when the marker is missing or the longer read did not succeed. Cutting to 30 bytes,
    // below SmallestSave (145), makes IsWholeSave refuse the result, so the beginning of a longer
    // file is not judged as if it were all of it.
    bytes.resize(SaveNameEnd);
    return bytes;
}

bool IsCompleteSave(const wxString& path) {
    // A file that cannot be read gives no bytes, which fails the smallest size and so counts as no
    // whole save.
    const std::vector<unsigned char> bytes = ReadSaveBytes(path);
    return IsWholeSave(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace saves

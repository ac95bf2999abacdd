#include "core/saves/BackupIndex.h"

#include "core/platform/FileOps.h"
#include "core/platform/UserPaths.h"
#include "core/saves/RecordFile.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cstdio>
#include <optional>
#include <random>

namespace saves {
namespace {

// The second version added what a whole save tells of itself, the third when each backup was
// made and the seal; the fourth counts a mod's saves of other sizes as whole, and no longer a
// file without the first block's marker; the fifth keeps the in-game month beside the day. A
// file of an earlier one is read as none, and each copy is checked once more.
const char Header[] = "brimvale backups index 5";
const char KeyHeader[] = "brimvale backups index key 1";

bool SmallNumber(const std::string& text, long long least, long long most, long long& value) {
    return ParseNumber(text, value) && value >= least && value <= most;
}

std::optional<RecordKey> ReadKey(const wxString& path) {
    const auto lines = ReadRecordFile(path, KeyHeader);
    if (!lines || lines->size() != 1 || (*lines)[0].size() != 1 ||
        (*lines)[0][0].size() != 2 * RecordKeyBytes)
        return std::nullopt;
    std::string key;
    if (!FromHex((*lines)[0][0], key))
        return std::nullopt;
    return key;
}

// The key beside the index, made when there is none yet. Two writers at once agree on one: a
// new key goes in only where none is, and the one that is there is read again.
std::optional<RecordKey> KeyFor(const wxString& indexPath) {
    const wxString path = BackupIndexKeyPath(indexPath);
    if (auto key = ReadKey(path))
        return key;
    if (platform::ExistsNoFollow(path))
        return std::nullopt; // something else is in its place: nothing is written over it
    std::random_device random;
    std::string key;
    while (key.size() < RecordKeyBytes) {
        const unsigned value = random();
        for (int i = 0; i < 4 && key.size() < RecordKeyBytes; ++i)
            key += static_cast<char>((value >> (8 * i)) & 0xff);
    }
    const wxString temporary =
        platform::TemporaryNameBeside(path, platform::TemporaryPurpose::Copy);
    // Written readable by this user alone, then put in place only where no key is yet.
    if (!WriteRecordFile(temporary, KeyHeader, {Hex(key)}))
        return std::nullopt;
    const bool placed = platform::MoveFileNoReplace(temporary, path).Ok();
    if (!placed)
        (void)platform::RemoveFile(temporary); // a hidden file of the program's own
    return placed ? std::optional<RecordKey>(key) : ReadKey(path);
}

} // namespace

wxString BackupIndexKeyPath(const wxString& indexPath) {
    wxFileName place(indexPath);
    place.SetFullName(place.GetName() + ".key");
    return place.GetFullPath();
}

wxString DefaultBackupIndexPath() {
    return platform::ProgramDataFolder() + wxFILE_SEP_PATH + "backups-index.txt";
}

BackupIndex ReadBackupIndex(const wxString& path) {
    wxLogNull quiet;
    const std::optional<RecordKey> key = ReadKey(BackupIndexKeyPath(path));
    if (!key)
        return {};
    const auto lines = ReadRecordFile(path, Header, nullptr, &*key);
    if (!lines)
        return {};
    BackupIndex index;
    std::unordered_map<std::string, IndexRecord>* folder = nullptr;
    for (const std::vector<std::string>& fields : *lines) {
        if (fields.size() == 2 && fields[0] == "folder") {
            folder = &index[fields[1]];
            continue;
        }
        IndexRecord record;
        long long slot = 0, month = 0, day = 0, hour = 0, minute = 0, permille = 0;
        std::string stamp;
        if (!folder || fields.size() != 13 || !FromHex(fields[0], stamp) ||
            !ParseNumber(fields[1], slot) || !ParseNumber(fields[2], record.size) ||
            !ParseNumber(fields[3], record.modified) ||
            !ParseUnsigned(fields[4], record.changeKey) || (fields[5] != "1" && fields[5] != "0") ||
            !SmallNumber(fields[6], 0, 255, day) || !SmallNumber(fields[7], 0, 255, hour) ||
            !SmallNumber(fields[8], 0, 255, minute) ||
            !SmallNumber(fields[9], -1, 1000, permille) || !FromHex(fields[10], record.name) ||
            !ParseNumber(fields[11], record.made) || !SmallNumber(fields[12], 0, 12, month))
            return {};
        record.slot = static_cast<int>(slot);
        record.whole = fields[5] == "1";
        record.facts.month = static_cast<uint8_t>(month);
        record.facts.day = static_cast<uint8_t>(day);
        record.facts.hour = static_cast<uint8_t>(hour);
        record.facts.minute = static_cast<uint8_t>(minute);
        record.facts.permille = static_cast<int16_t>(permille);
        (*folder)[stamp] = std::move(record);
    }
    return index;
}

platform::Result WriteBackupIndex(const wxString& path, const BackupIndex& index) {
    std::vector<std::string> lines;
    for (const auto& [folder, records] : index) {
        if (folder.find_first_of("\t\n") != std::string::npos)
            continue;
        lines.push_back("folder\t" + folder);
        for (const auto& [stamp, record] : records) {
            char numbers[160];
            std::snprintf(numbers, sizeof numbers, "\t%d\t%lld\t%lld\t%llu\t%d\t%d\t%d\t%d\t%d\t",
                          record.slot, record.size, record.modified, record.changeKey,
                          record.whole ? 1 : 0, record.facts.day, record.facts.hour,
                          record.facts.minute, record.facts.permille);
            lines.push_back(Hex(stamp) + numbers + Hex(record.name) + "\t" +
                            std::to_string(record.made) + "\t" +
                            std::to_string(record.facts.month));
        }
    }
    wxLogNull quiet;
    const std::optional<RecordKey> key = KeyFor(path);
    if (!key)
        return platform::Result::Failure(wxString::Format(
            _("The key of the index %s could not be read or made."), BackupIndexKeyPath(path)));
    return WriteRecordFile(path, Header, lines, &*key);
}

} // namespace saves

#include "core/saves/BackupIndex.h"

#include "core/platform/UserPaths.h"
#include "core/saves/RecordFile.h"

#include <wx/filename.h>

#include <cstdio>

namespace saves {
namespace {

// The second version added what a whole save tells of itself; a file of the first is read
// as none, and each copy is checked once more.
const char Header[] = "brimvale backups index 2";

bool SmallNumber(const std::string& text, long long least, long long most, long long& value) {
    return ParseNumber(text, value) && value >= least && value <= most;
}

} // namespace

wxString DefaultBackupIndexPath() {
    return platform::ProgramDataFolder() + wxFILE_SEP_PATH + "backups-index.txt";
}

BackupIndex ReadBackupIndex(const wxString& path) {
    const auto lines = ReadRecordFile(path, Header);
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
        long long slot = 0, day = 0, hour = 0, minute = 0, permille = 0;
        std::string stamp;
        if (!folder || fields.size() != 11 || !FromHex(fields[0], stamp) ||
            !ParseNumber(fields[1], slot) || !ParseNumber(fields[2], record.size) ||
            !ParseNumber(fields[3], record.modified) ||
            !ParseUnsigned(fields[4], record.changeKey) || (fields[5] != "1" && fields[5] != "0") ||
            !SmallNumber(fields[6], 0, 255, day) || !SmallNumber(fields[7], 0, 255, hour) ||
            !SmallNumber(fields[8], 0, 255, minute) ||
            !SmallNumber(fields[9], -1, 1000, permille) || !FromHex(fields[10], record.name))
            return {};
        record.slot = static_cast<int>(slot);
        record.whole = fields[5] == "1";
        record.facts.day = static_cast<uint8_t>(day);
        record.facts.hour = static_cast<uint8_t>(hour);
        record.facts.minute = static_cast<uint8_t>(minute);
        record.facts.permille = static_cast<int16_t>(permille);
        (*folder)[stamp] = std::move(record);
    }
    return index;
}

bool WriteBackupIndex(const wxString& path, const BackupIndex& index) {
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
            lines.push_back(Hex(stamp) + numbers + Hex(record.name));
        }
    }
    // A cache that cannot be written is no error for the player.
    return WriteRecordFile(path, Header, lines).Ok();
}

} // namespace saves

#include "core/saves/BackupIndex.h"

#include "core/platform/FileOps.h"
#include "core/platform/UserPaths.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace saves {
namespace {

const char Header[] = "brimvale backups index 1\n";
// A file larger than this is no index of ours.
constexpr size_t MostIndexBytes = 256u << 20;

uint64_t Fnv(const char* bytes, size_t count) {
    uint64_t digest = 14695981039346656037ull;
    for (size_t i = 0; i < count; ++i)
        digest = (digest ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return digest;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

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

// The fields of one line, split at tabs.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

bool Number(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

bool Unsigned(const std::string& text, unsigned long long& value) {
    if (text.empty() || text[0] == '-')
        return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0';
}

} // namespace

wxString DefaultBackupIndexPath() {
    return platform::ProgramDataFolder() + wxFILE_SEP_PATH + "backups-index.txt";
}

BackupIndex ReadBackupIndex(const wxString& path) {
    std::string text;
    if (!platform::ReadSmallFile(path, MostIndexBytes, text) ||
        text.compare(0, sizeof Header - 1, Header) != 0)
        return {};
    // The last line closes the file: how many lines came before it and their digest. A file cut
    // short or changed by hand fails it.
    if (text.size() < 2 || text.back() != '\n')
        return {};
    const size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
    const std::vector<std::string> end =
        Fields(text.substr(lastStart, text.size() - 1 - lastStart));
    unsigned long long lines = 0, digest = 0;
    if (end.size() != 3 || end[0] != "end" || !Unsigned(end[1], lines) ||
        std::sscanf(end[2].c_str(), "%llx", &digest) != 1 || digest != Fnv(text.data(), lastStart))
        return {};
    BackupIndex index;
    std::unordered_map<std::string, IndexRecord>* folder = nullptr;
    unsigned long long seen = 1;
    size_t start = sizeof Header - 1;
    while (start < lastStart) {
        const size_t newline = text.find('\n', start);
        const std::vector<std::string> fields = Fields(text.substr(start, newline - start));
        start = newline + 1;
        ++seen;
        if (fields.size() == 2 && fields[0] == "folder") {
            folder = &index[fields[1]];
            continue;
        }
        IndexRecord record;
        long long slot = 0;
        std::string stamp;
        if (!folder || fields.size() != 7 || !FromHex(fields[0], stamp) ||
            !Number(fields[1], slot) || !Number(fields[2], record.size) ||
            !Number(fields[3], record.modified) || !Unsigned(fields[4], record.changeKey) ||
            (fields[5] != "1" && fields[5] != "0") || !FromHex(fields[6], record.name))
            return {};
        record.slot = static_cast<int>(slot);
        record.whole = fields[5] == "1";
        (*folder)[stamp] = std::move(record);
    }
    return seen == lines ? index : BackupIndex();
}

bool WriteBackupIndex(const wxString& path, const BackupIndex& index) {
    std::string text = Header;
    unsigned long long lines = 1;
    for (const auto& [folder, records] : index) {
        if (folder.find_first_of("\t\n") != std::string::npos)
            continue;
        text += "folder\t" + folder + "\n";
        ++lines;
        for (const auto& [stamp, record] : records) {
            char numbers[128];
            std::snprintf(numbers, sizeof numbers, "\t%d\t%lld\t%lld\t%llu\t%d\t", record.slot,
                          record.size, record.modified, record.changeKey, record.whole ? 1 : 0);
            text += Hex(stamp) + numbers + Hex(record.name) + "\n";
            ++lines;
        }
    }
    char end[64];
    std::snprintf(end, sizeof end, "end\t%llu\t%llx\n", lines,
                  static_cast<unsigned long long>(Fnv(text.data(), text.size())));
    text += end;

    wxLogNull quiet; // a cache that cannot be written is no error for the player
    const wxString folder = wxFileName(path).GetPath();
    if (!wxFileName::DirExists(folder) &&
        !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;
    const wxString temporary =
        platform::TemporaryNameBeside(path, platform::TemporaryPurpose::Copy);
    bool written = false;
    {
        wxFile file;
        written = file.Create(temporary, false, wxS_IRUSR | wxS_IWUSR) &&
                  file.Write(text.data(), text.size()) == text.size() && file.Flush() &&
                  file.Close();
    }
    if (!written || !platform::MoveReplacing(temporary, path)) {
        // The index is only a cache: a temporary that stays is a hidden file in the program's
        // own folder, never among the saves or backups.
        (void)platform::RemoveFile(temporary);
        return false;
    }
    return true;
}

} // namespace saves

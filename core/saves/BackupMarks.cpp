#include "core/saves/BackupMarks.h"

#include "core/saves/RecordFile.h"

#include <wx/filename.h>

#include <vector>

namespace saves {
namespace {

const char Header[] = "brimvale backup marks 1";

} // namespace

wxString BackupMarksPathBeside(const wxString& indexPath) {
    wxFileName place(indexPath);
    place.SetFullName("backup-marks.txt");
    return place.GetFullPath();
}

MarksFile ReadBackupMarks(const wxString& path, BackupMarks& marks) {
    marks.clear();
    bool damaged = false;
    const auto lines = ReadRecordFile(path, Header, &damaged);
    if (!lines)
        return damaged ? MarksFile::Damaged : MarksFile::Missing;
    BackupMarks read;
    std::map<std::string, BackupMark>* folder = nullptr;
    for (const std::vector<std::string>& fields : *lines) {
        std::string text;
        if (fields.size() == 2 && fields[0] == "folder" && FromHex(fields[1], text)) {
            folder = &read[text];
            continue;
        }
        BackupMark mark;
        if (!folder || fields.size() != 3 || !FromHex(fields[0], text) ||
            (fields[1] != "1" && fields[1] != "0") || !FromHex(fields[2], mark.note))
            return MarksFile::Damaged;
        mark.pinned = fields[1] == "1";
        (*folder)[text] = std::move(mark);
    }
    marks = std::move(read);
    return MarksFile::Read;
}

platform::Result WriteBackupMarks(const wxString& path, const BackupMarks& marks) {
    std::vector<std::string> lines;
    for (const auto& [folder, stamps] : marks) {
        bool any = false;
        for (const auto& [stamp, mark] : stamps) {
            if (mark.Empty())
                continue;
            if (!any)
                lines.push_back("folder\t" + Hex(folder));
            any = true;
            lines.push_back(Hex(stamp) + (mark.pinned ? "\t1\t" : "\t0\t") + Hex(mark.note));
        }
    }
    return WriteRecordFile(path, Header, lines);
}

} // namespace saves

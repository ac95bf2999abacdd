/*
 * Keeps pins and notes for backups in a small text file and in a map held in memory. The file is a
 * header and records: a folder line opens a group, and the mark lines after it belong to that
 * folder until the next one. MarksBook reads the file once when constructed and answers lookups
 * from memory; each setter edits the map and then rewrites the whole file through Keep. An empty
 * path_ is the shared sign that writing is barred, and Keep checks it before every write.
 */
#include "core/saves/BackupMarks.h"

#include "core/platform/FileOps.h"
#include "core/saves/RecordFile.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <vector>

namespace saves {
namespace {

const char Header[] = "brimvale backup marks 1";

} // namespace

// Only the last path component is replaced, extension included: "/a/index.dat" gives
// "/a/backup-marks.txt".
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
    // Records gather in a local map, so a bad line halfway through leaves the caller's marks empty
    // rather than half filled.
    BackupMarks read;
    // Points into the map being built; std::map keeps its elements in place, so later insertions
    // do not invalidate it.
    std::map<std::string, BackupMark>* folder = nullptr;
    for (const std::vector<std::string>& fields : *lines) {
        std::string text;
        if (fields.size() == 2 && fields[0] == "folder" && FromHex(fields[1], text)) {
            folder = &read[text];
            continue;
        }
        // A folder line whose hex cannot be decoded also lands here, and its two fields fail the
        // count. A mark line before the first folder line is damage too.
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
            // The folder line waits for the first mark worth writing, so a folder with only empty
            // marks leaves no trace. One empty and one pinned mark give two lines: the folder,
            // then the pinned mark.
            if (!any)
                lines.push_back("folder\t" + Hex(folder));
            any = true;
            lines.push_back(Hex(stamp) + (mark.pinned ? "\t1\t" : "\t0\t") + Hex(mark.note));
        }
    }
    return WriteRecordFile(path, Header, lines);
}

MarksBook::MarksBook(const wxString& path) : path_(path) {
    // The player's own words are never written over: a damaged file is moved aside first.
    if (ReadBackupMarks(path_, marks_) != MarksFile::Damaged)
        return;
    wxLogNull quiet;
    const wxString aside = platform::FreeNameLike(path_, "damaged");
    // Once the move succeeds path_ stays set, so the next change starts a new file under the old
    // name.
    if (const platform::Result moved = platform::MoveFileNoReplace(path_, aside)) {
        problem_ = wxString::Format(_("The pins and notes of the backups could not be read: the "
                                      "file was damaged. It has been set aside as %s."),
                                    aside);
    } else {
        problem_ = wxString::Format(_("The pins and notes of the backups could not be read: %s "
                                      "is damaged. New pins and notes are not kept until it is "
                                      "moved away."),
                                    path_) +
                   "\n" + moved.Words();
        path_.clear(); // still in the way: nothing is written over it
    }
}

// The pointer leads into marks_, so it must not be used after Forget erases that entry. An entry
// that is neither pinned nor noted counts as absent.
const BackupMark* MarksBook::Find(const std::string& folder, const std::string& stamp) const {
    const auto stamps = marks_.find(folder);
    if (stamps == marks_.end())
        return nullptr;
    const auto mark = stamps->second.find(stamp);
    return mark == stamps->second.end() || mark->second.Empty() ? nullptr : &mark->second;
}

platform::Result MarksBook::Keep() {
    if (path_.empty())
        return platform::Result::Failure(
            _("The file of pins and notes is damaged and still in the way."));
    return WriteBackupMarks(path_, marks_);
}

platform::Result MarksBook::Change(const std::string& folder, const std::string& stamp,
                                   const std::function<void(BackupMark&)>& change) {
    // Creates the entry when there is none. If the write then fails, it stays as an empty mark,
    // which lookups and writing both pass over.
    BackupMark& mark = marks_[folder][stamp];
    const BackupMark before = mark;
    change(mark);
    const platform::Result kept = Keep();
    if (!kept)
        mark = before;
    return kept;
}

platform::Result MarksBook::SetPinned(const std::string& folder, const std::string& stamp,
                                      bool pinned) {
    return Change(folder, stamp, [pinned](BackupMark& mark) { mark.pinned = pinned; });
}

platform::Result MarksBook::SetNote(const std::string& folder, const std::string& stamp,
                                    const wxString& note) {
    // One line: what the list and the tooltip show.
    wxString line = note;
    // Each character becomes its own space, so "a\r\nb" keeps two spaces between the words; only
    // the ends are trimmed. A note of line breaks alone ends up empty, which clears it.
    line.Replace("\r", " ");
    line.Replace("\n", " ");
    line.Trim().Trim(false);
    const wxScopedCharBuffer bytes = line.utf8_str();
    const std::string text(bytes.data(), bytes.length());
    return Change(folder, stamp, [&text](BackupMark& mark) { mark.note = text; });
}

platform::Result
MarksBook::Forget(const std::vector<std::pair<std::string, std::string>>& backups) {
    bool changed = false;
    for (const auto& [folder, stamp] : backups) {
        const auto stamps = marks_.find(folder);
        // The erase stands left of the || so that it runs for every pair; with changed first,
        // short-circuiting would skip all erasures after the first success.
        changed = (stamps != marks_.end() && stamps->second.erase(stamp) > 0) || changed;
    }
    // Nothing erased means no write, so this succeeds even while path_ is empty.
    return changed ? Keep() : platform::Result::Success();
}

std::vector<std::string> MarksBook::PinnedIn(const std::string& folder) const {
    std::vector<std::string> pinned;
    const auto stamps = marks_.find(folder);
    if (stamps == marks_.end())
        return pinned;
    for (const auto& [stamp, mark] : stamps->second) {
        if (mark.pinned)
            pinned.push_back(stamp);
    }
    return pinned;
}

wxString MarksBook::TakeProblem() {
    wxString problem;
    // The swap leaves problem_ empty, so a second call returns an empty string.
    problem.swap(problem_);
    return problem;
}

} // namespace saves

/*
 * Turns the library's filtered and ordered ids into flat rows for a virtual list and makes a
 * cell's text when the list asks for it. A row holds just a number, a backup's id or a session's
 * place, and the texts are read from the catalogue at that moment. Build makes the rows afresh and
 * resets the list if they differ from those shown; Remove and Change touch a single row in
 * between. Folded sessions are remembered apart from the rows, so a fold outlasts a Build.
 */
#include "gui/LibraryListModel.h"

#include "core/saves/SaveDetails.h"
#include "core/saves/SaveSlots.h"
#include "gui/BackupTexts.h"
#include "gui/LibraryColumns.h"

#include <wx/intl.h>

#include <algorithm>

LibraryListModel::LibraryListModel(const saves::BackupCatalogue& backups,
                                   const saves::BackupLibrary& library)
    : backups_(backups), library_(library) {}

bool LibraryListModel::Build(bool grouped, const wxDateTime& now) {
    const std::vector<saves::BackupId>& shown = library_.Shown();
    std::vector<Row> rows;
    std::vector<saves::PlaySession> sessions;
    if (!grouped) {
        rows.reserve(shown.size());
        for (const saves::BackupId id : shown)
            rows.push_back({false, id});
    } else {
        // These times keep the order of `shown`, because a session's `first` and `count` are used
        // below as places in `shown`: first 3 and count 2 give shown[3] and shown[4].
        std::vector<long long> made;
        made.reserve(shown.size());
        for (const saves::BackupId id : shown)
            made.push_back(backups_.Get(id).made);
        sessions = saves::SessionsOf(made);
        rows.reserve(shown.size() + sessions.size());
        for (size_t s = 0; s < sessions.size(); ++s) {
            rows.push_back({true, static_cast<uint32_t>(s)});
            // A fold is looked up by the session's earliest time, not by its place, so it holds
            // when other sessions come or go above it.
            if (collapsed_.count(sessions[s].earliest))
                continue;
            for (size_t i = 0; i < sessions[s].count; ++i)
                rows.push_back({false, shown[sessions[s].first + i]});
        }
    }
    // The same rows, headings and day: nothing to show anew.
    auto sameRows = [](const Row& a, const Row& b) {
        return a.heading == b.heading && a.index == b.index;
    };
    auto sameSessions = [](const saves::PlaySession& a, const saves::PlaySession& b) {
        return a.first == b.first && a.count == b.count && a.earliest == b.earliest &&
               a.latest == b.latest;
    };
    // `now_` starts invalid, so the first Build resets the list even when there are no rows. The
    // day counts too, since the texts of dates are told relative to it.
    const bool same = grouped == grouped_ && now_.IsValid() && now.IsSameDate(now_) &&
                      std::equal(rows.begin(), rows.end(), rows_.begin(), rows_.end(), sameRows) &&
                      std::equal(sessions.begin(), sessions.end(), sessions_.begin(),
                                 sessions_.end(), sameSessions);
    // Kept even when the rows are the same, because ToggleSession and Cell use the values of the
    // latest Build.
    grouped_ = grouped;
    now_ = now;
    if (same)
        return false;
    // Rows and sessions have to be in place before Reset, which gives the list its new row count
    // and lets it ask for cells.
    rows_ = std::move(rows);
    sessions_ = std::move(sessions);
    Reset(static_cast<unsigned>(rows_.size()));
    return true;
}

void LibraryListModel::ToggleSession(unsigned row) {
    if (!IsHeading(row))
        return;
    const saves::PlaySession& session = sessions_[rows_[row].index];
    // erase gives 0 when the session wasn't folded, and then it is folded now. This comes before
    // Build, which replaces the sessions that `session` refers to.
    if (!collapsed_.erase(session.earliest))
        collapsed_.insert(session.earliest);
    Build(grouped_, now_);
}

void LibraryListModel::Remove(saves::BackupId id) {
    const int row = RowOf(id);
    if (row < 0)
        return;
    // The row goes before the list is told, so the list finds the rows already without it. Without
    // headings, the next Build then meets the same rows and needs no reset.
    rows_.erase(rows_.begin() + row);
    RowDeleted(static_cast<unsigned>(row));
}

void LibraryListModel::Change(saves::BackupId id) {
    const int row = RowOf(id);
    if (row >= 0)
        RowChanged(static_cast<unsigned>(row));
}

bool LibraryListModel::IsHeading(unsigned row) const {
    return row < rows_.size() && rows_[row].heading;
}

saves::BackupId LibraryListModel::IdAt(unsigned row) const {
    return row < rows_.size() && !rows_[row].heading ? rows_[row].index : saves::NoBackup;
}

// Headings are passed over because their `index` is a session's place, which can equal some
// backup's id. A backup that is filtered out or in a folded session has no row and gives -1.
int LibraryListModel::RowOf(saves::BackupId id) const {
    const auto at = std::find_if(rows_.begin(), rows_.end(),
                                 [id](const Row& row) { return !row.heading && row.index == id; });
    return at != rows_.end() ? static_cast<int>(at - rows_.begin()) : -1;
}

unsigned LibraryListModel::GetColumnCount() const {
    return static_cast<unsigned>(LibraryColumns().size());
}

wxString LibraryListModel::GetColumnType(unsigned) const {
    return "string";
}

void LibraryListModel::GetValueByRow(wxVariant& value, unsigned row, unsigned column) const {
    value = row < rows_.size() && column < LibraryColumns().size() ? Cell(rows_[row], column)
                                                                   : wxString();
}

// Takes `column` as already checked against the table, as GetValueByRow does.
wxString LibraryListModel::Cell(const Row& row, unsigned column) const {
    const LibraryColumn shown = LibraryColumns()[column].column;
    if (row.heading) {
        // The session's heading, in the widest column, with a sign of whether it is open.
        if (shown != LibraryColumn::Mission)
            return wxString();
        const saves::PlaySession& session = sessions_[row.index];
        // (Signs every system's list font has: a folded session's plus, an open one's dash.)
        const wxUniChar sign = collapsed_.count(session.earliest) ? '+' : 0x2013;
        return wxString(sign) + " " + saves::SessionText(session, now_);
    }
    const saves::BackupId id = row.index;
    // A row can outlast its backup until the rows are built again; its cells are empty meanwhile.
    if (!backups_.Has(id))
        return wxString();
    const saves::Backup& backup = backups_.Get(id);
    const saves::BackupMark* mark = backups_.MarkOf(id);
    switch (shown) {
    case LibraryColumn::Slot:
        return backup.slot == 0 ? wxString() : saves::SlotText(backup.slot);
    case LibraryColumn::Mission:
        return saves::FromUtf8(backup.name);
    case LibraryColumn::InGame:
        return InGameTimeText(backup.facts);
    case LibraryColumn::Completion:
        // Thousandths shown as a percentage with one decimal: 457 becomes 45.7 % and 1000 becomes
        // 100.0 %. A negative value leaves the cell empty.
        return backup.facts.permille >= 0
                   ? wxString::Format(_("%s %%"),
                                      wxString::FromCDouble(backup.facts.permille / 10.0, 1))
                   : wxString();
    case LibraryColumn::Pinned:
        return mark && mark->pinned ? wxString(_("Pinned")) : wxString();
    case LibraryColumn::Note:
        return mark ? saves::FromUtf8(mark->note) : wxString();
    case LibraryColumn::Made:
        return saves::MadeText(backup.made, now_);
    case LibraryColumn::Size:
        return backup.size >= 0 ? SizeText(backup.size) : wxString();
    case LibraryColumn::Whole:
        switch (backup.whole) {
        case saves::Wholeness::Whole:
            return _("Yes");
        case saves::Wholeness::NotWhole:
            return _("No");
        case saves::Wholeness::Unknown:
            return wxString();
        }
    }
    return wxString();
}

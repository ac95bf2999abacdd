// The backups library's rows: the backups the library shows, in its order, each session of play
// under a heading of its own when they are gathered so (a collapsed session shows its heading
// alone). The list asks only for the cells it draws. Its columns are those of LibraryColumns().
#pragma once

#include "core/saves/BackupLibrary.h"

#include <wx/dataview.h>
#include <wx/datetime.h>

#include <cstdint>
#include <set>
#include <vector>

class LibraryListModel : public wxDataViewVirtualListModel {
public:
    LibraryListModel(const saves::BackupCatalogue& backups, const saves::BackupLibrary& library);

    // The rows again from what the library shows; under session headings when `grouped`. Dates
    // are told as seen from `now`. False when they are the rows shown already (the list is then
    // not made again: GTK takes about a microsecond a row for that).
    bool Build(bool grouped, const wxDateTime& now);
    // The session whose heading is `row` folds up or opens.
    void ToggleSession(unsigned row);
    // A backup leaves at once (its session's heading is made again at the next Build).
    void Remove(saves::BackupId id);
    void Change(saves::BackupId id);

    bool IsHeading(unsigned row) const;
    // The backup at `row`, or NoBackup (a heading, or past the end).
    saves::BackupId IdAt(unsigned row) const;
    int RowOf(saves::BackupId id) const;
    size_t Count() const { return rows_.size(); }
    size_t Sessions() const { return sessions_.size(); }

    unsigned GetColumnCount() const override;
    wxString GetColumnType(unsigned column) const override;
    void GetValueByRow(wxVariant& value, unsigned row, unsigned column) const override;
    bool SetValueByRow(const wxVariant&, unsigned, unsigned) override { return false; }

private:
    struct Row {
        bool heading;
        uint32_t index; // a session's place, or a backup's id
    };
    wxString Cell(const Row& row, unsigned column) const;

    const saves::BackupCatalogue& backups_;
    const saves::BackupLibrary& library_;
    std::vector<Row> rows_;
    std::vector<saves::PlaySession> sessions_;
    std::set<long long> collapsed_; // sessions folded up, by when their first backup was made
    bool grouped_ = false;
    wxDateTime now_;
};

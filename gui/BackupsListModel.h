// The backups list's rows: an order of the catalogue's backups. The list asks only for the cells
// it draws, so no row's texts are made before they are shown, and a change is one row inserted,
// removed or drawn again. Its columns are those of BackupColumns().
#pragma once

#include "core/saves/BackupCatalogue.h"
#include "gui/BackupColumns.h"

#include <wx/bitmap.h>
#include <wx/dataview.h>

#include <vector>

class BackupsListModel : public wxDataViewVirtualListModel {
public:
    // `mark` shows for a copy that is no whole save, `pin` for a pinned backup.
    BackupsListModel(const saves::BackupCatalogue& backups, wxBitmap mark, wxBitmap pin);

    void SetOrder(const BackupsOrder& order) { order_ = order; }

    // Every backup of the catalogue, in the order.
    void Rebuild();
    void Add(saves::BackupId id);
    void Remove(saves::BackupId id);
    // What is known of `id` changed: its row is drawn again, or, where its name or slot moved it
    // in the order, it takes its new place.
    void Change(saves::BackupId id);
    // The row of `id`, or -1.
    int RowOf(saves::BackupId id) const;
    saves::BackupId IdAt(unsigned row) const;
    size_t Count() const { return rows_.size(); }

    unsigned GetColumnCount() const override;
    wxString GetColumnType(unsigned column) const override;
    void GetValueByRow(wxVariant& value, unsigned row, unsigned column) const override;
    bool SetValueByRow(const wxVariant&, unsigned, unsigned) override { return false; }

private:
    // The order of the rows: by the chosen column, then the time, then the name of the folder;
    // the ids last, so that no two rows are ever alike and a row is found by a binary search.
    bool Before(saves::BackupId a, saves::BackupId b) const;

    const saves::BackupCatalogue& backups_;
    wxBitmap mark_;
    wxBitmap pin_;
    BackupsOrder order_;
    std::vector<saves::BackupId> rows_;
};

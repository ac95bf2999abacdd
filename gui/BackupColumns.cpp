#include "gui/BackupColumns.h"

#include <wx/intl.h>

const std::vector<BackupColumnRow>& BackupColumns() {
    using Shows = BackupColumnRow::Shows;
    using Width = BackupColumnRow::Width;
    using By = BackupsOrder::By;
    // Where a grid would show its row labels, the slot; a copy that is no whole save shows a
    // warning sign (and a pinned one a pin) in a narrow column of its own; then the save's name
    // and the backup's stamp.
    static const std::vector<BackupColumnRow> columns = {
        {BackupColumn::Slot, "", Shows::Text, Width::Design, 22, wxALIGN_CENTER, true, By::Slot,
         "Slot"},
        {BackupColumn::Mark, "", Shows::Picture, Width::Picture, 18, wxALIGN_CENTER, false,
         By::Time, ""},
        {BackupColumn::Name, wxTRANSLATE("Name"), Shows::Text, Width::Rest, 126, wxALIGN_LEFT, true,
         By::Name, "Name"},
        {BackupColumn::Stamp, wxTRANSLATE("Backup"), Shows::Text, Width::WidestStamp, 122,
         wxALIGN_LEFT, true, By::Time, "Backup"},
    };
    return columns;
}

unsigned ModelColumnOf(BackupColumn column) {
    const auto& columns = BackupColumns();
    for (unsigned i = 0; i < columns.size(); ++i) {
        if (columns[i].column == column)
            return i;
    }
    return 0;
}

const BackupColumnRow* ColumnOrderingBy(BackupsOrder::By by) {
    for (const BackupColumnRow& row : BackupColumns()) {
        if (row.orders && row.by == by)
            return &row;
    }
    return nullptr;
}

BackupsOrder::By OrderFromSetting(const wxString& setting) {
    for (const BackupColumnRow& row : BackupColumns()) {
        if (row.orders && setting == row.orderSetting)
            return row.by;
    }
    return BackupsOrder::By::Time;
}

wxString OrderSetting(BackupsOrder::By by) {
    const BackupColumnRow* row = ColumnOrderingBy(by);
    return row ? wxString(row->orderSetting) : wxString("Backup");
}

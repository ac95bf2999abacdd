// The backups grid: one row per backup folder, rebuilt from the disk.
#include "ui/BrimvaleMain.h"

#include "backup/BackupOps.h"
#include "backup/SaveSlots.h"

#include <wx/grid.h>

// Restore and Delete read a row back from here: the label gives the slot, column 1 the stamp.
// Column 0 is only shown.
void BrimvaleFrame::ReloadBackupList() {
    const wxString userFolder = UserFolder();
    const wxString backups = saves::BackupsFolderPath(userFolder);
    if (!wxDirExists(userFolder) || !wxDirExists(backups))
        return;
    // The disk is read in full before the grid is touched.
    const std::vector<saves::BackupRow> rows = saves::ListBackups(backups);

    Grid1->BeginBatch();
    if (Grid1->GetNumberRows() > 0)
        Grid1->DeleteRows(0, Grid1->GetNumberRows());
    if (!rows.empty())
        Grid1->AppendRows(static_cast<int>(rows.size()));
    for (BackupListRow = 0; BackupListRow < static_cast<int32_t>(rows.size()); ++BackupListRow) {
        const saves::BackupRow& row = rows[BackupListRow];
        Grid1->SetCellValue(BackupListRow, 1, row.stamp);
        Grid1->SetCellValue(BackupListRow, 0, row.name);
        // An entry name that gives no slot leaves the grid's own label, which RestoreBackup is
        // then handed as the slot.
        if (!row.slot.empty())
            Grid1->SetRowLabelValue(BackupListRow, row.slot);
    }
    BackupListRow = 0;
    Grid1->EndBatch();
    // Puts the cursor on a row for Restore and Delete; an empty grid has no cell to take it.
    if (!rows.empty())
        Grid1->SetGridCursor(0, 0);
}

void BrimvaleFrame::OnReloadListClick(wxCommandEvent&) {
    ReloadBackupList();
}

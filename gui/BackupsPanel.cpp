#include "gui/BackupsPanel.h"

#include "core/platform/Paths.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"

#include <wx/button.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/grid.h>
#include <wx/log.h>

BackupsPanel::BackupsPanel(wxGrid* grid, wxButton* reloadButton, wxButton* restoreButton,
                           wxButton* deleteButton, wxButton* deleteAllButton,
                           std::function<wxString()> userFolder)
    : grid_(grid), userFolder_(std::move(userFolder)) {
    reloadButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnReload, this);
    restoreButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnRestore, this);
    deleteButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnDelete, this);
    deleteAllButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnDeleteAll, this);
}

void BackupsPanel::Reload() {
    const wxString userFolder = userFolder_();
    const wxString backups = saves::BackupsFolderPath(userFolder);
    if (!wxDirExists(userFolder) || !wxDirExists(backups))
        return;
    const std::vector<saves::BackupRow> rows = saves::ListBackups(backups);

    grid_->BeginBatch();
    if (grid_->GetNumberRows() > 0)
        grid_->DeleteRows(0, grid_->GetNumberRows());
    if (!rows.empty())
        grid_->AppendRows(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        grid_->SetCellValue(row, 1, rows[i].stamp);
        grid_->SetCellValue(row, 0, rows[i].name);
        if (!rows[i].slot.empty())
            grid_->SetRowLabelValue(row, rows[i].slot);
    }
    grid_->EndBatch();
    if (!rows.empty())
        grid_->SetGridCursor(0, 0);
}

int BackupsPanel::ChosenRow() const {
    return grid_->GetGridCursorRow() < 0 ? 0 : grid_->GetGridCursorRow();
}

void BackupsPanel::OnReload(wxCommandEvent&) {
    Reload();
}

void BackupsPanel::OnRestore(wxCommandEvent&) {
    const wxString userFolder = userFolder_();
    if (grid_->GetNumberRows() == 0 || !wxDirExists(saves::BackupsFolderPath(userFolder)))
        return;
    const int row = ChosenRow();
    const wxString slot = grid_->GetRowLabelValue(row);
    const wxString stamp = grid_->GetCellValue(row, 1);
    if (!saves::RestoreBackup(userFolder, stamp, slot))
        wxLogError(_("Error restoring this save backup!"));
}

void BackupsPanel::OnDelete(wxCommandEvent&) {
    const wxString userFolder = userFolder_();
    if (grid_->GetNumberRows() == 0 || !wxDirExists(saves::BackupsFolderPath(userFolder)))
        return;
    const int row = ChosenRow();
    const wxString stamp = grid_->GetCellValue(row, 1);
    const bool removed = saves::IsPlainEntryName(stamp) &&
                         saves::RemoveFolderTree(saves::BackupFolderPath(userFolder, stamp));
    if (!removed) {
        wxLogError(_("Can't delete this save!\nName: %s\nSlot: %s\nDate: %s"),
                   grid_->GetCellValue(row, 0), grid_->GetRowLabelValue(row), stamp);
    }
    Reload();
}

void BackupsPanel::OnDeleteAll(wxCommandEvent&) {
    const wxString backups = saves::BackupsFolderPath(userFolder_());
    if (!wxDirExists(backups))
        return;
    // Names first, removal after: the listing is not changed while it is being read.
    wxArrayString folders;
    {
        wxDir listing;
        wxString name;
        if (listing.Open(backups)) {
            for (bool found = listing.GetFirst(&name); found; found = listing.GetNext(&name)) {
                if (wxDirExists(platform::JoinPath(backups, name)))
                    folders.Add(name);
            }
        }
    }
    for (const wxString& folder : folders)
        saves::RemoveFolderTree(platform::JoinPath(backups, folder));
    Reload();
}

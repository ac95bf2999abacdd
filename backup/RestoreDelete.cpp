// Restore, Delete and Delete All act on the backups of the grid.
#include "ui/BrimvaleMain.h"

#include "backup/BackupOps.h"
#include "backup/SaveSlots.h"

#include <wx/grid.h>
#include <wx/log.h>

// The list is not reloaded: RestoreBackup copies out of the backup folder, so the rows still hold.
void BrimvaleFrame::OnRestoreBackupClick(wxCommandEvent&) {
    const wxString userFolder = UserFolder();
    if (Grid1->GetNumberRows() == 0 || !wxDirExists(saves::BackupsFolderPath(userFolder)))
        return;
    // The grid answers -1 when no cell is current; the first row is taken then, which exists
    // because an empty grid has returned above.
    const int row = Grid1->GetGridCursorRow() < 0 ? 0 : Grid1->GetGridCursorRow();
    const wxString slot = Grid1->GetRowLabelValue(row);
    const wxString stamp = Grid1->GetCellValue(row, 1);
    if (!saves::RestoreBackup(userFolder, stamp, slot))
        wxLogError(_("Error restoring this save backup!"));
}

void BrimvaleFrame::OnDeleteBackupClick(wxCommandEvent&) {
    const wxString userFolder = UserFolder();
    if (Grid1->GetNumberRows() == 0 || !wxDirExists(saves::BackupsFolderPath(userFolder)))
        return;
    const int row = Grid1->GetGridCursorRow() < 0 ? 0 : Grid1->GetGridCursorRow();
    const wxString stamp = Grid1->GetCellValue(row, 1);
    // The name is checked first, and && skips the removal if it fails: an empty stamp or ".."
    // could otherwise point at the backups folder itself or above it.
    const bool removed = saves::IsPlainEntryName(stamp) &&
                         saves::RemoveFolderTree(saves::BackupFolderPath(userFolder, stamp));
    if (!removed) {
        wxLogError(_("Can't delete this save!\nName: %s\nSlot: %s\nDate: %s"),
                   Grid1->GetCellValue(row, 0), Grid1->GetRowLabelValue(row), stamp);
    }
    // Also after a failure, since RemoveFolderTree goes on past entries it can't remove and may
    // have emptied part of the folder.
    ReloadBackupList();
}

void BrimvaleFrame::OnDeleteAllBackupsClick(wxCommandEvent&) {
    const wxString backups = saves::BackupsFolderPath(UserFolder());
    if (!wxDirExists(backups))
        return;
    // Names first, removal after: the listing is not changed while it is being read.
    wxArrayString folders;
    if (BackupsListing.Open(backups)) {
        for (BackupEntryFound = BackupsListing.GetFirst(&BackupEntryName); BackupEntryFound;
             BackupEntryFound = BackupsListing.GetNext(&BackupEntryName)) {
            // Loose files are passed over. A link to a folder counts as one here, but
            // RemoveFolderTree then removes the link alone.
            if (wxDirExists(saves::JoinPath(backups, BackupEntryName)))
                folders.Add(BackupEntryName);
        }
        BackupsListing.Close();
    }
    for (const wxString& folder : folders)
        saves::RemoveFolderTree(saves::JoinPath(backups, folder));
    // The backups folder itself stays, so the reload gets past its own folder check and shows what
    // is left.
    ReloadBackupList();
}

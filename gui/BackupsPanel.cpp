#include "gui/BackupsPanel.h"

#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

BackupsPanel::BackupsPanel(wxDataViewListCtrl* list, wxButton* reloadButton,
                           wxButton* restoreButton, wxButton* deleteButton,
                           wxButton* deleteAllButton, std::function<wxString()> userFolder)
    : list_(list), userFolder_(std::move(userFolder)) {
    reloadButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnReload, this);
    restoreButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnRestore, this);
    deleteButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnDelete, this);
    deleteAllButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnDeleteAll, this);
}

void BackupsPanel::Reload() {
    const wxString userFolder = userFolder_();
    if (!wxDirExists(userFolder))
        return;
    // The backup chosen before, to find it again among the new rows.
    const int before = ChosenRow();
    const bool hadRows = !rows_.empty();
    saves::BackupRow previous;
    if (before >= 0)
        previous = rows_[static_cast<size_t>(before)];
    // A backups folder that went away leaves an empty list, not rows of backups that are gone.
    rows_ = saves::ListAllBackups(userFolder);
    // Backups kept away from the user-files folder (out of reach of Steam, which deletes a
    // game's prefix with the game): the list says where.
    if (!saves::EarlierBackupsFolderPath(userFolder).empty())
        list_->SetToolTip(
            wxString::Format(_("Backups are kept in %s"), saves::BackupsFolderPath(userFolder)));
    else
        list_->UnsetToolTip();

    list_->Freeze();
    list_->DeleteAllItems();
    int found = -1;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i);
        // A row without a slot shows its number there, as a grid's row label would.
        wxVector<wxVariant> values;
        values.push_back(rows_[i].slot.empty() ? wxString::Format("%d", row + 1) : rows_[i].slot);
        values.push_back(rows_[i].name);
        values.push_back(rows_[i].stamp);
        list_->AppendItem(values);
        if (before >= 0 && rows_[i].stamp == previous.stamp && rows_[i].slot == previous.slot &&
            rows_[i].backups == previous.backups)
            found = row;
    }
    list_->Thaw();
    if (found >= 0) {
        list_->SelectRow(static_cast<unsigned>(found));
        list_->EnsureVisible(list_->RowToItem(found));
    } else if (!hadRows && !rows_.empty()) {
        // The first list: the first row is the one the buttons act on, as ever.
        list_->SelectRow(0);
    } else {
        list_->UnselectAll();
    }
}

int BackupsPanel::ChosenRow() const {
    const int row = list_->GetSelectedRow();
    return row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

bool BackupsPanel::RowIsGone(int row) {
    const wxString userFolder = userFolder_();
    const saves::BackupRow& backup = rows_[static_cast<size_t>(row)];
    const wxString folder = platform::JoinPath(backup.backups, backup.stamp);
    // A row of another user-files folder than the one chosen now is gone from this one.
    const bool ofThisFolder = backup.backups == saves::BackupsFolderPath(userFolder) ||
                              backup.backups == saves::EarlierBackupsFolderPath(userFolder);
    if (ofThisFolder && wxFileName::Exists(folder, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
        return false;
    wxLogError(_("This backup is gone: the list has been reloaded."));
    Reload();
    return true;
}

void BackupsPanel::OnReload(wxCommandEvent&) {
    Reload();
}

// The row Restore and Delete act on, or -1 after telling the player why there is none.
int BackupsPanel::RowToActOn() {
    if (rows_.empty())
        return -1;
    const int row = ChosenRow();
    if (row < 0) {
        wxLogError(_("Select a backup first."));
        return -1;
    }
    return RowIsGone(row) ? -1 : row;
}

void BackupsPanel::OnRestore(wxCommandEvent&) {
    const wxString userFolder = userFolder_();
    const int row = RowToActOn();
    if (row < 0)
        return;
    const saves::BackupRow& backup = rows_[static_cast<size_t>(row)];
    // A backup that is no whole save of the game (one caught half-written, or another kind of
    // file) replaces a whole save only with the player's word.
    const wxString copy = platform::JoinPath(platform::JoinPath(backup.backups, backup.stamp),
                                             saves::SlotFileName(backup.slot));
    if (!saves::IsCompleteSave(copy) &&
        saves::IsCompleteSave(saves::SlotFilePath(userFolder, backup.slot)) &&
        wxMessageBox(_("This backup is not a whole save of the game: restore it anyway?"),
                     _("Restore backup"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                     wxGetTopLevelParent(list_)) != wxYES)
        return;
    if (!saves::RestoreBackupFrom(backup.backups, userFolder, backup.stamp, backup.slot))
        wxLogError(_("Error restoring this save backup!"));
}

void BackupsPanel::OnDelete(wxCommandEvent&) {
    const int row = RowToActOn();
    if (row < 0)
        return;
    const saves::BackupRow backup = rows_[static_cast<size_t>(row)];
    const bool removed =
        saves::IsPlainEntryName(backup.stamp) &&
        platform::RemoveFolderTree(platform::JoinPath(backup.backups, backup.stamp));
    if (!removed) {
        wxLogError(_("Can't delete this save!\nName: %s\nSlot: %s\nDate: %s"), backup.name,
                   list_->GetTextValue(static_cast<unsigned>(row), 0), backup.stamp);
    }
    Reload();
}

void BackupsPanel::OnDeleteAll(wxCommandEvent&) {
    const wxString userFolder = userFolder_();
    // Names first, removal after: a listing is not changed while it is being read.
    wxArrayString folders;
    for (const wxString& backups :
         {saves::BackupsFolderPath(userFolder), saves::EarlierBackupsFolderPath(userFolder)}) {
        wxDir listing;
        wxString name;
        if (backups.empty() || !wxDirExists(backups) || !listing.Open(backups))
            continue;
        for (bool found = listing.GetFirst(&name); found; found = listing.GetNext(&name)) {
            if (wxDirExists(platform::JoinPath(backups, name)))
                folders.Add(platform::JoinPath(backups, name));
        }
    }
    if (folders.empty()) {
        Reload();
        return;
    }
    bool allRemoved = true;
    for (const wxString& folder : folders)
        allRemoved = platform::RemoveFolderTree(folder) && allRemoved;
    if (!allRemoved)
        wxLogError(_("Some backups could not be deleted!"));
    Reload();
}

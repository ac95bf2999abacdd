#include "gui/BackupsPanel.h"

#include "core/platform/FileOps.h"
#include "core/platform/Paths.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"
#include "gui/Reasons.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The rows as the list shows them. The list asks only for the cells it draws, so thousands of
// backups cost their listing and no more: no row's texts are made before they are shown.
class BackupsListModel : public wxDataViewVirtualListModel {
public:
    const std::vector<saves::BackupRow>& Rows() const { return rows_; }

    void SetRows(std::vector<saves::BackupRow> rows) {
        rows_ = std::move(rows);
        Reset(static_cast<unsigned>(rows_.size()));
    }

    unsigned GetColumnCount() const override { return 3; }
    wxString GetColumnType(unsigned) const override { return "string"; }

    void GetValueByRow(wxVariant& value, unsigned row, unsigned column) const override {
        if (row >= rows_.size()) {
            value = wxString();
            return;
        }
        const saves::BackupRow& backup = rows_[row];
        switch (column) {
        case 0:
            // A row without a slot shows its number there, as a grid's row label would.
            value = backup.slot.empty() ? wxString::Format("%u", row + 1) : backup.slot;
            break;
        case 1:
            // A slot's copy that is no whole save of the game (caught half-written, or another
            // kind of file) says so after its name.
            if (backup.slot.empty() || backup.saveSized)
                value = backup.name;
            else if (backup.name.empty())
                value = _("(unverified)");
            else
                value = wxString::Format(_("%s (unverified)"), backup.name);
            break;
        default:
            value = backup.stamp;
            break;
        }
    }

    bool SetValueByRow(const wxVariant&, unsigned, unsigned) override { return false; }

private:
    std::vector<saves::BackupRow> rows_;
};

BackupsPanel::BackupsPanel(wxDataViewCtrl* list, wxButton* reloadButton, wxButton* restoreButton,
                           wxButton* deleteButton, wxButton* deleteAllButton,
                           std::function<wxString()> userFolder)
    : list_(list), model_(new BackupsListModel), userFolder_(std::move(userFolder)) {
    list_->AssociateModel(model_);
    model_->DecRef(); // the list holds it from here on
    reloadButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnReload, this);
    restoreButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnRestore, this);
    deleteButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnDelete, this);
    deleteAllButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnDeleteAll, this);
}

const saves::BackupRow& BackupsPanel::Row(int row) const {
    return model_->Rows()[static_cast<size_t>(row)];
}

BackupsPanel::~BackupsPanel() {
    if (loader_.joinable())
        loader_.join();
}

void BackupsPanel::Reload() {
    const wxString userFolder = userFolder_();
    if (!wxDirExists(userFolder))
        return;
    ++generation_;
    loading_ = false;
    ShowWhereBackupsAre(userFolder);
    // A backups folder that went away leaves an empty list, not rows of backups that are gone.
    ShowRows(saves::ListAllBackups(userFolder));
}

void BackupsPanel::LoadInBackground() {
    const wxString userFolder = userFolder_();
    if (!wxDirExists(userFolder))
        return;
    if (loader_.joinable())
        loader_.join();
    const int generation = ++generation_;
    loading_ = true;
    ShowWhereBackupsAre(userFolder);
    const std::wstring folder = userFolder.ToStdWstring(); // a copy of its own for the thread
    loader_ = std::thread([this, folder, generation] {
        wxLogNull quiet; // nothing here is the player's to be told
        auto rows = std::make_shared<std::vector<saves::BackupRow>>(
            saves::ClearLeftoversAndListBackups(folder));
        list_->CallAfter([this, rows, generation] {
            if (generation != generation_)
                return;
            loading_ = false;
            ShowRows(std::move(*rows));
        });
    });
}

void BackupsPanel::ShowWhereBackupsAre(const wxString& userFolder) {
    // Backups kept away from the user-files folder (out of reach of Steam, which deletes a
    // game's prefix with the game): the list says where.
    if (!saves::EarlierBackupsFolderPath(userFolder).empty())
        list_->SetToolTip(
            wxString::Format(_("Backups are kept in %s"), saves::BackupsFolderPath(userFolder)));
    else
        list_->UnsetToolTip();
}

void BackupsPanel::ShowRows(std::vector<saves::BackupRow> rows) {
    // The backup chosen before, to find it again among the new rows.
    const int before = ChosenRow();
    const bool hadRows = !model_->Rows().empty();
    saves::BackupRow previous;
    if (before >= 0)
        previous = Row(before);
    int found = -1;
    for (size_t i = 0; before >= 0 && found < 0 && i < rows.size(); ++i) {
        if (rows[i].stamp == previous.stamp && rows[i].slot == previous.slot &&
            rows[i].backups == previous.backups)
            found = static_cast<int>(i);
    }
    model_->SetRows(std::move(rows));
    if (found >= 0) {
        ChooseRow(found);
        list_->EnsureVisible(model_->GetItem(static_cast<unsigned>(found)));
    } else if (!hadRows && !model_->Rows().empty()) {
        // The first list: the first row is the one the buttons act on, as ever.
        ChooseRow(0);
    } else {
        list_->UnselectAll();
    }
}

int BackupsPanel::ChosenRow() const {
    const wxDataViewItem item = list_->GetSelection();
    if (!item.IsOk())
        return -1;
    const unsigned row = model_->GetRow(item);
    return row < model_->Rows().size() ? static_cast<int>(row) : -1;
}

void BackupsPanel::ChooseRow(int row) {
    list_->UnselectAll();
    list_->Select(model_->GetItem(static_cast<unsigned>(row)));
}

bool BackupsPanel::RowIsGone(int row) {
    const wxString userFolder = userFolder_();
    const saves::BackupRow& backup = Row(row);
    const wxString folder = platform::JoinPath(backup.backups, backup.stamp);
    // A row of another user-files folder than the one chosen now is gone from this one.
    const std::vector<wxString> folders = saves::BackupsFolders(userFolder);
    const bool ofThisFolder =
        std::find(folders.begin(), folders.end(), backup.backups) != folders.end();
    if (ofThisFolder && platform::ExistsNoFollow(folder))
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
    if (model_->Rows().empty())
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
    const saves::BackupRow& backup = Row(row);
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
    wxString why;
    if (!saves::RestoreBackupFrom(backup.backups, userFolder, backup.stamp, backup.slot, nullptr,
                                  &why))
        wxLogError("%s", WithReason(_("Error restoring this save backup!"), why));
}

void BackupsPanel::OnDelete(wxCommandEvent&) {
    const int row = RowToActOn();
    if (row < 0)
        return;
    const saves::BackupRow backup = Row(row);
    wxString why;
    if (!saves::DeleteBackup(backup, &why)) {
        wxVariant slot;
        model_->GetValueByRow(slot, static_cast<unsigned>(row), 0);
        wxLogError("%s", WithReason(wxString::Format(_("Can't delete this save!\nName: %s\nSlot: "
                                                       "%s\nDate: %s"),
                                                     backup.name, slot.GetString(), backup.stamp),
                                    why));
    }
    Reload();
}

void BackupsPanel::OnDeleteAll(wxCommandEvent&) {
    wxString why;
    if (!saves::DeleteAllBackups(userFolder_(), &why))
        wxLogError("%s", WithReason(_("Some backups could not be deleted!"), why));
    Reload();
}

// The backups list with its Reload, Restore, Delete and Delete All buttons.
#pragma once

#include "core/saves/BackupOps.h"

#include <wx/string.h>

#include <functional>
#include <thread>
#include <vector>

class wxButton;
class wxCommandEvent;
class wxDataViewCtrl;
class BackupsListModel;

class BackupsPanel {
public:
    // The list's three text columns (slot, name, stamp) are the frame's to add, in that order;
    // the panel gives the list its rows.
    BackupsPanel(wxDataViewCtrl* list, wxButton* reloadButton, wxButton* restoreButton,
                 wxButton* deleteButton, wxButton* deleteAllButton,
                 std::function<wxString()> userFolder);

    ~BackupsPanel();
    BackupsPanel(const BackupsPanel&) = delete;
    BackupsPanel& operator=(const BackupsPanel&) = delete;

    // Rebuild the list from the backup folders on disk. The backup the player had chosen stays
    // chosen; if it is gone, none is.
    void Reload();

    // The first list, filled without holding up the window: what a run cut short left in the
    // backups is cleared and the backups are listed on a thread of their own, and the rows
    // arrive when that is done (unless a Reload came first).
    void LoadInBackground();
    bool IsLoading() const { return loading_; }

private:
    void OnReload(wxCommandEvent& event);
    void OnRestore(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDeleteAll(wxCommandEvent& event);
    // The row the buttons act on, or -1 (then the player is told to choose one).
    int ChosenRow() const;
    void ChooseRow(int row);
    // A chosen row whose folder is gone: the list is reloaded and the player told.
    bool RowIsGone(int row);
    int RowToActOn();
    const saves::BackupRow& Row(int row) const;
    // Show `rows`, keeping the chosen backup chosen.
    void ShowRows(std::vector<saves::BackupRow> rows);
    // The list's tooltip says where backups are kept when that is outside the user-files folder.
    void ShowWhereBackupsAre(const wxString& userFolder);

    wxDataViewCtrl* list_;
    BackupsListModel* model_; // the list's own, alive as long as the list
    std::function<wxString()> userFolder_;
    std::thread loader_;
    int generation_ = 0; // counts the loads, so that an older one's rows are not shown
    bool loading_ = false;
};

// The backups list with its Reload, Restore, Delete and Delete All buttons.
#pragma once

#include "core/saves/BackupOps.h"

#include <wx/string.h>

#include <functional>
#include <vector>

class wxButton;
class wxCommandEvent;
class wxDataViewListCtrl;

class BackupsPanel {
public:
    BackupsPanel(wxDataViewListCtrl* list, wxButton* reloadButton, wxButton* restoreButton,
                 wxButton* deleteButton, wxButton* deleteAllButton,
                 std::function<wxString()> userFolder);

    // Rebuild the list from the backup folders on disk. The backup the player had chosen stays
    // chosen; if it is gone, none is.
    void Reload();

private:
    void OnReload(wxCommandEvent& event);
    void OnRestore(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDeleteAll(wxCommandEvent& event);
    // The row the buttons act on, or -1 (then the player is told to choose one).
    int ChosenRow() const;
    // A chosen row whose folder is gone: the list is reloaded and the player told.
    bool RowIsGone(int row);
    int RowToActOn();

    wxDataViewListCtrl* list_;
    std::function<wxString()> userFolder_;
    std::vector<saves::BackupRow> rows_; // what the list shows, row by row
};

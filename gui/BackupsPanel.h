// The backups grid with its Reload, Restore, Delete and Delete All buttons.
#pragma once

#include "core/saves/BackupOps.h"

#include <wx/string.h>

#include <functional>
#include <vector>

class wxButton;
class wxCommandEvent;
class wxGrid;
class wxGridEvent;

class BackupsPanel {
public:
    BackupsPanel(wxGrid* grid, wxButton* reloadButton, wxButton* restoreButton,
                 wxButton* deleteButton, wxButton* deleteAllButton,
                 std::function<wxString()> userFolder);

    // Rebuild the grid from the backup folders on disk. The backup the player had chosen stays
    // chosen; if it is gone, none is.
    void Reload();

private:
    void OnReload(wxCommandEvent& event);
    void OnRestore(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDeleteAll(wxCommandEvent& event);
    void OnCellChosen(wxGridEvent& event);
    // The row the buttons act on, or -1 (then the player is told to choose one).
    int ChosenRow() const;
    // A chosen row whose folder is gone: the list is reloaded and the player told.
    bool RowIsGone(int row);
    int RowToActOn();

    wxGrid* grid_;
    std::function<wxString()> userFolder_;
    std::vector<saves::BackupRow> rows_; // what the grid shows, row by row
    bool chosen_ = false;                // whether the grid's cursor is a backup the player chose
    bool reloading_ = false;
};

// The backups grid with its Reload, Restore, Delete and Delete All buttons.
#pragma once

#include <wx/string.h>

#include <functional>

class wxButton;
class wxCommandEvent;
class wxGrid;

class BackupsPanel {
public:
    BackupsPanel(wxGrid* grid, wxButton* reloadButton, wxButton* restoreButton,
                 wxButton* deleteButton, wxButton* deleteAllButton,
                 std::function<wxString()> userFolder);

    // Rebuild the grid from the backup folders on disk.
    void Reload();

private:
    void OnReload(wxCommandEvent& event);
    void OnRestore(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDeleteAll(wxCommandEvent& event);
    // The row the buttons act on: the grid's cursor, or the first row.
    int ChosenRow() const;

    wxGrid* grid_;
    std::function<wxString()> userFolder_;
};

// One folder row: a picker, a read-only text field that shows the folder, and a mark that says
// whether it exists. The install folder and the user-files folder each have one.
#pragma once

#include <wx/string.h>

#include <functional>

class wxDirPickerCtrl;
class wxFileDirPickerEvent;
class wxStaticBitmap;
class wxTextCtrl;

class FolderRow {
public:
    FolderRow(wxDirPickerCtrl* picker, wxTextCtrl* text, wxStaticBitmap* mark);

    // The row's folder as the picker holds it: empty or a folder that existed when it was set.
    wxString Folder() const;
    // Take `folder`, known to exist, into the row.
    void Accept(const wxString& folder);
    // Show the picker's folder if it is a folder that exists; otherwise empty the row.
    void Refresh();

    // Told after the player picked a folder and the row was refreshed.
    void SetOnPicked(std::function<void()> handler) { onPicked_ = std::move(handler); }

private:
    void OnPicked(wxFileDirPickerEvent& event);
    void ShowFound(bool found);

    wxDirPickerCtrl* picker_;
    wxTextCtrl* text_;
    wxStaticBitmap* mark_;
    std::function<void()> onPicked_;
};

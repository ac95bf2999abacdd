// A folder picker whose button is the toolkit's own small "..." button. GTK's native folder
// button is slow to build (about 100 ms for the two of ours at start-up) and shows nothing at
// the small size of our rows; both open the same folder dialog.
#pragma once

#include <wx/filepicker.h>
#include <wx/generic/filepickerg.h>

class FolderPicker : public wxDirPickerCtrl {
public:
    FolderPicker(wxWindow* parent, wxWindowID id, const wxString& message, const wxPoint& pos,
                 const wxSize& size, long style, const wxString& name) {
        // Created here rather than by the base's constructor, so that our CreatePicker is used.
        Create(parent, id, wxEmptyString, message, pos, size, style, wxDefaultValidator, name);
    }

protected:
    wxFileDirPickerWidgetBase* CreatePicker(wxWindow* parent, const wxString& path,
                                            const wxString& message, const wxString&) override {
        return new wxGenericDirButton(parent, wxID_ANY, wxGetTranslation(wxDirPickerWidgetLabel),
                                      path, message, wxDefaultPosition, wxDefaultSize,
                                      GetPickerStyle(GetWindowStyle()));
    }
};

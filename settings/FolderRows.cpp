// The two folder rows: a picker, a read-only text field and a mark that says whether the folder
// exists.
#include "ui/BrimvaleMain.h"

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

namespace {
wxBitmap Mark(const wxArtID& id) {
    return wxArtProvider::GetBitmap(id, wxART_OTHER, wxSize(16, 16));
}
} // namespace

// Takes `folder` on trust: the caller must already know that it exists, as the start-up step does
// with wxDirExists. The text is read back from the picker, so the two show the same path.
void BrimvaleFrame::SetFolderRowAccepted(wxDirPickerCtrl* picker, wxTextCtrl* text,
                                         wxStaticBitmap* mark, const wxString& folder) {
    picker->SetPath(folder);
    text->Clear();
    text->AppendText(picker->GetPath());
    mark->SetBitmap(Mark(wxART_TICK_MARK));
}

// Judges the row by the path the picker holds now, so the picker must be set before the call.
void BrimvaleFrame::RefreshFolderRow(wxDirPickerCtrl* picker, wxTextCtrl* text,
                                     wxStaticBitmap* mark) {
    const bool exists = wxFileName::Exists(picker->GetPath());
    text->Clear();
    if (exists) {
        text->AppendText(picker->GetPath());
        mark->SetBitmap(Mark(wxART_TICK_MARK));
    } else {
        text->AppendText(_("Select a directory..."));
        // Emptying the picker matters beyond the display: SaveSettings reads it, so a rejected
        // path is not stored.
        picker->SetPath(wxEmptyString);
        mark->SetBitmap(Mark(wxART_CROSS_MARK));
    }
}

// The numbers cross: picker 2 belongs with text 1 and mark 1 here, picker 1 with text 2 and mark 2
// below.
void BrimvaleFrame::OnInstallFolderChanged(wxFileDirPickerEvent&) {
    RefreshFolderRow(DirPickerCtrl2, TextCtrl1, StaticBitmap1);
}

void BrimvaleFrame::OnUserFolderChanged(wxFileDirPickerEvent&) {
    RefreshFolderRow(DirPickerCtrl1, TextCtrl2, StaticBitmap2);
}

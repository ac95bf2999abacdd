/*
 * Keeps a row's picker, text field and mark in step: the picker holds the path, the text repeats
 * it and the mark tells whether the folder was found.
 */
#include "gui/FolderRow.h"

#include "gui/Accessibility.h"
#include "gui/MarkPictures.h"

#include <wx/filefn.h>
#include <wx/filepicker.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

FolderRow::FolderRow(wxDirPickerCtrl* picker, wxTextCtrl* text, wxStaticBitmap* mark)
    : picker_(picker), text_(text), mark_(mark) {
    picker_->Bind(wxEVT_DIRPICKER_CHANGED, &FolderRow::OnPicked, this);
    ShowFound(false);
}

void FolderRow::ShowFound(bool found) {
    // As large as the text of the row.
    const int side = TextPictureSide(mark_);
    mark_->SetBitmap(found ? TickMark(side) : CrossMark(side));
    accessibility::Describe(mark_, found ? _("folder found") : _("folder not found"));
}

wxString FolderRow::Folder() const {
    return picker_->GetPath();
}

void FolderRow::Accept(const wxString& folder) {
    picker_->SetPath(folder);
    text_->Clear();
    text_->AppendText(picker_->GetPath());
    ShowFound(true);
}

void FolderRow::Refresh() {
    const bool exists = wxDirExists(picker_->GetPath());
    text_->Clear();
    if (exists) {
        text_->AppendText(picker_->GetPath());
    } else {
        text_->AppendText(_("Select a directory..."));
        // The prompt is for the eye only: with the picker emptied, Folder() returns an empty
        // string instead of a missing path.
        picker_->SetPath(wxEmptyString);
    }
    ShowFound(exists);
}

void FolderRow::OnPicked(wxFileDirPickerEvent&) {
    // Refreshed first, so that a handler calling Folder() gets the checked path or an empty one.
    Refresh();
    if (onPicked_)
        onPicked_();
}

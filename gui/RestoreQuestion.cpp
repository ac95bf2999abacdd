/*
 * Asks whether a backup may replace the save in a slot, showing both sides line against line.
 * SideLines turns each side into short texts, and the dialog's constructor pairs them in a grid
 * under a sentence saying why it asks. The answer comes back as the modal result, wxID_YES or
 * wxID_NO.
 */
#include "gui/RestoreQuestion.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Gives one line for an empty slot and at most four for a save: name, in-game date, completion and
// time written. A save that is not whole has a single notice in place of the date and completion.
wxArrayString SideLines(const saves::SaveSide& side) {
    wxArrayString lines;
    if (!side.present) {
        lines.push_back(_("No save"));
        return lines;
    }
    const saves::SaveDetails& details = side.details;
    lines.push_back(details.name.empty() ? wxString(_("(no name)")) : details.name);
    if (!details.whole) {
        lines.push_back(_("Not a whole save of the game"));
    } else {
        // The in-game date and time, named for what they are.
        wxString date;
        // A date needs both month and day, and a time both hour and minute, so either half may be
        // left out. Months count from 1 here but from 0 in wxDateTime, hence the subtraction; a
        // month outside 1 to 12 must not get this far. Month 3, day 7, 9 hours and 5 minutes give
        // "March 7, 09:05" in English.
        if (details.month && details.day)
            date = wxString::Format(
                _("%s %d"),
                wxDateTime::GetMonthName(static_cast<wxDateTime::Month>(*details.month - 1)),
                *details.day);
        if (details.hour && details.minute)
            date += (date.empty() ? "" : ", ") +
                    wxString::Format("%02d:%02d", *details.hour, *details.minute);
        lines.push_back(date.empty() ? wxString(_("In-game date not known"))
                                     : wxString::Format(_("In the game: %s"), date));
        lines.push_back(details.percentComplete
                            ? wxString::Format(_("%s %% complete"),
                                               wxString::FromCDouble(*details.percentComplete, 1))
                            : wxString(_("Completion not known")));
    }
    if (side.written.IsValid())
        lines.push_back(wxString::Format(_("Written %s %s"), side.written.FormatDate(),
                                         side.written.FormatTime()));
    return lines;
}

RestoreQuestion::RestoreQuestion(wxWindow* parent, const saves::RestorePreview& preview,
                                 const wxString& slot)
    : wxDialog(parent, wxID_ANY, _("Restore backup"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Only wholeness is looked at here. Any whole backup is described as having less done, so the
    // caller must open the question for one of these two reasons only.
    const wxString why = !preview.backup.details.whole
                             ? _("This backup is not a whole save of the game.")
                             : _("This backup has less of the game done than the save it "
                                 "would replace.");
    column->Add(new wxStaticText(this, wxID_ANY,
                                 why + "\n" +
                                     wxString::Format(_("Replace the save in slot %s with it? The "
                                                        "save is kept in a backup first."),
                                                      slot)),
                0, wxALL, FromDIP(10));
    // The two side by side, line against line.
    const wxArrayString now = SideLines(preview.inSlot);
    const wxArrayString then = SideLines(preview.backup);
    auto* sides = new wxFlexGridSizer(2, FromDIP(wxSize(24, 4)));
    auto* nowTitle = new wxStaticText(this, ID_NOWTITLE, wxString::Format(_("Slot %s now"), slot));
    auto* backupTitle = new wxStaticText(this, ID_BACKUPTITLE, _("The backup"));
    for (wxStaticText* title : {nowTitle, backupTitle}) {
        wxFont bold = title->GetFont();
        bold.MakeBold();
        title->SetFont(bold);
        sides->Add(title);
    }
    // The grid fills row by row, so the shorter side is padded with empty texts; otherwise the
    // other side's lines would slip into its column. Ids count up from each side's base, and with
    // at most four lines the two ranges need four free ids each.
    for (size_t i = 0; i < std::max(now.size(), then.size()); ++i) {
        sides->Add(new wxStaticText(this, ID_NOWTEXT + static_cast<int>(i),
                                    i < now.size() ? now[i] : wxString()));
        sides->Add(new wxStaticText(this, ID_BACKUPTEXT + static_cast<int>(i),
                                    i < then.size() ? then[i] : wxString()));
    }
    column->Add(sides, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    // Keeping the save changes nothing: it is the default.
    auto* buttons = new wxStdDialogButtonSizer;
    auto* restore = new wxButton(this, wxID_YES, _("Restore"));
    auto* keep = new wxButton(this, wxID_NO, _("Keep the Save"));
    buttons->SetAffirmativeButton(restore);
    buttons->SetNegativeButton(keep);
    // Realize puts the buttons in the platform's order, so it has to follow the calls that name
    // them.
    buttons->Realize();
    keep->SetDefault();
    keep->SetFocus();
    // These ids are not ones a wxDialog closes on by default, so each button ends the dialog
    // itself.
    restore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_YES); });
    keep->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); });
    // Escape and the window's close button count as keeping the save.
    SetEscapeId(wxID_NO);
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, FromDIP(10));
    // The size must be settled before centring, which works from it.
    SetSizerAndFit(column);
    CentreOnParent();
}

/*
 * Builds the settings window and keeps it in step with the second copy, which does the copying
 * itself. The constructor lays out the controls and binds each button; a handler asks the player
 * or the frame through links_, then calls ShowState, which reads the state back instead of
 * assuming that the request was taken. ShowState refills the list of backups only after a new look
 * or a change of place. Bringing a backup in ends later, in a callback that may outlive the
 * window. The rows of the list and shown_ have to stay in the same order, since a selected row is
 * used as an index into shown_.
 */
#include "gui/SettingsWindow.h"

#include "core/saves/CopyPlaces.h"
#include "core/saves/SaveSlots.h"
#include "gui/Accessibility.h"
#include "gui/LaunchOption.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/datetime.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <algorithm>

namespace {
// Reserves `count` ids in a row and returns the first. wxNewId counts up by one a call, so the
// calls that follow the first only use up the ids after it, and no later caller of wxNewId is
// given one of them.
long TakeIds(int count) {
    const long first = wxNewId();
    for (int i = 1; i < count; ++i)
        wxNewId();
    return first;
}
// The count has to cover the highest offset used below: FirstId + 10 is the eleventh id. A new id
// needs a larger count here as well as its own offset.
const long FirstId = TakeIds(11);

// How wide the window's wrapped texts are in the design (at 96 DPI).
constexpr int TextWidth = 440;

// The parent window owns the label and deletes it; the caller only has to add it to a sizer.
wxStaticText* Heading(wxWindow* parent, const wxString& text) {
    auto* heading = new wxStaticText(parent, wxID_ANY, text);
    heading->SetFont(heading->GetFont().Bold());
    // GTK measures a label by the font it was made with: the bold text's own extent is the
    // least it is given.
    heading->SetMinSize(heading->GetTextExtent(text) + parent->FromDIP(wxSize(2, 0)));
    return heading;
}

wxStaticText* Wrapped(wxWindow* parent, long id, const wxString& text) {
    auto* words = new wxStaticText(parent, id, text);
    // Wrap works once, on the text the label has now. A label whose text changes later has to be
    // wrapped again, as ShowState does with the status line.
    words->Wrap(parent->FromDIP(TextWidth));
    return words;
}

// A field at least `width` wide and a line of text high with the theme's padding and border,
// which GTK's first measure leaves out at a larger text size.
void FitFieldHeight(wxTextCtrl* field, int width) {
    // `width` is in pixels already, so callers convert it with FromDIP; the ten added to the
    // character height are converted here.
    field->SetMinSize(wxSize(
        width, std::max(field->GetBestSize().y, field->GetCharHeight() + field->FromDIP(10))));
}

// "2021-2-27 09:05:07" for a stamp, as the backups list shows a backup's time.
wxString StampShown(const wxString& stamp) {
    // A stamp that StampTime can't read comes back as an invalid time, which must not be
    // formatted: the stamp itself is shown then.
    const wxDateTime time = saves::StampTime(stamp);
    return time.IsValid() ? time.Format("%Y-%m-%d %H:%M:%S") : stamp;
}

// The computer a folder of the place is, without its random id.
wxString ComputerOf(const wxString& machine) {
    // Only the part after the last hyphen goes, as a computer's name may have hyphens of its own:
    // "my-pc-4f2a" gives "my-pc". Without a hyphen BeforeLast gives an empty string, and the whole
    // name is shown.
    const wxString name = machine.BeforeLast('-');
    return name.empty() ? machine : name;
}

} // namespace

// These have to stay below FirstId: statics of one source file are initialized from top to bottom.
// Statics of other source files can't count on them being set yet.
const long SettingsWindow::ID_PLACETEXT = FirstId;
const long SettingsWindow::ID_CHOOSEFOLDER = FirstId + 1;
const long SettingsWindow::ID_CHOOSEREMOTE = FirstId + 2;
const long SettingsWindow::ID_TURNOFF = FirstId + 3;
const long SettingsWindow::ID_STATUSTEXT = FirstId + 4;
const long SettingsWindow::ID_FOREIGNLIST = FirstId + 5;
const long SettingsWindow::ID_BRINGIN = FirstId + 6;
const long SettingsWindow::ID_KEEPNEWESTTEXT = FirstId + 7;
const long SettingsWindow::ID_KEEPNEWEST = FirstId + 8;
const long SettingsWindow::ID_LAUNCHLINE = FirstId + 9;
const long SettingsWindow::ID_COPYLAUNCHLINE = FirstId + 10;

// The first case that fits wins, so the order matters: backups still to be copied are told before
// the state of the place, and that all is copied is said only when nothing else applies.
wxString SecondCopyLine(const saves::SecondCopy::Status& status) {
    using Reach = saves::SecondCopy::Status::Reach;
    if (status.reach == Reach::Off)
        return wxString();
    // While a pass runs, its own progress is shown: with passDone 2, passTotal 5 and waiting 3 the
    // line says "2 of 5". Once nothing waits, the cases below decide, whatever passTotal is.
    if (status.passTotal > 0 && status.waiting > 0)
        return wxString::Format(_("Copying the backups to the second copy: %zu of %zu"),
                                status.passDone, status.passTotal);
    // Backups wait but no pass has a total: the line gives their number, and adds that the place
    // can't be reached when that is so.
    if (status.waiting > 0)
        return wxString::Format(wxPLURAL("%zu backup waits for the second copy",
                                         "%zu backups wait for the second copy", status.waiting),
                                status.waiting) +
               (status.reach == Reach::Away ? _(" (its place can't be reached)") : wxString());
    // Before the look and the count are over, a `waiting` of zero doesn't yet mean that all is
    // copied, so this case comes before the last line.
    if (status.reach == Reach::Looking || status.counting)
        return _("Looking at the second copy's place...");
    if (status.reach == Reach::Away)
        return _("The second copy's place can't be reached");
    return _("Every backup has its second copy");
}

// links.secondCopy must not be null, since ShowState uses it unchecked before the constructor
// ends, and it has to live as long as the window is used. The functions among the links may be
// empty: each is tested before its call.
SettingsWindow::SettingsWindow(wxWindow* parent, SettingsWindowLinks links)
    : wxDialog(parent, wxID_ANY, _("Brimvale Settings"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      links_(std::move(links)) {
    const int gap = FromDIP(6);
    auto* column = new wxBoxSizer(wxVERTICAL);

    column->Add(Heading(this, _("Second copy of the backups")), 0, wxBOTTOM, gap);
    column->Add(Wrapped(this, wxID_ANY,
                        _("Each backup is also copied to a place you choose: another disk, a USB "
                          "stick, or a folder that Syncthing, Dropbox, OneDrive or Google Drive "
                          "keeps in sync. Each computer writes in a folder of its own there, and "
                          "never over a file that is there.")),
                0, wxBOTTOM, gap);
    auto* placeRow = new wxBoxSizer(wxHORIZONTAL);
    auto* placeLabel = new wxStaticText(this, wxID_ANY, _("Place:"));
    placeRow->Add(placeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    placeText_ = new wxTextCtrl(this, ID_PLACETEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxTE_READONLY);
    FitFieldHeight(placeText_, FromDIP(200));
    placeRow->Add(placeText_, 1, wxALIGN_CENTER_VERTICAL);
    column->Add(placeRow, 0, wxEXPAND | wxBOTTOM, gap);

    auto* placeButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* chooseFolder = new wxButton(this, ID_CHOOSEFOLDER, _("Choose &Folder..."));
    placeButtons->Add(chooseFolder, 0, wxRIGHT, gap);
    // The button exists only where remotes are offered, so it is bound here, and nothing else
    // leads to ChooseRemote.
    if (links_.offerRclone) {
        auto* chooseRemote = new wxButton(this, ID_CHOOSEREMOTE, _("Use an &rclone Remote..."));
        placeButtons->Add(chooseRemote, 0, wxRIGHT, gap);
        chooseRemote->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseRemote(); });
    }
    turnOff_ = new wxButton(this, ID_TURNOFF, _("&Turn Off"));
    placeButtons->Add(turnOff_);
    column->Add(placeButtons, 0, wxBOTTOM, gap);
    // Made empty: ShowState, at the end of the constructor, gives it its first words and wraps
    // them.
    status_ = Wrapped(this, ID_STATUSTEXT, wxString());
    column->Add(status_, 0, wxEXPAND | wxBOTTOM, gap);

    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP | wxBOTTOM, gap);
    column->Add(Heading(this, _("Backups in the second copy that are not here")), 0, wxBOTTOM, gap);
    foreign_ = new wxDataViewListCtrl(this, ID_FOREIGNLIST, wxDefaultPosition, wxDefaultSize,
                                      wxDV_SINGLE | wxDV_ROW_LINES);
    // Each column as wide as its widest text in the list's own font, with the cells' padding.
    const auto width = [this](std::initializer_list<wxString> texts) {
        int widest = 0;
        for (const wxString& text : texts)
            widest = std::max(widest, foreign_->GetTextExtent(text).x);
        return widest + FromDIP(20);
    };
    // The headings are measured as well as the values, since a translated heading may be the wider
    // one. The time goes through StampShown, so that it is measured in the form the rows show.
    const int widths[] = {width({_("Computer"), "a-computer-name"}),
                          width({_("Backup"), StampShown("2026-12-30_20-14-05")}),
                          width({_("Slot"), "8"}), width({_("Size"), "1,023.9 KB"})};
    // FillForeign puts its values in this order, one for each column; a column added or moved here
    // has to be changed there too.
    foreign_->AppendTextColumn(_("Computer"), wxDATAVIEW_CELL_INERT, widths[0]);
    foreign_->AppendTextColumn(_("Backup"), wxDATAVIEW_CELL_INERT, widths[1]);
    foreign_->AppendTextColumn(_("Slot"), wxDATAVIEW_CELL_INERT, widths[2]);
    foreign_->AppendTextColumn(_("Size"), wxDATAVIEW_CELL_INERT, widths[3]);
    // Its header and four rows.
    foreign_->SetMinSize(wxSize(
        std::max(FromDIP(TextWidth), widths[0] + widths[1] + widths[2] + widths[3] + FromDIP(24)),
        5 * GetCharHeight() + FromDIP(16)));
    // The only row of the column with a proportion: height beyond what the other rows need goes to
    // the list.
    column->Add(foreign_, 1, wxEXPAND | wxBOTTOM, gap);
    bringIn_ = new wxButton(this, ID_BRINGIN, _("&Copy to This Computer"));
    bringIn_->SetToolTip(_("A backup copied here joins the backups list, to be restored as any "
                           "other (checked first, and the save it replaces kept)."));
    column->Add(bringIn_, 0, wxBOTTOM, gap);

    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP | wxBOTTOM, gap);
    column->Add(Heading(this, _("Keep only the newest backups")), 0, wxBOTTOM, gap);
    auto* capRow = new wxBoxSizer(wxHORIZONTAL);
    keepNewestText_ = new wxStaticText(this, ID_KEEPNEWESTTEXT, wxString());
    capRow->Add(keepNewestText_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    auto* keepNewest = new wxButton(this, ID_KEEPNEWEST, _("Keep Only the &Newest Backups..."));
    capRow->Add(keepNewest, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(capRow, 0, wxEXPAND | wxBOTTOM, gap);

    // The line that starts the game through Brimvale from a launcher, for this copy of it.
    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP | wxBOTTOM, gap);
    auto* launchRow = new wxBoxSizer(wxHORIZONTAL);
    launchRow->Add(new wxStaticText(this, wxID_ANY, _("Steam launch options:")), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    auto* launchLine = new wxTextCtrl(this, ID_LAUNCHLINE, ThisProgramsLaunchOptionLine(),
                                      wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    FitFieldHeight(launchLine, FromDIP(200));
    launchLine->SetToolTip(_("Paste this line into the game's launch options in Steam (in Lutris, "
                             "its command prefix; in Heroic, its wrapper command, without "
                             "%command%): every save is then backed up, with no window needed."));
    accessibility::Describe(launchLine, _("Launch options line"));
    launchRow->Add(launchLine, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    auto* copyLine = new wxButton(this, ID_COPYLAUNCHLINE, _("Co&py"));
    // The field and the button are children of the same window, so the captured pointer is good
    // whenever the button can be pressed.
    copyLine->Bind(wxEVT_BUTTON,
                   [launchLine](wxCommandEvent&) { CopyToClipboard(launchLine->GetValue()); });
    launchRow->Add(copyLine, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(launchRow, 0, wxEXPAND | wxBOTTOM, gap);

    auto* close = new wxButton(this, wxID_CLOSE, _("Close"));
    column->Add(close, 0, wxALIGN_RIGHT | wxTOP, gap);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, FromDIP(12));
    SetSizer(outer);

    accessibility::Describe(placeText_, _("Second copy's place"));
    accessibility::Describe(foreign_, _("Backups in the second copy that are not here"),
                            _("Computer, backup time, slot and size of each"));

    chooseFolder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseFolder(); });
    turnOff_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // An empty setting turns the second copy off. ShowState then shows the place the second
        // copy reports, not the one asked for.
        if (links_.choosePlace)
            links_.choosePlace(wxString());
        ShowState();
    });
    bringIn_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BringIn(); });
    keepNewest->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (links_.changeKeepNewest)
            links_.changeKeepNewest();
        ShowState();
    });
    foreign_->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED,
                   [this](wxDataViewEvent&) { bringIn_->Enable(foreign_->GetSelectedRow() >= 0); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    // A dialog shown without ShowModal closes on Escape only through its own handler.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Other keys have to be skipped on: a char hook comes before the focused control, which
        // would otherwise not get them.
        if (event.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            event.Skip();
    });
    // The Close button, Escape and the title bar's close box all end here. The window is only
    // hidden, with its list kept, so whoever made it can show it again and has to destroy it when
    // done.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });

    // The texts have to be in place before Fit measures the window, and the sizer set before
    // ShowState, which may lay the window out. The fitted size then becomes the least size.
    ShowState();
    Fit();
    SetMinSize(GetSize());
    CentreOnParent();
}

// Can be called at any time and as often as wanted: the place, the status words and the list are
// touched only where they differ from what is shown.
void SettingsWindow::ShowState() {
    const saves::SecondCopy::Status& status = links_.secondCopy->GetStatus();
    // ChangeValue sends no text event, unlike SetValue. An unchanged place is left alone, so that
    // a selection the player made in the field stays.
    if (placeText_->GetValue() != status.place)
        placeText_->ChangeValue(status.place);
    turnOff_->Enable(!status.place.empty());
    // The empty place is told here, because SecondCopyLine gives no words while the second copy is
    // off.
    wxString line = status.place.empty()
                        ? _("Off: no second copy is made. Copies made before stay where they are.")
                        : SecondCopyLine(status);
    if (!status.problem.empty())
        line += "\n" + status.problem;
    if (status_->GetLabel() != line) {
        status_->SetLabel(line);
        status_->Wrap(FromDIP(TextWidth));
        // The window grows where the words need more room, never shrinks under the player.
        Layout();
        // Width and height are taken each on its own: a best size of 480 by 520 in a window of 500
        // by 500 makes it 500 by 520.
        const wxSize best = GetBestSize();
        if (best.y > GetSize().y || best.x > GetSize().x)
            SetSize(wxSize(std::max(best.x, GetSize().x), std::max(best.y, GetSize().y)));
    }
    // No link, or a cap of zero or less, means no cap.
    const int cap = links_.keepNewest ? links_.keepNewest() : 0;
    keepNewestText_->SetLabel(
        cap > 0 ? wxString::Format(wxPLURAL("The newest backup of each slot is kept.",
                                            "The newest %d backups of each slot are kept.", cap),
                                   cap)
                : _("Every backup is kept."));
    // Filling the list drops the player's selection, so it isn't done at every call. At first an
    // empty place and a count of zero match the empty list, and nothing needs filling.
    if (listedFor_ != status.place ||
        listedCount_ != static_cast<size_t>(links_.secondCopy->Looks()))
        FillForeign();
    // Comes after the refill, which leaves no row selected.
    bringIn_->Enable(foreign_->GetSelectedRow() >= 0 && !links_.secondCopy->IsBusy());
}

void SettingsWindow::FillForeign() {
    // Place and count are noted for ShowState's comparison; without them it would fill the list
    // again at every call.
    listedFor_ = links_.secondCopy->GetStatus().place;
    listedCount_ = static_cast<size_t>(links_.secondCopy->Looks());
    shown_ = links_.secondCopy->NotHere();
    foreign_->DeleteAllItems();
    for (const saves::PlacedBackup& backup : shown_) {
        wxVector<wxVariant> row;
        row.push_back(wxVariant(ComputerOf(backup.machine)));
        row.push_back(wxVariant(StampShown(backup.stamp)));
        row.push_back(wxVariant(saves::SlotFromEntryName(backup.file)));
        // A negative size gives an empty cell. Cast to unsigned, -1 would show as an enormous
        // number.
        row.push_back(wxVariant(backup.size < 0
                                    ? wxString()
                                    : wxFileName::GetHumanReadableSize(wxULongLong(
                                          static_cast<unsigned long long>(backup.size)))));
        foreign_->AppendItem(row);
    }
}

void SettingsWindow::ChooseFolder() {
    const wxString now = links_.secondCopy->GetStatus().place;
    // An rclone setting is no folder the picker could start in, so it gets an empty one then.
    const wxString folder = links_.askFolder
                                ? links_.askFolder(this, saves::IsRcloneSetting(now) ? "" : now)
                                : wxString();
    if (folder.empty())
        return;
    // Inside the backups folder the copies would be taken for backups of their own.
    const wxString user = links_.userFolder ? links_.userFolder() : wxString();
    if (!user.empty()) {
        // DirName takes the whole path as a folder, so both full paths end in a separator and
        // whole names are compared: "/u/backups/x/" starts with "/u/backups/", but "/u/backups2/"
        // doesn't. Normalizing first makes relative paths absolute and resolves dots, as in
        // "/u/x/../backups".
        wxFileName chosen = wxFileName::DirName(folder);
        chosen.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS);
        for (const wxString& backups : saves::BackupsFolders(user)) {
            wxFileName inside = wxFileName::DirName(backups);
            inside.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS);
            if (chosen.GetFullPath().StartsWith(inside.GetFullPath())) {
                wxLogError(_("The second copy can't be kept inside the backups folder %s: choose "
                             "a folder on another disk, a stick or a synced folder."),
                           backups);
                // Nothing has been handed on yet, so the place stays as it was.
                return;
            }
        }
    }
    // The folder goes on as the player picked it; the normalized path serves only the comparison.
    if (links_.choosePlace)
        links_.choosePlace(folder);
    ShowState();
}

// The player sees and types the remote without saves::RclonePrefix: it is cut from the present
// setting for the question and put before the answer again. A present place that is a folder gives
// an empty start.
void SettingsWindow::ChooseRemote() {
    const wxString now = links_.secondCopy->GetStatus().place;
    const wxString remote =
        links_.askRemote
            ? links_.askRemote(this, saves::IsRcloneSetting(now)
                                         ? now.Mid(wxString(saves::RclonePrefix).length())
                                         : wxString())
            : wxString();
    if (remote.empty())
        return;
    // A colon anywhere is enough here: "gdrive" is refused, "gdrive:GTA backups" goes on.
    if (!remote.Contains(":")) {
        wxLogError(_("An rclone remote is named with its path as \"remote:path\", as in "
                     "\"gdrive:GTA backups\"."));
        return;
    }
    if (links_.choosePlace)
        links_.choosePlace(saves::RclonePrefix + remote);
    ShowState();
}

void SettingsWindow::BringIn() {
    const int row = foreign_->GetSelectedRow();
    if (row < 0 || static_cast<size_t>(row) >= shown_.size() || !links_.userFolder)
        return;
    // Keeps a second press from asking for the same backup again while this one is being copied.
    bringIn_->Disable();
    // A copy, not a reference: ShowState may refill shown_ before the callback runs, and the
    // callback needs the backup for its message and for Forget.
    const saves::PlacedBackup backup = shown_[static_cast<size_t>(row)];
    // Becomes null when the window is destroyed, so a late callback leaves the window alone but
    // still logs a failure. As it touches controls, the callback has to run on the main thread.
    wxWeakRef<SettingsWindow> self(this);
    links_.secondCopy->BringIn(
        backup, links_.userFolder(), [self, backup](const platform::Result& brought) {
            // After a failure the row stays, so the player can try again. The "%s" keeps a percent
            // sign in the message from being read as a format.
            if (!brought)
                wxLogError("%s", WithReason(wxString::Format(_("Can't copy the backup %s "
                                                               "from the second copy!"),
                                                             backup.stamp),
                                            brought.Words()));
            // What came in is here now: it leaves this list.
            if (self && brought)
                self->Forget(backup);
            // Needed after a failure too, since the button was disabled when the copying began.
            if (self)
                self->ShowState();
        });
}

// Finds the row by path, as the list may have been refilled since the copying began; if the backup
// isn't listed any more, nothing happens. `backup` must not refer to an element of shown_, which
// the erase would move or destroy.
void SettingsWindow::Forget(const saves::PlacedBackup& backup) {
    for (size_t row = 0; row < shown_.size(); ++row) {
        if (shown_[row].Path() == backup.Path()) {
            // The row goes from shown_ and from the control together, or a later selection would
            // bring in the wrong backup. listedFor_ and listedCount_ stay, so this removal by
            // itself causes no refill.
            shown_.erase(shown_.begin() + static_cast<long>(row));
            foreign_->DeleteItem(static_cast<unsigned>(row));
            return;
        }
    }
}

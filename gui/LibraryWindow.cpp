/*
 * Runs the window in which the player searches, filters, orders and groups the backups and starts
 * commands on them. What the controls say goes into `library_`, which settles what is shown and in
 * which order; `model_` turns that into rows, and the list draws them. The window also listens to
 * the catalogue: single changes reach `library_` at once and the rows in one later refresh, while
 * a reset rebuilds both. Commands are handed to the callbacks in `links_`. Detach sets `backups_`
 * to null, so code that can still run afterwards checks it before it reads the catalogue.
 */
#include "gui/LibraryWindow.h"

#include "core/saves/SaveSlots.h"
#include "gui/Accessibility.h"
#include "gui/BackupTexts.h"
#include "gui/LibraryColumns.h"
#include "gui/LibraryListModel.h"
#include "gui/ListEvents.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/itemattr.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include <algorithm>

namespace {

// The library's commands, in the order of its buttons.
const BackupCommand LibraryButtons[] = {BackupCommand::Restore, BackupCommand::Delete,
                                        BackupCommand::Pin, BackupCommand::Note,
                                        BackupCommand::OpenFolder};

// The time filter's choices, in order.
const saves::MadeWithin MadeChoices[] = {saves::MadeWithin::Any, saves::MadeWithin::Today,
                                         saves::MadeWithin::Yesterday, saves::MadeWithin::Last7Days,
                                         saves::MadeWithin::Last30Days};

} // namespace

// The steps build on each other: the controls come first because the first refresh writes into
// them, then `library_` gets its order and contents, and listening starts once it is filled.
LibraryWindow::LibraryWindow(wxWindow* parent, saves::BackupCatalogue& backups, LibraryLinks links,
                             const settings::LibraryPlace& place)
    : wxFrame(parent, wxID_ANY, _("Backups Library"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, "BackupsLibrary"),
      backups_(&backups), links_(std::move(links)), library_(backups), showTimer_(this) {
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { ShowRows(); }, showTimer_.GetId());
    MakeControls(place);
    saves::LibraryOrder order;
    order.by = LibraryKeyFromSetting(place.orderColumn);
    order.ascending = place.orderAscending;
    library_.SetOrder(order);
    library_.SetFilter({}, Now());
    library_.Rebuild();
    backups_->AddListener(this);
    RefreshNow();
    ShowOrder();
    // Place reads the list's columns and the controls, so it runs while they exist. Destroy
    // deletes a frame later, not at once, so Detach comes before it to keep the catalogue from
    // calling a window that is on its way out.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (links_.closed)
            links_.closed(Place());
        Detach();
        Destroy();
    });
}

// A window can also go without a close event, for instance together with its parent, so it
// detaches here as well. After a normal close this second Detach finds null and does nothing. The
// false in `alive_` tells a refresh still waiting from RefreshLater not to run.
LibraryWindow::~LibraryWindow() {
    *alive_ = false;
    Detach();
}

void LibraryWindow::Detach() {
    if (backups_)
        backups_->RemoveListener(this);
    backups_ = nullptr;
}

// The filter, the rows and the details take their time from here, so they agree on which day is
// today.
wxDateTime LibraryWindow::Now() const {
    return links_.now ? links_.now() : wxDateTime::Now();
}

// Makes the controls, sizes the window and binds the events, in that order. The handlers come last
// because one event can read many controls: ApplyFilter needs all the filters, the count and the
// list.
void LibraryWindow::MakeControls(const settings::LibraryPlace& place) {
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    const int gap = FromDIP(6);
    // The search first: the first control Tab reaches and the one with the focus.
    search_ = new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "LibrarySearch");
    // As wide as the design asks, as high as its text needs at this text size.
    search_->SetMinSize(wxSize(FromDIP(260), -1));
    search_->SetHint(_("Search missions and notes"));
    accessibility::Describe(search_, _("Search backups"),
                            _("Finds backups whose mission name or note holds every word typed"));
    // The place in this list is the slot's number, with 0 for all slots, and ApplyFilter uses the
    // selection as it is.
    wxArrayString slots;
    slots.push_back(_("All slots"));
    for (int slot = 1; slot <= saves::SlotCount; ++slot)
        slots.push_back(wxString::Format(_("Slot %d"), slot));
    slot_ = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, slots, 0,
                         wxDefaultValidator, "LibrarySlot");
    slot_->SetSelection(0);
    accessibility::Describe(slot_, _("Slot"));
    // These texts have to stay in step with MadeChoices: ApplyFilter takes the selection as a
    // place in that array.
    wxArrayString times;
    times.push_back(_("Any time"));
    times.push_back(_("Today"));
    times.push_back(_("Yesterday"));
    times.push_back(_("Last 7 days"));
    times.push_back(_("Last 30 days"));
    made_ = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, times, 0,
                         wxDefaultValidator, "LibraryMade");
    made_->SetSelection(0);
    accessibility::Describe(made_, _("Made"));
    pinnedOnly_ = new wxCheckBox(panel, wxID_ANY, _("Pinned only"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "LibraryPinnedOnly");
    grouped_ = new wxCheckBox(panel, wxID_ANY, _("Group by play session"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "LibraryGrouped");
    grouped_->SetValue(place.grouped);
    grouped_->SetToolTip(_("Backups made during one run of the game under one heading, when "
                           "ordered by when they were made"));

    list_ = new wxDataViewCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxDV_SINGLE | wxDV_ROW_LINES | wxDV_HORIZ_RULES | wxDV_VERT_RULES);
    list_->SetName("LibraryList");
    model_ = new LibraryListModel(*backups_, library_);
    list_->AssociateModel(model_);
    // The model is born with one reference and the list takes another. Giving up the first leaves
    // the list as the owner, so `model_` is valid for as long as the list holds it.
    model_->DecRef();
    // An entry that is no number, or lies outside 8 to 5000, becomes 0, which means no saved
    // width. It still takes up its place, so the later widths stay with their columns: "60,x,140"
    // gives 60, 0 and 140.
    std::vector<int> widths;
    for (const wxString& width : wxStringTokenize(place.columnWidths, ",")) {
        long value = 0;
        widths.push_back(width.ToLong(&value) && value >= 8 && value <= 5000 ? value : 0);
    }
    int allColumns = 0;
    for (unsigned i = 0; i < LibraryColumns().size(); ++i) {
        const LibraryColumnRow& column = LibraryColumns()[i];
        // The player's width; else the design's, widened to the header's text and a long value
        // in the list's font (at a larger text size, the columns grow with it).
        int width = FromDIP(column.designWidth);
        if (i < widths.size() && widths[i] > 0) {
            // Saved widths are in the units of 96 DPI, as Place writes them: 140 becomes 210
            // pixels on a display scaled to 150 %.
            width = FromDIP(widths[i]);
        } else {
            wxString sample = wxString::FromUTF8(column.sample);
            if (column.column == LibraryColumn::Made)
                sample = saves::MadeText(
                    wxDateTime(28, wxDateTime::Dec, 1996, 23, 59).GetValue().GetValue(), Now());
            // The widest of three wins. At 96 DPI, a design width of 44, a header text of 60 and a
            // sample of 20 pixels give the larger of 44, 88 and 36, so 88.
            width = std::max({width,
                              list_->GetTextExtent(wxGetTranslation(column.header)).x + FromDIP(28),
                              list_->GetTextExtent(sample).x + FromDIP(16)});
        }
        allColumns += width;
        // The column is tied to `i`, its number in the model, which stays the same when the player
        // drags it elsewhere. No sortable flag is given: the order comes from `library_`, by way
        // of OnHeaderClick.
        list_->AppendTextColumn(wxGetTranslation(column.header), i, wxDATAVIEW_CELL_INERT, width,
                                column.align,
                                wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_REORDERABLE);
    }
#ifdef wxHAS_GENERIC_DATAVIEWCTRL
    wxItemAttr headerText;
    headerText.SetTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    list_->SetHeaderAttr(headerText);
#endif
    // Without automatic resizing the label keeps the size its sizer gives it, so a long text
    // doesn't push the layout about when the selection changes.
    details_ = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE, "LibraryDetails");
    count_ = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                              "LibraryCount");

    auto* filters = new wxBoxSizer(wxHORIZONTAL);
    filters->Add(search_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    filters->Add(slot_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    filters->Add(made_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    filters->Add(pinnedOnly_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    filters->Add(grouped_, 0, wxALIGN_CENTER_VERTICAL);

    auto* commands = new wxBoxSizer(wxHORIZONTAL);
    // The count takes the spare width, which pushes the buttons to the right edge.
    commands->Add(count_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    // Matched with LibraryButtons by place, so a command added there needs a name here at the same
    // place.
    const char* const names[] = {"LibraryRestore", "LibraryDelete", "LibraryPin", "LibraryNote",
                                 "LibraryOpenFolder"};
    for (size_t i = 0; i < std::size(LibraryButtons); ++i) {
        const BackupCommand command = LibraryButtons[i];
        wxString label = links_.label ? links_.label(command, saves::NoBackup) : wxString(names[i]);
        // A label may carry its menu key after a tab, which a button has no use for: "Delete\tDel"
        // becomes "Delete".
        label = label.BeforeFirst('\t');
        auto* button = new wxButton(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, names[i]);
        button->Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) { RunCommand(command); });
        buttons_.emplace_back(button, command);
        commands->Add(button, 0, wxLEFT, i == 0 ? 0 : gap);
    }

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(filters, 0, wxEXPAND | wxALL, gap);
    all->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    all->Add(details_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
    all->Add(commands, 0, wxEXPAND | wxALL, gap);
    panel->SetSizer(all);
    // The details hold three lines of text whatever they say.
    details_->SetMinSize(wxSize(-1, 3 * GetCharHeight() + FromDIP(2)));

    const wxSize least = all->GetMinSize();
    SetMinClientSize(wxSize(std::max(least.x, FromDIP(520)), std::max(least.y, FromDIP(320))));
    // As the player left it, or the design's size; never larger than the screen it opens on.
    wxSize size =
        place.width > 0 && place.height > 0
            ? FromDIP(wxSize(static_cast<int>(place.width), static_cast<int>(place.height)))
            : wxSize(std::max(FromDIP(1060), allColumns + FromDIP(40)), FromDIP(560));
    // The parent's screen is asked, since this window hasn't been placed yet.
    const wxRect screen = wxDisplay(GetParent() ? GetParent() : this).GetClientArea();
    // The size is that of the client area, so the frame's own borders and title come off the
    // screen first: a screen of 1920 by 1040 and a frame taking 16 by 39 leave at most 1904 by
    // 1001.
    size.DecTo(screen.GetSize() - (GetSize() - GetClientSize()));
    SetClientSize(size);
#ifdef wxHAS_GENERIC_DATAVIEWCTRL
    list_->SendSizeEvent();
#endif

    // Results follow what is typed and chosen, at once.
    search_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ApplyFilter(); });
    slot_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplyFilter(); });
    made_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplyFilter(); });
    pinnedOnly_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ApplyFilter(); });
    // Grouping is no part of the filter, so this goes to RefreshNow, which builds the rows at once
    // without ApplyFilter's delay.
    grouped_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { RefreshNow(); });
    list_->Bind(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, &LibraryWindow::OnHeaderClick, this);
    list_->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &LibraryWindow::OnActivated, this);
    list_->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent& event) {
        DescribeChosen();
        EnableButtons();
        event.Skip();
    });
    list_->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, [this](wxDataViewEvent& event) {
        // A right click may fall on a row that isn't selected. It is selected first, so the menu
        // acts on the row under the pointer; a click beside the rows leaves the selection as it
        // was.
        if (event.GetItem().IsOk())
            list_->Select(event.GetItem());
        DescribeChosen();
        ShowMenu(false);
    });
    listevents::OnMenuKey(list_, [this] { ShowMenu(true); });
    // The commands' keys in the list, as in the main one; their menu items send the same ids.
    std::vector<wxAcceleratorEntry> keys;
    for (const MenuPlace& place : LibraryMenu()) {
        const BackupCommandRow& row = CommandRow(place.command);
        if (row.keyCode != 0)
            keys.emplace_back(row.keyFlags, row.keyCode, row.id);
    }
    // The keys belong to the list and not to the window, so they don't run commands while the
    // player types in the search field.
    list_->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    // Both the keys above and the menu that ShowMenu pops up on the list end here. An id that
    // belongs to no backup command is ignored.
    list_->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        if (const BackupCommandRow* row = CommandWithId(event.GetId()))
            RunCommand(row->command);
    });
    // Ctrl+F goes to the search; Escape empties it, or else closes the window.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // This event comes to the window before the focused control gets the key, so both
        // shortcuts work from any control in it.
        if (event.GetKeyCode() == 'F' && event.GetModifiers() == wxMOD_CONTROL) {
            search_->SetFocus();
            search_->SelectAll();
        } else if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == 0) {
            if (!search_->IsEmpty())
                search_->Clear();
            else
                Close();
        } else {
            // Keys not used here have to be passed on, or the controls would not receive them.
            event.Skip();
        }
    });
    search_->SetFocus();
}

// Opens the window on the backup `id`, or on the search field for NoBackup. The player's filter
// and grouping are given up step by step, and just as far as needed to get the backup a row.
void LibraryWindow::ShowBackup(saves::BackupId id) {
    if (backups_ && id != saves::NoBackup && backups_->Has(id)) {
        if (model_->RowOf(id) < 0) {
            // Hidden by the filter, or in a folded session: everything is shown again first.
            search_->ChangeValue(wxString());
            // Neither ChangeValue above nor these setters raise an event, so the filter is applied
            // once, after all four fields are cleared.
            slot_->SetSelection(0);
            made_->SetSelection(0);
            pinnedOnly_->SetValue(false);
            ApplyFilter();
        }
        // Still no row: the backup is in a folded session, or the rows are waiting for
        // `showTimer_`. Without grouping there are no folds, and RefreshNow builds the rows
        // without waiting.
        if (model_->RowOf(id) < 0 && grouped_->GetValue()) {
            grouped_->SetValue(false);
            RefreshNow();
        }
        Choose(id);
    }
    Show();
    Raise();
    // Shown, GTK measures the fields with the font and theme they have now: laid out again.
    for (wxWindow* control : search_->GetParent()->GetChildren())
        control->InvalidateBestSize();
    // The field's line of text with room round it, whatever the theme's own least height is.
    search_->SetMinSize(wxSize(
        FromDIP(260), std::max(search_->GetBestSize().y, search_->GetCharHeight() + FromDIP(12))));
    search_->GetParent()->Layout();
    if (id != saves::NoBackup)
        list_->SetFocus();
    else
        search_->SetFocus();
}

// Sizes are stored in the units of 96 DPI, so they suit a display with another scale when
// MakeControls reads them back.
settings::LibraryPlace LibraryWindow::Place() const {
    settings::LibraryPlace place;
    const wxSize size = ToDIP(GetClientSize());
    place.width = size.x;
    place.height = size.y;
    wxString widths;
    // By the model's column, wherever the player dragged it.
    std::vector<int> byColumn(LibraryColumns().size(), 0);
    for (unsigned i = 0; i < list_->GetColumnCount(); ++i) {
        const wxDataViewColumn* column = list_->GetColumn(i);
        if (column->GetModelColumn() < byColumn.size())
            byColumn[column->GetModelColumn()] = ToDIP(column->GetWidth());
    }
    // Written in the order MakeControls expects, such as "44,250,140" for the first three columns.
    // A column the list doesn't have stays 0, which is read back as no saved width.
    for (size_t i = 0; i < byColumn.size(); ++i)
        widths += (i ? "," : "") + wxString::Format("%d", byColumn[i]);
    place.columnWidths = widths;
    place.orderColumn = LibraryKeySetting(library_.Order().by);
    place.orderAscending = library_.Order().ascending;
    place.grouped = grouped_->GetValue();
    return place;
}

// NoBackup stands for no selection and also for a selected session heading. Code that has to tell
// the two apart looks at the list's own selection, as DescribeChosen does.
saves::BackupId LibraryWindow::Chosen() const {
    const wxDataViewItem item = list_->GetSelection();
    if (!item.IsOk())
        return saves::NoBackup;
    return model_->IdAt(model_->GetRow(item));
}

void LibraryWindow::Choose(saves::BackupId id) {
    const int row = model_->RowOf(id);
    // Cleared first, so a backup that has no row now leaves nothing selected instead of the former
    // row.
    list_->UnselectAll();
    if (row >= 0) {
        const wxDataViewItem item = model_->GetItem(static_cast<unsigned>(row));
        list_->Select(item);
        list_->EnsureVisible(item);
    }
    // The selection was set from code, so the details and buttons are brought up to date here and
    // not left to the list's selection event.
    DescribeChosen();
    EnableButtons();
}

// Reads the whole filter from the controls each time, so it makes no difference which of them
// changed.
void LibraryWindow::ApplyFilter() {
    saves::LibraryFilter filter;
    filter.text = search_->GetValue();
    // With nothing selected the choice gives -1, which becomes 0, all slots.
    filter.slot = std::max(0, slot_->GetSelection());
    filter.pinnedOnly = pinnedOnly_->GetValue();
    const int made = made_->GetSelection();
    filter.made = made >= 0 && static_cast<size_t>(made) < std::size(MadeChoices)
                      ? MadeChoices[made]
                      : saves::MadeWithin::Any;
    library_.SetFilter(std::move(filter), Now());
    // The count follows each keystroke, even where the rows below are put off.
    ShowCount();
    // A small result at once; a great many rows once the player stops typing for a moment.
    if (library_.Shown().size() > RowsShownAtOnce) {
        // Starting the timer again drops the wait under way: keys at 0 and 100 milliseconds give
        // one building of the rows, at about 250.
        showTimer_.StartOnce(150);
        return;
    }
    // A wait left from an earlier, larger result would build the rows a second time.
    showTimer_.Stop();
    ShowRows();
}

void LibraryWindow::ShowRows() {
    // Asked before Build, because resetting the model loses the list's selection. The id finds the
    // backup again wherever its new row is.
    const saves::BackupId chosen = Chosen();
    // Sessions are runs of neighbouring rows, which makes sense just when the rows go by time. In
    // another order the box stays ticked but no headings show.
    model_->Build(grouped_->GetValue() && library_.Order().by == saves::LibraryKey::Made, Now());
    if (chosen != saves::NoBackup)
        Choose(chosen);
    DescribeChosen();
    EnableButtons();
}

// Gathers a burst of catalogue changes into one refresh: ten backups added in a row post a single
// call, which runs once control is back in the event loop.
void LibraryWindow::RefreshLater() {
    if (refreshWaits_)
        return;
    refreshWaits_ = true;
    // The call may come after the window is gone. The weak pointer lets it find that out without
    // touching the window's own members.
    std::weak_ptr<bool> alive = alive_;
    CallAfter([this, alive] {
        if (const auto still = alive.lock(); still && *still) {
            // Cleared before the refresh, so a change that arrives during it can ask for another
            // one.
            refreshWaits_ = false;
            RefreshNow();
        }
    });
}

void LibraryWindow::RefreshNow() {
    if (!backups_)
        return;
    // Refilter comes first, since both the count and the rows are read from what the library
    // shows.
    library_.Refilter();
    ShowCount();
    ShowRows();
}

void LibraryWindow::ShowCount() {
    // The plural follows the total, not the number shown: "1 of 20 backups", but "0 of 1 backup".
    count_->SetLabel(
        wxString::Format(wxPLURAL("%zu of %zu backup", "%zu of %zu backups", library_.Count()),
                         library_.Shown().size(), library_.Count()));
}

// Sets just the arrow in the headers; the rows themselves are ordered by `library_`. The column
// that lost the order has its arrow taken away, so one column at most shows it.
void LibraryWindow::ShowOrder() {
    for (unsigned i = 0; i < list_->GetColumnCount(); ++i) {
        wxDataViewColumn* column = list_->GetColumn(i);
        const unsigned model = column->GetModelColumn();
        if (model < LibraryColumns().size() && LibraryColumns()[model].key == library_.Order().by)
            column->SetSortOrder(library_.Order().ascending);
        else if (column->IsSortKey())
            column->UnsetAsSortKey();
    }
}

void LibraryWindow::OnHeaderClick(wxDataViewEvent& event) {
    const wxDataViewColumn* column = event.GetDataViewColumn();
    // The event may come without a column, and then the order stays.
    if (!column || column->GetModelColumn() >= LibraryColumns().size())
        return;
    const LibraryColumnRow& clicked = LibraryColumns()[column->GetModelColumn()];
    saves::LibraryOrder order;
    // A first click on Size, whose row doesn't start ascending, puts the largest on top and a
    // second click the smallest; a first click on Slot starts with the lowest.
    order.by = clicked.key;
    // The same column again reverses; another begins where its row says.
    order.ascending =
        order.by == library_.Order().by ? !library_.Order().ascending : clicked.startsAscending;
    const saves::BackupId chosen = Chosen();
    library_.SetOrder(order);
    // The new order decides on the headings too: they go when the player leaves the order by made
    // time and come back with it.
    model_->Build(grouped_->GetValue() && order.by == saves::LibraryKey::Made, Now());
    ShowOrder();
    if (chosen != saves::NoBackup)
        Choose(chosen);
}

void LibraryWindow::OnActivated(wxDataViewEvent& event) {
    // A session's heading folds up or opens; a backup's row tells its details.
    if (!event.GetItem().IsOk())
        return;
    const unsigned row = model_->GetRow(event.GetItem());
    if (model_->IsHeading(row)) {
        model_->ToggleSession(row);
        // Folding changes the rows below the heading and not those above, so the same row number
        // finds it again. The reset dropped the selection, and selecting it anew lets Enter fold
        // and open it in turn.
        if (row < model_->Count())
            list_->Select(model_->GetItem(row));
    }
}

// `atChosenRow` is true for the menu key, where the menu belongs at the chosen row and not at the
// mouse pointer.
void LibraryWindow::ShowMenu(bool atChosenRow) {
    const saves::BackupId id = Chosen();
    wxMenu menu;
    for (const MenuPlace& place : LibraryMenu()) {
        if (place.separatorBefore)
            menu.AppendSeparator();
        const wxString label = links_.label ? links_.label(place.command, id) : wxString("?");
        // Without a `mayRun` callback the items still show, but all are disabled.
        menu.Append(CommandRow(place.command).id, label)
            ->Enable(links_.mayRun && links_.mayRun(place.command, id));
    }
    // The default position opens the menu at the mouse pointer. It stays so when no backup is
    // chosen, or when the row has no visible place because it is scrolled out of sight.
    wxPoint at = wxDefaultPosition;
    if (atChosenRow && id != saves::NoBackup) {
        const wxRect place =
            list_->GetItemRect(model_->GetItem(static_cast<unsigned>(model_->RowOf(id))),
                               list_->GetColumn(LibraryModelColumnOf(LibraryColumn::Mission)));
        if (!place.IsEmpty())
            at = place.GetBottomLeft();
    }
    // PopupMenu returns after the menu has closed, so a menu on the stack lives long enough.
    list_->PopupMenu(&menu, at);
}

void LibraryWindow::RunCommand(BackupCommand command) {
    if (!backups_ || !links_.run)
        return;
    const saves::BackupId id = Chosen();
    // Commands that need a backup stop here when none is chosen; the others go on with NoBackup as
    // their id.
    if (CommandRow(command).actsOnChosen && id == saves::NoBackup)
        return;
    links_.run(command, id, this);
}

void LibraryWindow::DescribeChosen() {
    const saves::BackupId id = Chosen();
    wxString details;
    if (backups_ && id != saves::NoBackup && backups_->Has(id)) {
        const saves::Backup& backup = backups_->Get(id);
        wxString about = DescriptionOf(*backups_, id);
        // The description's lines are joined by a middle dot into one, which leaves the label's
        // remaining room for the slot, the time and the folder.
        about.Replace("\n", wxString(" ") + wxUniChar(0x00B7) + " ");
        details =
            about + "\n" +
            wxString::Format(_("Slot %s, made %s, in the folder %s"),
                             backup.slot ? saves::SlotText(backup.slot) : wxString("-"),
                             saves::MadeText(backup.made, Now()), saves::FromUtf8(backup.stamp));
    } else if (const wxDataViewItem item = list_->GetSelection(); item.IsOk()) {
        // Chosen gives NoBackup for a session heading, so the selected item itself is asked. A
        // heading has text in the Mission column alone.
        wxVariant heading;
        model_->GetValueByRow(heading, model_->GetRow(item),
                              LibraryModelColumnOf(LibraryColumn::Mission));
        details = heading.GetString() + "\n" + _("Enter folds the session up or opens it.");
    }
    details_->SetLabel(details);
    // The details also become part of the list's description, so a screen reader can tell them
    // while the focus stays in the list.
    wxString description = _("Every backup: slot, mission, in-game date, completion, pin, note, "
                             "when it was made, size and whether it is a whole save");
    if (!details.empty())
        description += ". " + wxString(_("Chosen: ")) + wxString(details).Trim();
    accessibility::Describe(list_, _("Backups"), description);
}

void LibraryWindow::EnableButtons() {
    const saves::BackupId id = Chosen();
    for (const auto& [button, command] : buttons_) {
        button->Enable(links_.mayRun && links_.mayRun(command, id));
        // The pin command's label depends on the chosen backup, so it is asked for again at each
        // change. The other buttons keep the label they were made with.
        if (command == BackupCommand::Pin && links_.label)
            button->SetLabel(links_.label(command, id).BeforeFirst('\t'));
    }
}

// Ids may not name the same backups after a reset, so the chosen one is remembered by its folder
// and stamp, and Reset looks it up by these.
void LibraryWindow::Resetting() {
    const saves::BackupId chosen = Chosen();
    hadChosen_ = chosen != saves::NoBackup && backups_ && backups_->Has(chosen);
    if (hadChosen_)
        chosenBefore_ = {backups_->Get(chosen).folder, backups_->Get(chosen).stamp};
    // Until the reset, the rows show nothing of backups that may be gone.
}

void LibraryWindow::Reset() {
    library_.Rebuild();
    // Built here and not through ShowRows, which would carry the selection over by an id from
    // before the reset.
    model_->Build(grouped_->GetValue() && library_.Order().by == saves::LibraryKey::Made, Now());
    if (hadChosen_ && backups_) {
        // A backup that is gone gives NoBackup, and then none is chosen again.
        const saves::BackupId chosen = backups_->Find(chosenBefore_.first, chosenBefore_.second);
        if (chosen != saves::NoBackup)
            Choose(chosen);
    }
    // Forgotten once used, so a later Reset can't bring back an old choice.
    hadChosen_ = false;
    ShowCount();
    DescribeChosen();
    EnableButtons();
}

// `library_` knows the new backup at once, but its row appears with the next refresh.
void LibraryWindow::Added(saves::BackupId id) {
    library_.Add(id);
    RefreshLater();
}

// The row goes at once, because the backup is about to leave the catalogue and the list could
// still ask for its cells. The count and the session headings follow in the later refresh.
void LibraryWindow::Removing(saves::BackupId id) {
    library_.Remove(id);
    model_->Remove(id);
    RefreshLater();
}

void LibraryWindow::Changed(saves::BackupId id) {
    library_.Change(id);
    RefreshLater();
}

// What `mayRun` allows can change while the catalogue is at work, so the buttons ask again.
void LibraryWindow::Working(const saves::CatalogueWork&) {
    EnableButtons();
}

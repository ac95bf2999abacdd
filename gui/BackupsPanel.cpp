/*
 * Runs the backups list and its buttons, menu and keys as one set of commands over the catalogue.
 * A click, key or menu item goes through Run, which checks that the command may run now, finds the
 * backup it acts on and calls its method; that method asks what must be asked and hands the work
 * to the catalogue. Changes come back by the listener calls (Resetting and Reset, Added, Removing,
 * Changed, Working), which keep the model's rows and the selection in step. Resetting must come
 * before Reset, which looks up what it stored. Answers that come later hold a weak pointer to
 * alive_ and do nothing once the panel is destroyed.
 */
#include "gui/BackupsPanel.h"

#include "core/platform/FileOps.h"
#include "core/platform/Paths.h"
#include "core/saves/BackupOps.h"
#include "core/saves/RestorePreview.h"
#include "core/saves/SafetyBackup.h"
#include "core/saves/SaveSlots.h"
#include "gui/Accessibility.h"
#include "gui/BackupTexts.h"
#include "gui/BackupsListModel.h"
#include "gui/ListEvents.h"
#include "gui/MarkPictures.h"
#include "gui/PinPicture.h"
#include "gui/Reasons.h"
#include "gui/RestoreQuestion.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <vector>

// The model is made before the body runs, with one reference of its own; AssociateModel takes a
// second, which is why ours can be given up straight after. The timer has the list as its owner,
// so its ticks arrive at the list and are bound there by the timer's id.
BackupsPanel::BackupsPanel(wxDataViewCtrl* list, wxButton* reloadButton, wxButton* restoreButton,
                           wxButton* deleteButton, wxButton* deleteAllButton, wxWindow* progress,
                           wxStaticText* progressText, saves::BackupCatalogue& backups,
                           BackupsPanelLinks links, wxButton* libraryButton)
    : list_(list), progress_(progress), progressText_(progressText), backups_(backups),
      model_(new BackupsListModel(
          backups,
          WarningMark(TextPictureSide(list))
              .GetBitmap(list->FromDIP(wxSize(TextPictureSide(list), TextPictureSide(list)))),
          PinPicture(list->FromDIP(wxSize(TextPictureSide(list), TextPictureSide(list)))))),
      links_(std::move(links)), lookTimer_(list) {
    list_->AssociateModel(model_);
    model_->DecRef(); // the list holds it from here on
    model_->SetOrder(order_);
    ShowOrder();
    progress_->Hide();
    // From here on the catalogue may call the listener methods, so the model is already joined to
    // the list. The destructor takes the panel off again.
    backups_.AddListener(this);
    // Each button runs its command.
    BindButton(reloadButton, BackupCommand::Reload);
    BindButton(restoreButton, BackupCommand::Restore);
    BindButton(deleteButton, BackupCommand::Delete);
    BindButton(deleteAllButton, BackupCommand::DeleteAll);
    if (libraryButton)
        BindButton(libraryButton, BackupCommand::Library);
    // A row's double-click (or Enter) shows it in the library.
    list_->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED,
                [this](wxDataViewEvent&) { Run(BackupCommand::Library); });
    // So do the items of a backup's menu and the keys in the list: both send the command's id.
    const std::vector<BackupCommandRow>& commands = BackupCommands();
    std::vector<wxAcceleratorEntry> keys;
    // The smallest and largest command ids, so that one Bind covers them all: rows with ids 12, 10
    // and 15 give first 10 and last 15. An id in between that belongs to no command is dropped in
    // OnMenu. front() needs at least one command in the table.
    int first = commands.front().id, last = first;
    for (const BackupCommandRow& row : commands) {
        first = std::min(first, row.id);
        last = std::max(last, row.id);
        if (row.keyCode != 0)
            keys.emplace_back(row.keyFlags, row.keyCode, row.id);
    }
    list_->Bind(wxEVT_MENU, &BackupsPanel::OnMenu, this, first, last);
    list_->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    list_->Bind(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, &BackupsPanel::OnSorted, this);
    list_->Bind(wxEVT_TIMER, &BackupsPanel::OnLookTimer, this, lookTimer_.GetId());
    // A row's menu: a right-click, or the menu key (Shift+F10) on the chosen row.
    list_->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &BackupsPanel::OnItemMenu, this);
    listevents::OnMenuKey(list_, [this] { ShowMenu(true); });
    // A row's tooltip tells what is known of its backup.
    list_->GetMainWindow()->Bind(wxEVT_MOTION, &BackupsPanel::OnMotion, this);
    // The event is skipped on, so that other handlers of a new selection still get it.
    list_->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent& event) {
        DescribeChosen();
        event.Skip();
    });
    // Read once, before DescribeChosen first writes over it. Read later, it would hold a chosen
    // backup too, and each new choice would be added to the last.
    listDescription_ = accessibility::DescriptionOf(list_);
    if (const wxString problem = backups_.TakeMarksProblem(); !problem.empty())
        wxLogError("%s", problem);
}

// Callbacks given to the catalogue or to CallAfter may still be waiting: they test alive_ before
// they touch the panel. The timer is stopped and the listener removed so that neither calls into a
// destroyed object.
BackupsPanel::~BackupsPanel() {
    *alive_ = false;
    lookTimer_.Stop();
    backups_.RemoveListener(this);
}

// The pair is kept as well as bound, since EnableButtons goes through buttons_ to switch each one
// by its command.
void BackupsPanel::BindButton(wxButton* button, BackupCommand command) {
    buttons_.emplace_back(button, command);
    button->Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) { Run(command); });
}

// Two reasons to refuse: the catalogue is busy and the command's row does not allow that, or a
// menu item needs a chosen backup and there is none. The second holds for menu items only: a
// button stays on without a choice, and its click then tells the player to select a backup.
bool BackupsPanel::MayRun(BackupCommand command, bool asMenuItem) const {
    const BackupCommandRow& row = CommandRow(command);
    if (!row.whileBusy && backups_.IsBusy())
        return false;
    return !(asMenuItem && row.actsOnChosen && ChosenBackup() == saves::NoBackup);
}

// The one way in for buttons, menu, keys and RunFor. MayRun is asked again here because a key can
// send a command whose button is off at the moment.
void BackupsPanel::Run(BackupCommand command) {
    if (!MayRun(command, false))
        return;
    // Stays NoBackup for a command whose row does not act on the chosen backup. For the others
    // BackupToActOn has told the player, where needed, why there is nothing to act on, so Run just
    // returns.
    saves::BackupId id = saves::NoBackup;
    if (CommandRow(command).actsOnChosen) {
        id = BackupToActOn();
        if (id == saves::NoBackup)
            return;
    }
    switch (command) {
    case BackupCommand::Restore:
        Restore(id);
        break;
    case BackupCommand::Delete:
        Delete(id);
        break;
    case BackupCommand::DeleteAll:
        DeleteAll();
        break;
    case BackupCommand::Reload:
        Reload();
        break;
    case BackupCommand::Pin:
        TogglePin(id);
        break;
    case BackupCommand::Note:
        WriteNote(id);
        break;
    case BackupCommand::OpenFolder:
        OpenFolder(id);
        break;
    case BackupCommand::KeepNewest:
        AskKeepNewest();
        break;
    case BackupCommand::Library:
        // The link gets ChosenBackup() and not id, which is filled in only for commands that act
        // on the chosen backup.
        if (links_.showInLibrary)
            links_.showInLibrary(ChosenBackup());
        break;
    }
}

// Runs a command for a backup that need not be selected in the list, with its dialogs over another
// window. While Run lasts, ChosenBackup answers with actingOn_ and DialogParent with over_, so the
// commands need no second form. A call made while one is still running, say from under its open
// dialog, is refused: it would overwrite these fields and then clear them too early.
void BackupsPanel::RunFor(BackupCommand command, saves::BackupId id, wxWindow* over) {
    if (actingForOther_ || command == BackupCommand::Library)
        return;
    actingForOther_ = true;
    actingOn_ = id;
    over_ = over;
    Run(command);
    actingForOther_ = false;
    actingOn_ = saves::NoBackup;
    over_ = nullptr;
}

// LabelOf asks ChosenBackup whether to say Pin or Unpin, so the id is put in its place for the
// length of the call. The old values are put back rather than cleared, which lets a label be asked
// for while RunFor is at work. The panel is as before on return, hence the const.
wxString BackupsPanel::LabelFor(BackupCommand command, saves::BackupId id) const {
    auto* self = const_cast<BackupsPanel*>(this);
    const bool before = actingForOther_;
    const saves::BackupId was = actingOn_;
    self->actingForOther_ = true;
    self->actingOn_ = id;
    wxString label = LabelOf(command);
    self->actingForOther_ = before;
    self->actingOn_ = was;
    return label;
}

// The same test as MayRun, but on the id given instead of the list's selection. An id the
// catalogue no longer has is refused like NoBackup.
bool BackupsPanel::MayRunFor(BackupCommand command, saves::BackupId id) const {
    const BackupCommandRow& row = CommandRow(command);
    if (!row.whileBusy && backups_.IsBusy())
        return false;
    return !(row.actsOnChosen && (id == saves::NoBackup || !backups_.Has(id)));
}

// over_ is set only while RunFor runs; at other times dialogs belong to the window that holds the
// list.
wxWindow* BackupsPanel::DialogParent() const {
    return over_ ? over_ : wxGetTopLevelParent(list_);
}

// Made anew at each call, because two labels depend on the state: Pin turns to Unpin for a pinned
// backup, and the item for keeping the newest tells the cap.
wxString BackupsPanel::LabelOf(BackupCommand command) const {
    wxString label;
    switch (command) {
    case BackupCommand::Restore:
        label = _("Restore");
        break;
    case BackupCommand::Delete:
        label = _("Delete");
        break;
    case BackupCommand::DeleteAll:
        label = _("Delete All");
        break;
    case BackupCommand::Reload:
        label = _("Reload list");
        break;
    case BackupCommand::Pin:
        label = backups_.IsPinned(ChosenBackup()) ? _("Unpin") : _("Pin");
        break;
    case BackupCommand::Note:
        label = wxString(_("Note")) + wxUniChar(0x2026);
        break;
    case BackupCommand::OpenFolder:
        label = _("Open folder");
        break;
    case BackupCommand::KeepNewest:
        // The cap in force is told in its item.
        label = KeepNewestItem(backups_.KeepNewest());
        break;
    case BackupCommand::Library:
        label = wxString(_("Show in Library")) + wxUniChar(0x2026);
        break;
    }
    // The command's key, as menus show it.
    const BackupCommandRow& row = CommandRow(command);
    // In a wxMenu label the text after a tab is shown as the item's key. A command with keyCode 0
    // has no key and gets no tab.
    if (row.keyCode != 0)
        label += "\t" + wxAcceleratorEntry(row.keyFlags, row.keyCode).ToString();
    return label;
}

// Reads the list anew for the user-files folder in force now. If that folder does not exist
// nothing happens and the rows stay as they are. The buttons are set at the end, since the load
// may have made the catalogue busy.
void BackupsPanel::Reload(bool clearLeftovers) {
    const wxString userFolder = links_.userFolder();
    if (!wxDirExists(userFolder))
        return;
    ShowWhereBackupsAre(userFolder);
    backups_.Load(userFolder, clearLeftovers);
    // Changes made from outside (a folder removed in a file manager) are looked for now and then;
    // the look costs one call while nothing happened.
    if (!lookTimer_.IsRunning())
        lookTimer_.Start(1500);
    EnableButtons();
}

// Wider than the busy test of MayRun: work the catalogue reports counts too, even where commands
// may run beside it. The offer to keep only the newest backups waits for both to end.
bool BackupsPanel::IsWorking() const {
    return backups_.IsBusy() || backups_.Work().kind != saves::CatalogueWork::Kind::None;
}

void BackupsPanel::OnLookTimer(wxTimerEvent&) {
    backups_.LookForOutsideChanges();
}

// The selection is held by row, and Rebuild gives the rows new places. So the chosen id is read
// before and chosen again after; otherwise the mark would stay on a row that now shows another
// backup.
void BackupsPanel::SetOrder(BackupsOrder order) {
    const saves::BackupId chosen = ChosenBackup();
    order_ = order;
    model_->SetOrder(order_);
    model_->Rebuild();
    ShowOrder();
    if (chosen != saves::NoBackup)
        Choose(chosen);
}

// Only sets the arrow in the headers: the rows are ordered by the model. If no column stands for
// the order, ColumnOrderingBy gives null and every arrow is taken away.
void BackupsPanel::ShowOrder() {
    const BackupColumnRow* shown = ColumnOrderingBy(order_.by);
    for (unsigned i = 0; i < list_->GetColumnCount(); ++i) {
        wxDataViewColumn* column = list_->GetColumn(i);
        if (shown && column->GetModelColumn() == ModelColumnOf(shown->column))
            column->SetSortOrder(order_.ascending);
        else if (column->IsSortKey())
            column->UnsetAsSortKey();
    }
}

void BackupsPanel::OnSorted(wxDataViewEvent& event) {
    const wxDataViewColumn* column = event.GetDataViewColumn();
    if (!column || column->GetModelColumn() >= BackupColumns().size())
        return;
    const BackupColumnRow& clicked = BackupColumns()[column->GetModelColumn()];
    if (!clicked.orders)
        return;
    BackupsOrder order;
    // With the newest first, a click on another column sets ascending to true, a second click
    // there to false, and a click back on the time column gives false again: newest first.
    order.by = clicked.by;
    // The same column again reverses; another one begins with the newest backups first, or
    // with names and slots from the start of the alphabet.
    order.ascending =
        order.by == order_.by ? !order_.ascending : order.by != BackupsOrder::By::Time;
    SetOrder(order);
}

// An id may not mean the same backup after the reset, so the chosen one is kept by its folder and
// stamp, by which Reset finds it again. Get is asked only for an id the catalogue has.
void BackupsPanel::Resetting() {
    const saves::BackupId chosen = ChosenBackup();
    hadChosen_ = chosen != saves::NoBackup && backups_.Has(chosen);
    if (hadChosen_)
        chosenBefore_ = {backups_.Get(chosen).folder, backups_.Get(chosen).stamp};
}

// The second half of the pair with Resetting. The backup chosen before is chosen again if it is
// still found and has a row; failing that, the first row is chosen if nothing has been listed yet,
// and otherwise nothing is.
void BackupsPanel::Reset() {
    const saves::BackupId chosen =
        hadChosen_ ? backups_.Find(chosenBefore_.first, chosenBefore_.second) : saves::NoBackup;
    hadChosen_ = false;
    model_->Rebuild();
    if (chosen != saves::NoBackup && backups_.Has(chosen) && model_->RowOf(chosen) >= 0) {
        Choose(chosen);
    } else if (chooseFirst_ && model_->Count() > 0) {
        // The first list: its first row is the one the buttons act on, as ever.
        Choose(model_->IdAt(0));
    } else {
        list_->UnselectAll();
    }
    // An empty list leaves chooseFirst_ set, so the first backup added later is chosen by Added.
    if (model_->Count() > 0)
        chooseFirst_ = false;
    EnableButtons();
    DescribeChosen();
}

// The new row pushes down those below it, so both the choice and the top row are read before the
// model changes. With row 5 at the top, a backup that lands in row 2 is out of sight and is told
// of; one that lands in row 5 or below is not. At the top of the list topRow is 0 and nothing is
// told.
void BackupsPanel::Added(saves::BackupId id) {
    const saves::BackupId chosen = ChosenBackup();
    // The row at the top of the rows in sight, before the new one takes its place.
    const wxDataViewItem top = list_->GetTopItem();
    const int topRow = top.IsOk() ? static_cast<int>(model_->GetRow(top)) : 0;
    model_->Add(id);
    // Above the rows in sight it would go unseen: the window's line tells of it.
    if (model_->RowOf(id) < topRow)
        Tell(NewBackupAboveText(backups_.Get(id)));
    if (chosen != saves::NoBackup)
        Choose(chosen);
    else if (chooseFirst_ && model_->Count() == 1)
        Choose(id);
    chooseFirst_ = false;
    OfferKeepNewestIfDue();
}

// The row is looked up before it leaves the model; afterwards RowOf could not tell where it was.
// With five rows, deleting row 1 chooses the new row 1, and deleting row 4 leaves four rows, so
// min(4, 3) chooses row 3. If the chosen backup goes by any way other than Delete, nothing is
// chosen in its stead, so that a next Delete does not hit a backup the player did not pick.
void BackupsPanel::Removing(saves::BackupId id) {
    saves::BackupId chosen = ChosenBackup();
    const int row = model_->RowOf(id);
    model_->Remove(id);
    if (chosen == id && id == deleting_ && row >= 0 && model_->Count() > 0) {
        // After the player's Delete, the backup that took its place (or the last one) is chosen.
        Choose(model_->IdAt(
            std::min(static_cast<unsigned>(row), static_cast<unsigned>(model_->Count() - 1))));
    } else if (chosen == id) {
        list_->UnselectAll();
    } else if (chosen != saves::NoBackup) {
        Choose(chosen);
    }
    if (id == deleting_)
        deleting_ = saves::NoBackup;
}

// A change can move the row. The choice is made again only if the selection now stands on another
// backup, as Choose also scrolls the list to it.
void BackupsPanel::Changed(saves::BackupId id) {
    const saves::BackupId chosen = ChosenBackup();
    model_->Change(id);
    if (chosen != saves::NoBackup && ChosenBackup() != chosen)
        Choose(chosen);
    if (id == chosen)
        DescribeChosen();
    if (id == tipFor_)
        tipFor_ = saves::NoBackup; // told again at the next move
}

// Told by the catalogue at each step of long work and once more with None at its end. Only then
// may the offer come, and EnableButtons runs either way, because what is allowed changes at both
// ends.
void BackupsPanel::Working(const saves::CatalogueWork& work) {
    using Kind = saves::CatalogueWork::Kind;
    if (work.kind == Kind::None) {
        progress_->Hide();
        OfferKeepNewestIfDue();
    } else {
        wxString text;
        switch (work.kind) {
        case Kind::Reading:
            text = wxString::Format(_("Reading backups: %zu"), work.done);
            break;
        case Kind::Checking:
            text = wxString::Format(_("Checking backups: %zu of %zu"), work.done, work.total);
            break;
        // Deleting is the one left over. A total of 0 means the number is not known, so the text
        // goes without figures; 3 done of 12 reads "Deleting backups: 3 of 12".
        default:
            text = work.total
                       ? wxString::Format(_("Deleting backups: %zu of %zu"), work.done, work.total)
                       : wxString(_("Deleting backups..."));
            break;
        }
        progressText_->SetLabel(text);
        progress_->Show();
        progress_->Raise();
    }
    EnableButtons();
}

void BackupsPanel::EnableButtons() {
    // What would clash with long work on the backups is off while it runs.
    for (const auto& [button, command] : buttons_)
        button->Enable(MayRun(command, false));
}

void BackupsPanel::ShowWhereBackupsAre(const wxString& userFolder) {
    // Backups kept away from the user-files folder (out of reach of Steam, which deletes a
    // game's prefix with the game): the list says where.
    listTip_ =
        saves::EarlierBackupsFolderPath(userFolder).empty()
            ? wxString()
            : wxString::Format(_("Backups are kept in %s"), saves::BackupsFolderPath(userFolder));
    // Forgets which row's tooltip is up, because the list's own has just replaced it: the next
    // move over a row sets that row's again.
    tipFor_ = saves::NoBackup;
    if (!listTip_.empty())
        list_->GetMainWindow()->SetToolTip(listTip_);
    else
        list_->GetMainWindow()->UnsetToolTip();
}

// The selection, turned into a row and then an id. While RunFor or LabelFor is at work it is their
// backup instead, whatever the list shows.
saves::BackupId BackupsPanel::ChosenBackup() const {
    if (actingForOther_)
        return actingOn_;
    const wxDataViewItem item = list_->GetSelection();
    if (!item.IsOk())
        return saves::NoBackup;
    return model_->IdAt(model_->GetRow(item));
}

// Clears the selection first, so an id without a row leaves nothing chosen. The row is looked up
// at each call, since row numbers hold only until the next change of the model.
void BackupsPanel::Choose(saves::BackupId id) {
    const int row = model_->RowOf(id);
    list_->UnselectAll();
    if (row < 0)
        return;
    const wxDataViewItem item = model_->GetItem(static_cast<unsigned>(row));
    list_->Select(item);
    list_->EnsureVisible(item);
}

// Looks at the disk just before a command acts, as the folder may have been removed since the list
// was read. More than a test: for a backup that is gone it tells the player, drops it from the
// catalogue and reloads, so the caller must not use the id after a true.
bool BackupsPanel::IsGone(saves::BackupId id) {
    const saves::BackupRow backup = backups_.Row(id);
    // A backup of another user-files folder than the one chosen now is gone from this one.
    const bool ofThisFolder = backups_.UserFolder() == links_.userFolder();
    if (ofThisFolder && platform::ExistsNoFollow(platform::JoinPath(backup.backups, backup.stamp)))
        return false;
    wxLogError(_("This backup is gone: the list has been reloaded."));
    backups_.Forget(id);
    Reload();
    return true;
}

// The backup Restore and Delete act on, or NoBackup after telling the player why there is none.
saves::BackupId BackupsPanel::BackupToActOn() {
    // An empty list gives no message, as there is nothing to select. For RunFor the backup is
    // given by id, so the number of rows does not matter.
    if (model_->Count() == 0 && !actingForOther_)
        return saves::NoBackup;
    const saves::BackupId id = ChosenBackup();
    if (id == saves::NoBackup) {
        wxLogError(_("Select a backup first."));
        return saves::NoBackup;
    }
    return IsGone(id) ? saves::NoBackup : id;
}

// First compares, then asks if something may be lost, then restores. The save in the slot is
// backed up before it is replaced, and if that fails it is not replaced at all. The outcome's step
// decides what the player is told.
void BackupsPanel::Restore(saves::BackupId id) {
    const wxString userFolder = links_.userFolder();
    const wxString slot = backups_.Row(id).slot;
    // What it would change, read from both files: nothing at all, or something the player may
    // lose (then the two are shown side by side, and keeping the save is the default).
    const wxString installFolder = links_.installFolder ? links_.installFolder() : wxString();
    const saves::RestorePreview preview =
        saves::PreviewRestore(backups_, userFolder, installFolder, id);
    if (preview.sameBytes) {
        wxMessageBox(wxString::Format(_("Slot %s holds this backup's save already: nothing to "
                                        "change."),
                                      slot),
                     _("Restore backup"), wxOK | wxICON_INFORMATION, DialogParent());
        return;
    }
    if (preview.mayLose) {
        RestoreQuestion ask(DialogParent(), preview, slot);
        if (ask.ShowModal() != wxID_YES)
            return;
    }
    // A copy taken before the restore, which is handed the whole catalogue and may change it;
    // RestoredText needs the backup afterwards.
    const saves::Backup restoring = backups_.Get(id);
    const saves::RestoreOutcome restored =
        saves::RestoreKeepingTheSave(backups_, userFolder, installFolder, id,
                                     links_.clock ? links_.clock->Now() : wxDateTime::Now());
    using Step = saves::RestoreOutcome::Step;
    switch (restored.step) {
    case Step::Restored:
        Tell(RestoredText(restoring, preview.inSlot.present));
        // The save itself is back in its slot here. Only its file time or permissions failed,
        // hence a warning and not an error.
        if (!restored.kept)
            wxLogWarning("%s", WithReason(_("The save was restored, but not with the backup's "
                                            "file time or permissions."),
                                          restored.kept.Words()));
        break;
    case Step::SaveNotKept: {
        const wxString failure = wxString::Format(_("The save in slot %s could not be backed up "
                                                    "first, so it was not replaced."),
                                                  slot);
        wxLogError("%s", WithReason(failure, restored.result.Words()));
        Tell(failure);
        break;
    }
    case Step::CopyGone:
    case Step::NotRestored:
        wxLogError("%s",
                   WithReason(_("Error restoring this save backup!"), restored.result.Words()));
        Tell(wxString::Format(_("Slot %s was not restored: it holds what it held before."), slot));
        break;
    }
}

// Only a pinned backup is asked about here. The others go at once, to the trash; where a disk has
// none, Removed asks before anything goes for good.
void BackupsPanel::Delete(saves::BackupId id) {
    if (backups_.IsPinned(id) &&
        wxMessageBox(_("This backup is pinned. Delete it all the same?"), _("Delete backup"),
                     wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, DialogParent()) != wxYES)
        return;
    const saves::BackupRow backup = backups_.Row(id);
    wxVariant slot;
    // The slot's text as its column shows it, for the failure message. The id must have a row
    // here.
    model_->GetValueByRow(slot, static_cast<unsigned>(model_->RowOf(id)),
                          ModelColumnOf(BackupColumn::Slot));
    // Put together before the deletion, since the result comes by a callback, when the row may be
    // gone. The first line stands alone: Removed tells just that line in the window.
    const wxString failure =
        wxString::Format(_("Can't delete this save!\nName: %s\nSlot: %s\nDate: %s"), backup.name,
                         slot.GetString(), backup.stamp);
    // Set before the catalogue starts, so that Removing can tell this deletion from others and
    // choose the next row. The callback clears it as well, for a deletion that failed and so took
    // no row away.
    deleting_ = id;
    std::weak_ptr<bool> alive = alive_;
    const saves::Backup going = backups_.Get(id);
    backups_.Delete(
        {id}, [this, alive, failure, going](const saves::BackupCatalogue::Removal& removal) {
            if (const auto still = alive.lock(); still && *still) {
                deleting_ = saves::NoBackup;
                Removed(removal, failure,
                        [going](size_t, bool toTrash) { return DeletedText(going, toTrash); });
            }
        });
    EnableButtons();
}

// Asks with the number and size of what would go, and passes the catalogue everything, or
// everything but the pinned ones.
void BackupsPanel::DeleteAll() {
    if (!wxDirExists(links_.userFolder()))
        return;
    if (backups_.UserFolder() != links_.userFolder()) {
        Reload(); // the list is of another folder: what is deleted is what the player sees
        return;
    }
    const saves::BackupCatalogue::Amount all = backups_.AmountOf(backups_.Everything());
    if (all.count == 0)
        return;
    // Nothing goes without the player's word, with what goes in numbers; pinned backups only
    // if the player says so too.
    const size_t pinned = backups_.PinnedCount();
    // Two forms of one question. Without pinned backups it is OK or Cancel; with some, Yes deletes
    // all, No keeps the pinned ones and Cancel stops. Cancel is the default in both.
    wxMessageDialog ask(
        DialogParent(), DeleteAllQuestion(all, pinned) + SecondCopyNote(), _("Delete All"),
        (pinned > 0 ? wxYES_NO | wxCANCEL : wxOK | wxCANCEL) | wxCANCEL_DEFAULT | wxICON_WARNING);
    if (pinned > 0)
        ask.SetYesNoCancelLabels(_("Delete All"), _("Keep Pinned"), _("Cancel"));
    else
        ask.SetOKCancelLabels(_("Delete All"), _("Cancel"));
    const int answer = ask.ShowModal();
    const bool keepPinned = answer == wxID_NO;
    // OK, Yes and No go on; any other answer, such as closing the window, deletes nothing.
    if (answer != wxID_OK && answer != wxID_YES && !keepPinned)
        return;
    std::weak_ptr<bool> alive = alive_;
    backups_.Delete(backups_.Everything(keepPinned),
                    [this, alive](const saves::BackupCatalogue::Removal& removal) {
                        if (const auto still = alive.lock(); still && *still)
                            Removed(removal, _("Some backups could not be deleted!"),
                                    DeletedManyText);
                    });
    EnableButtons();
}

void BackupsPanel::Tell(const wxString& message) const {
    if (links_.tell)
        links_.tell(message);
}

// Shared by Delete and DeleteAll: what went, what failed, and what could not go to a trash. `told`
// makes the sentence from the number removed and whether it went to the trash, so each caller
// keeps its own words.
void BackupsPanel::Removed(const saves::BackupCatalogue::Removal& removal, const wxString& failure,
                           const ToldOfRemoval& told) {
    if (removal.removed > 0)
        Tell(told(removal.removed, true));
    if (removal.failed > 0) {
        wxLogError("%s", WithReason(failure, removal.why));
        // The window's line holds one message: if some did go, the line about them stays and the
        // failure is only logged.
        if (removal.removed == 0)
            Tell(wxString(failure).BeforeFirst('\n'));
    }
    if (removal.noTrash.empty())
        return;
    // A disk without a trash (a stick, a share): they stay until the player says they go for
    // good. Asked from the event loop, not from inside the catalogue's step.
    std::vector<saves::BackupId> ids = removal.noTrash;
    std::weak_ptr<bool> alive = alive_;
    list_->CallAfter([this, alive, ids, failure, told] {
        const auto still = alive.lock();
        if (!still || !*still)
            return;
        // Counted again when the question comes up: backups may have gone in the meantime, and if
        // none is left there is nothing to ask.
        const saves::BackupCatalogue::Amount amount = backups_.AmountOf(ids);
        if (amount.count == 0)
            return;
        const wxString question = ForGoodQuestion(amount);
        if (wxMessageBox(question, _("Delete for good"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                         DialogParent()) != wxYES)
            return;
        // The second round, for good. Here `told` gets false, as nothing went to a trash, and
        // alive_ is tested anew because this answer too may come later.
        backups_.DeleteForGood(
            ids, [this, alive, failure, told](const saves::BackupCatalogue::Removal& removal) {
                const auto still = alive.lock();
                if (!still || !*still)
                    return;
                if (removal.removed > 0)
                    Tell(told(removal.removed, false));
                if (removal.failed > 0) {
                    wxLogError("%s", WithReason(failure, removal.why));
                    if (removal.removed == 0)
                        Tell(wxString(failure).BeforeFirst('\n'));
                }
            });
        EnableButtons();
    });
}

// The log gets the whole message, the window's line only its first line: "A\nB" is told as "A".
void BackupsPanel::Failed(const wxString& message) {
    wxLogError("%s", message);
    Tell(message.BeforeFirst('\n'));
}

void BackupsPanel::Trimmed(size_t removed) {
    Tell(CapRemovedText(removed, backups_.KeepNewest()));
}

// A click beside the rows has no item and leaves the choice as it was. The choice must be made
// before ShowMenu, which takes labels and enabled items from it.
void BackupsPanel::OnItemMenu(wxDataViewEvent& event) {
    // The row clicked is the one the menu acts on.
    if (event.GetItem().IsOk()) {
        const saves::BackupId id = model_->IdAt(model_->GetRow(event.GetItem()));
        if (id != saves::NoBackup && id != ChosenBackup())
            Choose(id);
    }
    ShowMenu();
}

// Built anew each time, so that labels and enabled items fit the backup chosen now. The chosen
// item's id comes to OnMenu through the list, the same way as a key's.
void BackupsPanel::ShowMenu(bool atChosenRow) {
    const saves::BackupId id = ChosenBackup();
    wxMenu menu;
    for (const MenuPlace& place : BackupMenu()) {
        if (place.separatorBefore)
            menu.AppendSeparator();
        menu.Append(CommandRow(place.command).id, LabelOf(place.command))
            ->Enable(MayRun(place.command, true));
    }
    // Asked for from the keyboard, the menu opens under the chosen row, not at the pointer.
    wxPoint at = wxDefaultPosition;
    if (atChosenRow && id != saves::NoBackup) {
        const wxRect place =
            list_->GetItemRect(model_->GetItem(static_cast<unsigned>(model_->RowOf(id))),
                               list_->GetColumn(ModelColumnOf(BackupColumn::Name)));
        // A row scrolled out of sight has an empty rectangle; the menu then opens at the pointer.
        if (!place.IsEmpty())
            at = place.GetBottomLeft();
    }
    // The row's tooltip would cover the menu: it goes while the menu is up, and comes again
    // with the pointer's next move.
    list_->GetMainWindow()->UnsetToolTip();
    tipFor_ = saves::NoBackup;
    list_->PopupMenu(&menu, at);
}

void BackupsPanel::OnMenu(wxCommandEvent& event) {
    if (const BackupCommandRow* row = CommandWithId(event.GetId()))
        Run(row->command);
}

// Turns round the state the catalogue has at this moment, so one command both pins and unpins, in
// line with the label LabelOf gives it.
void BackupsPanel::TogglePin(saves::BackupId id) {
    if (const platform::Result kept = backups_.SetPinned(id, !backups_.IsPinned(id)); !kept)
        wxLogError("%s", WithReason(_("The pin could not be kept!"), kept.Words()));
}

void BackupsPanel::WriteNote(saves::BackupId id) {
    // Null for a backup without a mark; the dialog then starts empty. The note is held as UTF-8
    // bytes and turned into a wxString with its length.
    const saves::BackupMark* mark = backups_.MarkOf(id);
    const wxString before =
        mark ? wxString::FromUTF8(mark->note.data(), mark->note.size()) : wxString();
    wxTextEntryDialog ask(DialogParent(), _("A note on this backup (leave it empty for none):"),
                          _("Note"), before);
    if (ask.ShowModal() != wxID_OK)
        return;
    if (const platform::Result kept = backups_.SetNote(id, ask.GetValue()); !kept)
        wxLogError("%s", WithReason(_("The note could not be kept!"), kept.Words()));
}

void BackupsPanel::OpenFolder(saves::BackupId id) {
    const saves::BackupRow backup = backups_.Row(id);
    const wxString folder = platform::JoinPath(backup.backups, backup.stamp);
    // Without a link to open folders this counts as a failure with no reason, so the player still
    // hears which folder it was.
    const platform::Result opened =
        links_.openFolder ? links_.openFolder(folder) : platform::Result::Failure(wxString());
    if (!opened)
        wxLogError("%s",
                   WithReason(wxString::Format(_("The folder %s could not be opened."), folder),
                              opened.Words()));
}

// Brings any number into range: -3 becomes 0, which stands for no cap, and one above
// MostKeepNewest becomes MostKeepNewest. It asks nothing and does not call links_.remember;
// KeepNewestChosen adds that for the player's own choice.
void BackupsPanel::SetKeepNewest(int perSlot) {
    backups_.SetKeepNewest(std::clamp(perSlot, 0, MostKeepNewest));
    EnableButtons();
}

// Empty unless the link is there and says the second copy is on. It brings its own blank line, so
// callers add it to a question as it is.
wxString BackupsPanel::SecondCopyNote() const {
    if (!links_.secondCopyOn || !links_.secondCopyOn())
        return wxString();
    return "\n\n" + _("Only the backups on this computer go: the second copy keeps its own.");
}

void BackupsPanel::KeepNewestChosen(int perSlot) {
    SetKeepNewest(perSlot);
    if (links_.remember)
        links_.remember();
}

// Counts what the cap proposed, not the one in force, would delete. When the player typed the
// number and nothing would go, it agrees without asking; an offer is asked even then, as the
// player has not wished for a cap yet. Only a Yes gives true.
bool BackupsPanel::AgreeToKeepNewest(int perSlot, bool offer) {
    const saves::BackupCatalogue::Amount beyond =
        backups_.AmountOf(backups_.BeyondKeepNewest(perSlot));
    if (!offer && beyond.count == 0)
        return true; // nothing goes now: nothing to ask
    return wxMessageBox(
               KeepNewestQuestion(perSlot, beyond, offer, backups_.Count(), backups_.TotalBytes()) +
                   SecondCopyNote(),
               _("Keep Only the Newest Backups"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
               DialogParent()) == wxYES;
}

// Asks until the entry can be used or the player cancels.
void BackupsPanel::AskKeepNewest() {
    const int now = backups_.KeepNewest();
    wxTextEntryDialog ask(
        DialogParent(),
        wxString::Format(_("Keep only the newest backups of each slot: how many (1 to %d)? "
                           "Leave it empty to keep every backup. Pinned backups and the newest "
                           "backup of each slot are always kept."),
                         MostKeepNewest),
        _("Keep Only the Newest Backups"), now > 0 ? wxString::Format("%d", now) : wxString());
    for (;;) {
        if (ask.ShowModal() != wxID_OK)
            return;
        // Spaces around the entry are dropped, so " 5 " is 5. An empty entry or "0" lifts the cap
        // at once, since nothing is deleted by that. "5x", "-1" or a number above MostKeepNewest
        // gets the error, and the dialog comes back with the text still in it.
        const wxString text = ask.GetValue().Strip(wxString::both);
        long count = 0;
        if (text.empty() || text == "0") {
            KeepNewestChosen(0);
            return;
        }
        if (text.ToLong(&count) && count >= 1 && count <= MostKeepNewest) {
            // What goes now is told first; without a Yes nothing changes.
            if (!AgreeToKeepNewest(static_cast<int>(count), false))
                return;
            keepNewestOffered_ = true; // the player has chosen: no offer is needed
            KeepNewestChosen(static_cast<int>(count));
            return;
        }
        wxLogError(_("Give a number from 1 to %d, or leave it empty."), MostKeepNewest);
        ask.SetValue(text);
    }
}

// Going over either limit, number or size, is enough; at exactly both limits no offer is made.
// Several calls may queue the question more than once, but the first to ask clears offerWaits_ and
// the others then return.
void BackupsPanel::OfferKeepNewestIfDue() {
    if (keepNewestOffered_ || backups_.KeepNewest() > 0 || IsWorking() ||
        (backups_.Count() <= OfferKeepNewestAtCount &&
         backups_.TotalBytes() <= OfferKeepNewestAtBytes))
        return;
    offerWaits_ = true;
    // Asked from the event loop, not in the middle of a change of the list.
    std::weak_ptr<bool> alive = alive_;
    list_->CallAfter([this, alive] {
        if (const auto still = alive.lock(); still && *still)
            AskWhatWaits();
    });
}

void BackupsPanel::AskWhatWaits() {
    // Tested again, because time has passed since the offer was queued: new work may have begun,
    // or the player may have set a cap.
    if (!offerWaits_ || keepNewestOffered_ || backups_.KeepNewest() > 0 || IsWorking())
        return;
    if (links_.mayAsk && !links_.mayAsk())
        return; // asked when the game has ended
    // Both are set before the dialog opens. Its event loop can run other queued calls, which would
    // otherwise ask the same question on top of it. On the return above offerWaits_ stays set, so
    // a later call can still ask.
    offerWaits_ = false;
    keepNewestOffered_ = true;
    // Offered once, whatever the answer: kept at once, so that a No lasts.
    if (links_.remember)
        links_.remember();
    if (AgreeToKeepNewest(OfferedKeepNewest, true))
        KeepNewestChosen(OfferedKeepNewest);
}

// Built from the stored description each time, so choices do not pile up. Line breaks become full
// stops: "List" and "A\nB" give "List. Chosen: A. B".
void BackupsPanel::DescribeChosen() {
    // What the list itself is, as the window described it, then the chosen backup.
    wxString description = listDescription_;
    const saves::BackupId chosen = ChosenBackup();
    if (chosen != saves::NoBackup) {
        wxString about = DescriptionOf(backups_, chosen);
        about.Replace("\n", ". ");
        if (!about.empty())
            description += (description.empty() ? "" : ". ") + wxString(_("Chosen: ")) + about;
    }
    accessibility::Describe(list_, _("Backups"), description);
}

// Moves come in great number, so the tooltip is set only when the backup under the pointer is
// another than tipFor_. NoBackup stands for no row, where the list's own tooltip, if it has one,
// is shown. The event is skipped on first, so the list still handles the move itself.
void BackupsPanel::OnMotion(wxMouseEvent& event) {
    event.Skip();
    const int row = listevents::RowAt(list_, event.GetPosition());
    const saves::BackupId id =
        row >= 0 ? model_->IdAt(static_cast<unsigned>(row)) : saves::NoBackup;
    if (id == tipFor_)
        return;
    tipFor_ = id;
    const wxString tip = id != saves::NoBackup ? DescriptionOf(backups_, id) : listTip_;
    if (tip.empty())
        list_->GetMainWindow()->UnsetToolTip();
    else
        list_->GetMainWindow()->SetToolTip(tip);
}

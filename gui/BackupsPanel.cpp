#include "gui/BackupsPanel.h"

#include "core/platform/FileOps.h"
#include "core/platform/Paths.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SafetyBackup.h"
#include "core/saves/SaveDetails.h"
#include "core/saves/SaveSlots.h"
#include "gui/Accessibility.h"
#include "gui/ListEvents.h"
#include "gui/Reasons.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace {

// Names compared as a player reads them: letters of either case alike.
int CompareNames(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A pushpin drawn for the list's mark column: a round red head, a grey needle slanting down
// to the left, edges smoothed by how much of each pixel the shape covers.
wxBitmap PinBitmap(const wxSize& size) {
    const int width = std::max(8, size.GetWidth());
    const int height = std::max(8, size.GetHeight());
    wxImage image(width, height);
    image.InitAlpha();
    const double s = std::min(width, height);
    const double headX = 0.62 * s, headY = 0.36 * s, headRadius = 0.26 * s;
    const double fromX = 0.50 * s, fromY = 0.50 * s, toX = 0.10 * s, toY = 0.90 * s;
    const double halfNeedle = std::max(0.8, 0.06 * s);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double head =
                std::clamp(headRadius - std::hypot(px - headX, py - headY) + 0.5, 0.0, 1.0);
            // The distance to the needle's segment.
            const double dx = toX - fromX, dy = toY - fromY;
            const double t =
                std::clamp(((px - fromX) * dx + (py - fromY) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            const double needle = std::clamp(
                halfNeedle - std::hypot(px - (fromX + t * dx), py - (fromY + t * dy)) + 0.5, 0.0,
                1.0);
            if (head > 0) {
                image.SetRGB(x, y, 204, 36, 36);
                image.SetAlpha(x, y, static_cast<unsigned char>(255 * head));
            } else {
                image.SetRGB(x, y, 90, 90, 90);
                image.SetAlpha(x, y, static_cast<unsigned char>(255 * needle));
            }
        }
    }
    return wxBitmap(image);
}

// What the player is told of where deleted backups go.
wxString ToTheTrash(size_t count) {
#ifdef __WINDOWS__
    return wxPLURAL("It goes to the Recycle Bin, from where it can be put back.",
                    "They go to the Recycle Bin, from where they can be put back.", count);
#else
    return wxPLURAL("It goes to the trash, from where it can be put back.",
                    "They go to the trash, from where they can be put back.", count);
#endif
}

// What the player is asked of backups whose disk has no trash.
wxString ForGoodQuestion(size_t count) {
#ifdef __WINDOWS__
    return wxPLURAL("%zu backup (%s) cannot be moved to the Recycle Bin: its drive has none. "
                    "Delete it for good?",
                    "%zu backups (%s) cannot be moved to the Recycle Bin: their drive has none. "
                    "Delete them for good?",
                    count);
#else
    return wxPLURAL("%zu backup (%s) cannot be moved to the trash: its disk has none. Delete it "
                    "for good?",
                    "%zu backups (%s) cannot be moved to the trash: their disk has none. Delete "
                    "them for good?",
                    count);
#endif
}

// "slot 3", "slots 1, 2 and 4".
wxString SlotsText(const std::vector<int>& slots) {
    wxString list;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i > 0)
            list += i + 1 == slots.size() ? wxString(_(" and ")) : wxString(", ");
        list += wxString::Format("%d", slots[i]);
    }
    return wxString::Format(wxPLURAL("slot %s", "slots %s", slots.size()), list);
}

wxString SizeText(long long bytes) {
    return wxFileName::GetHumanReadableSize(wxULongLong(static_cast<unsigned long long>(bytes)));
}

} // namespace

// The rows as the list shows them: an order of the catalogue's backups. The list asks only for
// the cells it draws, so no row's texts are made before they are shown, and a change is one row
// inserted, removed or drawn again.
class BackupsListModel : public wxDataViewVirtualListModel {
public:
    BackupsListModel(const saves::BackupCatalogue& backups, wxBitmap mark, wxBitmap pin)
        : backups_(backups), mark_(std::move(mark)), pin_(std::move(pin)) {}

    void SetOrder(const BackupsOrder& order) { order_ = order; }

    // Every backup of the catalogue, in the order.
    void Rebuild() {
        rows_.clear();
        rows_.reserve(backups_.Count());
        backups_.ForEach([this](saves::BackupId id, const saves::Backup&) { rows_.push_back(id); });
        std::sort(rows_.begin(), rows_.end(),
                  [this](saves::BackupId a, saves::BackupId b) { return Before(a, b); });
        Reset(static_cast<unsigned>(rows_.size()));
    }

    void Add(saves::BackupId id) {
        const auto at =
            std::lower_bound(rows_.begin(), rows_.end(), id,
                             [this](saves::BackupId a, saves::BackupId b) { return Before(a, b); });
        const auto row = static_cast<unsigned>(at - rows_.begin());
        rows_.insert(at, id);
        RowInserted(row);
    }

    void Remove(saves::BackupId id) {
        const int row = RowOf(id);
        if (row < 0)
            return;
        rows_.erase(rows_.begin() + row);
        RowDeleted(static_cast<unsigned>(row));
    }

    // What is known of `id` changed: its row is drawn again, or, where its name or slot moved it
    // in the order, it takes its new place.
    void Change(saves::BackupId id) {
        const int row = RowOf(id);
        if (row < 0)
            return;
        const auto at = static_cast<size_t>(row);
        const bool inPlace = (at == 0 || Before(rows_[at - 1], id)) &&
                             (at + 1 == rows_.size() || Before(id, rows_[at + 1]));
        if (inPlace) {
            RowChanged(static_cast<unsigned>(row));
            return;
        }
        rows_.erase(rows_.begin() + row);
        RowDeleted(static_cast<unsigned>(row));
        Add(id);
    }

    // The row of `id`, or -1. Found by its place in the order; should what the order reads of it
    // have changed before the row was moved, by a look at every row.
    int RowOf(saves::BackupId id) const {
        const auto at =
            std::lower_bound(rows_.begin(), rows_.end(), id,
                             [this](saves::BackupId a, saves::BackupId b) { return Before(a, b); });
        if (at != rows_.end() && *at == id)
            return static_cast<int>(at - rows_.begin());
        const auto found = std::find(rows_.begin(), rows_.end(), id);
        return found != rows_.end() ? static_cast<int>(found - rows_.begin()) : -1;
    }

    saves::BackupId IdAt(unsigned row) const {
        return row < rows_.size() ? rows_[row] : saves::NoBackup;
    }
    size_t Count() const { return rows_.size(); }

    unsigned GetColumnCount() const override { return 4; }
    wxString GetColumnType(unsigned column) const override {
        return column == BackupsPanel::MarkColumn ? "wxBitmap" : "string";
    }

    void GetValueByRow(wxVariant& value, unsigned row, unsigned column) const override {
        if (row >= rows_.size()) {
            value = column == BackupsPanel::MarkColumn ? wxVariant(wxBitmap()) : wxVariant("");
            return;
        }
        const saves::Backup& backup = backups_.Get(rows_[row]);
        switch (column) {
        case BackupsPanel::SlotColumn:
            // A row without a slot shows its number there, as a grid's row label would.
            value =
                backup.slot == 0 ? wxString::Format("%u", row + 1) : saves::SlotText(backup.slot);
            break;
        case BackupsPanel::NameColumn:
            value = wxString::FromUTF8(backup.name.data(), backup.name.size());
            break;
        case BackupsPanel::StampColumn:
            value = wxString::FromUTF8(backup.stamp.data(), backup.stamp.size());
            break;
        default: {
            // A pinned backup shows its pin; a slot's copy that is no whole save of the game
            // (caught half-written, or another kind of file) is marked. (A pinned one that is
            // no whole save says so in its tooltip.)
            const saves::BackupMark* marks = backups_.MarkOf(rows_[row]);
            if (marks && marks->pinned)
                value = wxVariant(pin_);
            else
                value = wxVariant(backup.slot != 0 && backup.whole == saves::Wholeness::NotWhole
                                      ? mark_
                                      : wxBitmap());
            break;
        }
        }
    }

    bool SetValueByRow(const wxVariant&, unsigned, unsigned) override { return false; }

private:
    // The order of the rows: by the chosen column, then the time, then the name of the folder;
    // the ids last, so that no two rows are ever alike and a row is found by a binary search.
    bool Before(saves::BackupId a, saves::BackupId b) const {
        const saves::Backup& x = backups_.Get(a);
        const saves::Backup& y = backups_.Get(b);
        int order = 0;
        switch (order_.by) {
        case BackupsOrder::By::Name:
            order = CompareNames(x.name, y.name);
            break;
        case BackupsOrder::By::Slot:
            order = x.slot == y.slot ? 0 : (x.slot < y.slot ? -1 : 1);
            break;
        case BackupsOrder::By::Time:
            break;
        }
        if (order == 0)
            order = x.time == y.time ? 0 : (x.time < y.time ? -1 : 1);
        if (order == 0)
            order = x.stamp.compare(y.stamp);
        if (order == 0)
            order = x.folder == y.folder ? 0 : (x.folder < y.folder ? -1 : 1);
        if (order == 0)
            order = a == b ? 0 : (a < b ? -1 : 1);
        return order_.ascending ? order < 0 : order > 0;
    }

    const saves::BackupCatalogue& backups_;
    wxBitmap mark_;
    wxBitmap pin_;
    BackupsOrder order_;
    std::vector<saves::BackupId> rows_;
};

BackupsPanel::BackupsPanel(wxDataViewCtrl* list, wxButton* reloadButton, wxButton* restoreButton,
                           wxButton* deleteButton, wxButton* deleteAllButton, wxWindow* progress,
                           wxStaticText* progressText, saves::BackupCatalogue& backups,
                           BackupsPanelLinks links)
    : list_(list), reloadButton_(reloadButton), restoreButton_(restoreButton),
      deleteButton_(deleteButton), deleteAllButton_(deleteAllButton), progress_(progress),
      progressText_(progressText), backups_(backups),
      model_(new BackupsListModel(
          backups,
          wxArtProvider::GetBitmap(wxART_WARNING, wxART_LIST, list->FromDIP(wxSize(16, 16))),
          PinBitmap(list->FromDIP(wxSize(16, 16))))),
      links_(std::move(links)), lookTimer_(list) {
    list_->AssociateModel(model_);
    model_->DecRef(); // the list holds it from here on
    model_->SetOrder(order_);
    ShowOrder();
    progress_->Hide();
    backups_.SetListener(this);
    reloadButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnReload, this);
    restoreButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnRestore, this);
    deleteButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnDelete, this);
    deleteAllButton->Bind(wxEVT_BUTTON, &BackupsPanel::OnDeleteAll, this);
    list_->Bind(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, &BackupsPanel::OnSorted, this);
    list_->Bind(wxEVT_TIMER, &BackupsPanel::OnLookTimer, this, lookTimer_.GetId());
    // A row's menu: a right-click, or the menu key (Shift+F10) on the chosen row.
    list_->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &BackupsPanel::OnItemMenu, this);
    listevents::OnMenuKey(list_, [this] { ShowMenu(true); });
    list_->Bind(wxEVT_MENU, &BackupsPanel::OnMenu, this, MenuRestore, MenuKeepNewest);
    // A row's tooltip tells what is known of its backup.
    list_->GetMainWindow()->Bind(wxEVT_MOTION, &BackupsPanel::OnMotion, this);
    list_->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent& event) {
        DescribeChosen();
        event.Skip();
    });
    listDescription_ = accessibility::DescriptionOf(list_);
    if (const wxString problem = backups_.TakeMarksProblem(); !problem.empty())
        wxLogError("%s", problem);
}

BackupsPanel::~BackupsPanel() {
    *alive_ = false;
    lookTimer_.Stop();
    backups_.SetListener(nullptr);
}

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

bool BackupsPanel::IsWorking() const {
    return backups_.IsBusy() || backups_.Work().kind != saves::CatalogueWork::Kind::None;
}

void BackupsPanel::OnLookTimer(wxTimerEvent&) {
    backups_.LookForOutsideChanges();
}

void BackupsPanel::SetOrder(BackupsOrder order) {
    const saves::BackupId chosen = ChosenBackup();
    order_ = order;
    model_->SetOrder(order_);
    model_->Rebuild();
    ShowOrder();
    if (chosen != saves::NoBackup)
        Choose(chosen);
}

void BackupsPanel::ShowOrder() {
    const unsigned shown = order_.by == BackupsOrder::By::Name   ? NameColumn
                           : order_.by == BackupsOrder::By::Slot ? SlotColumn
                                                                 : StampColumn;
    for (unsigned i = 0; i < list_->GetColumnCount(); ++i) {
        wxDataViewColumn* column = list_->GetColumn(i);
        if (column->GetModelColumn() == shown)
            column->SetSortOrder(order_.ascending);
        else if (column->IsSortKey())
            column->UnsetAsSortKey();
    }
}

void BackupsPanel::OnSorted(wxDataViewEvent& event) {
    const wxDataViewColumn* column = event.GetDataViewColumn();
    if (!column)
        return;
    BackupsOrder order;
    switch (column->GetModelColumn()) {
    case SlotColumn:
        order.by = BackupsOrder::By::Slot;
        break;
    case NameColumn:
        order.by = BackupsOrder::By::Name;
        break;
    case StampColumn:
        order.by = BackupsOrder::By::Time;
        break;
    default:
        return; // the mark is no order
    }
    // The same column again reverses; another one begins with the newest backups first, or
    // with names and slots from the start of the alphabet.
    order.ascending =
        order.by == order_.by ? !order_.ascending : order.by != BackupsOrder::By::Time;
    SetOrder(order);
}

void BackupsPanel::Resetting() {
    const saves::BackupId chosen = ChosenBackup();
    hadChosen_ = chosen != saves::NoBackup && backups_.Has(chosen);
    if (hadChosen_)
        chosenBefore_ = {backups_.Get(chosen).folder, backups_.Get(chosen).stamp};
}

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
    if (model_->Count() > 0)
        chooseFirst_ = false;
    EnableButtons();
    DescribeChosen();
}

void BackupsPanel::Added(saves::BackupId id) {
    const saves::BackupId chosen = ChosenBackup();
    model_->Add(id);
    if (chosen != saves::NoBackup)
        Choose(chosen);
    else if (chooseFirst_ && model_->Count() == 1)
        Choose(id);
    chooseFirst_ = false;
    OfferKeepNewestIfDue();
}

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
    // Reading the list or deleting every backup clashes with anything else done to them.
    const bool free = !backups_.IsBusy();
    reloadButton_->Enable(free);
    restoreButton_->Enable(free);
    deleteButton_->Enable(free);
    deleteAllButton_->Enable(free);
}

void BackupsPanel::ShowWhereBackupsAre(const wxString& userFolder) {
    // Backups kept away from the user-files folder (out of reach of Steam, which deletes a
    // game's prefix with the game): the list says where.
    listTip_ =
        saves::EarlierBackupsFolderPath(userFolder).empty()
            ? wxString()
            : wxString::Format(_("Backups are kept in %s"), saves::BackupsFolderPath(userFolder));
    tipFor_ = saves::NoBackup;
    if (!listTip_.empty())
        list_->GetMainWindow()->SetToolTip(listTip_);
    else
        list_->GetMainWindow()->UnsetToolTip();
}

saves::BackupId BackupsPanel::ChosenBackup() const {
    const wxDataViewItem item = list_->GetSelection();
    if (!item.IsOk())
        return saves::NoBackup;
    return model_->IdAt(model_->GetRow(item));
}

void BackupsPanel::Choose(saves::BackupId id) {
    const int row = model_->RowOf(id);
    list_->UnselectAll();
    if (row < 0)
        return;
    const wxDataViewItem item = model_->GetItem(static_cast<unsigned>(row));
    list_->Select(item);
    list_->EnsureVisible(item);
}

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

void BackupsPanel::OnReload(wxCommandEvent&) {
    Reload();
}

// The backup Restore and Delete act on, or NoBackup after telling the player why there is none.
saves::BackupId BackupsPanel::BackupToActOn() {
    if (model_->Count() == 0 || backups_.IsBusy())
        return saves::NoBackup;
    const saves::BackupId id = ChosenBackup();
    if (id == saves::NoBackup) {
        wxLogError(_("Select a backup first."));
        return saves::NoBackup;
    }
    return IsGone(id) ? saves::NoBackup : id;
}

void BackupsPanel::OnRestore(wxCommandEvent&) {
    const saves::BackupId id = BackupToActOn();
    if (id != saves::NoBackup)
        Restore(id);
}

void BackupsPanel::Restore(saves::BackupId id) {
    const wxString userFolder = links_.userFolder();
    // A backup that is no whole save of the game replaces a whole save only with the player's
    // word.
    if (saves::RestoreWantsAWord(backups_, userFolder, id) &&
        wxMessageBox(_("This backup is not a whole save of the game: restore it anyway?"),
                     _("Restore backup"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                     wxGetTopLevelParent(list_)) != wxYES)
        return;
    const wxString slot = backups_.Row(id).slot;
    const saves::RestoreOutcome restored = saves::RestoreKeepingTheSave(
        backups_, userFolder, id, links_.clock ? links_.clock->Now() : wxDateTime::Now());
    using Step = saves::RestoreOutcome::Step;
    switch (restored.step) {
    case Step::Restored:
        if (!restored.kept)
            wxLogWarning("%s", WithReason(_("The save was restored, but not with the backup's "
                                            "file time or permissions."),
                                          restored.kept.Words()));
        break;
    case Step::SaveNotKept:
        wxLogError("%s", WithReason(wxString::Format(_("The save in slot %s could not be backed "
                                                       "up first, so it was not replaced."),
                                                     slot),
                                    restored.result.Words()));
        break;
    case Step::CopyGone:
    case Step::NotRestored:
        wxLogError("%s",
                   WithReason(_("Error restoring this save backup!"), restored.result.Words()));
        break;
    }
}

void BackupsPanel::OnDelete(wxCommandEvent&) {
    const saves::BackupId id = BackupToActOn();
    if (id != saves::NoBackup)
        Delete(id);
}

void BackupsPanel::Delete(saves::BackupId id) {
    const saves::BackupMark* mark = backups_.MarkOf(id);
    if (mark && mark->pinned &&
        wxMessageBox(_("This backup is pinned. Delete it all the same?"), _("Delete backup"),
                     wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxGetTopLevelParent(list_)) != wxYES)
        return;
    const saves::BackupRow backup = backups_.Row(id);
    wxVariant slot;
    model_->GetValueByRow(slot, static_cast<unsigned>(model_->RowOf(id)), SlotColumn);
    const wxString failure =
        wxString::Format(_("Can't delete this save!\nName: %s\nSlot: %s\nDate: %s"), backup.name,
                         slot.GetString(), backup.stamp);
    deleting_ = id;
    std::weak_ptr<bool> alive = alive_;
    backups_.Delete({id}, [this, alive, failure](const saves::BackupCatalogue::Removal& removal) {
        if (const auto still = alive.lock(); still && *still) {
            deleting_ = saves::NoBackup;
            Removed(removal, failure);
        }
    });
    EnableButtons();
}

void BackupsPanel::OnDeleteAll(wxCommandEvent&) {
    if (backups_.IsBusy() || !wxDirExists(links_.userFolder()))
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
    wxString question = wxString::Format(wxPLURAL("Delete the %zu backup (%s)?",
                                                  "Delete all %zu backups (%s)?", all.count),
                                         all.count, SizeText(all.bytes)) +
                        "\n" + ToTheTrash(all.count);
    if (pinned > 0)
        question += "\n" + wxString::Format(wxPLURAL("%zu of them is pinned.",
                                                     "%zu of them are pinned.", pinned),
                                            pinned);
    wxMessageDialog ask(wxGetTopLevelParent(list_), question, _("Delete All"),
                        (pinned > 0 ? wxYES_NO | wxCANCEL : wxOK | wxCANCEL) | wxCANCEL_DEFAULT |
                            wxICON_WARNING);
    if (pinned > 0)
        ask.SetYesNoCancelLabels(_("Delete All"), _("Keep Pinned"), _("Cancel"));
    else
        ask.SetOKCancelLabels(_("Delete All"), _("Cancel"));
    const int answer = ask.ShowModal();
    const bool keepPinned = answer == wxID_NO;
    if (answer != wxID_OK && answer != wxID_YES && !keepPinned)
        return;
    std::weak_ptr<bool> alive = alive_;
    backups_.Delete(backups_.Everything(keepPinned),
                    [this, alive](const saves::BackupCatalogue::Removal& removal) {
                        if (const auto still = alive.lock(); still && *still)
                            Removed(removal, _("Some backups could not be deleted!"));
                    });
    EnableButtons();
}

void BackupsPanel::Removed(const saves::BackupCatalogue::Removal& removal,
                           const wxString& failure) {
    if (removal.failed > 0)
        wxLogError("%s", WithReason(failure, removal.why));
    if (removal.noTrash.empty())
        return;
    // A disk without a trash (a stick, a share): they stay until the player says they go for
    // good. Asked from the event loop, not from inside the catalogue's step.
    std::vector<saves::BackupId> ids = removal.noTrash;
    std::weak_ptr<bool> alive = alive_;
    list_->CallAfter([this, alive, ids, failure] {
        const auto still = alive.lock();
        if (!still || !*still)
            return;
        const saves::BackupCatalogue::Amount amount = backups_.AmountOf(ids);
        if (amount.count == 0)
            return;
        const wxString question =
            wxString::Format(ForGoodQuestion(amount.count), amount.count, SizeText(amount.bytes));
        if (wxMessageBox(question, _("Delete for good"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                         wxGetTopLevelParent(list_)) != wxYES)
            return;
        backups_.DeleteForGood(ids,
                               [alive, failure](const saves::BackupCatalogue::Removal& removal) {
                                   const auto still = alive.lock();
                                   if (still && *still && removal.failed > 0)
                                       wxLogError("%s", WithReason(failure, removal.why));
                               });
        EnableButtons();
    });
}

void BackupsPanel::Failed(const wxString& message) {
    wxLogError("%s", message);
}

void BackupsPanel::OnItemMenu(wxDataViewEvent& event) {
    // The row clicked is the one the menu acts on.
    if (event.GetItem().IsOk()) {
        const saves::BackupId id = model_->IdAt(model_->GetRow(event.GetItem()));
        if (id != saves::NoBackup && id != ChosenBackup())
            Choose(id);
    }
    ShowMenu();
}

void BackupsPanel::ShowMenu(bool atChosenRow) {
    const saves::BackupId id = ChosenBackup();
    const bool free = !backups_.IsBusy();
    const bool row = id != saves::NoBackup;
    const saves::BackupMark* mark = row ? backups_.MarkOf(id) : nullptr;
    wxMenu menu;
    menu.Append(MenuRestore, _("Restore"))->Enable(row && free);
    menu.Append(MenuDelete, _("Delete"))->Enable(row && free);
    menu.Append(MenuPin, mark && mark->pinned ? _("Unpin") : _("Pin"))->Enable(row);
    menu.Append(MenuNote, wxString(_("Note")) + wxUniChar(0x2026))->Enable(row);
    menu.Append(MenuOpenFolder, _("Open folder"))->Enable(row);
    menu.AppendSeparator();
    // The cap in force is told in its item.
    const int cap = backups_.KeepNewest();
    menu.Append(
        MenuKeepNewest,
        (cap > 0 ? wxString::Format(wxPLURAL("Keep Only the Newest Backup of Each Slot",
                                             "Keep Only the Newest %d Backups of Each Slot", cap),
                                    cap)
                 : wxString(_("Keep Only the Newest Backups"))) +
            wxUniChar(0x2026));
    // Asked for from the keyboard, the menu opens under the chosen row, not at the pointer.
    wxPoint at = wxDefaultPosition;
    if (atChosenRow && row) {
        const wxRect place =
            list_->GetItemRect(model_->GetItem(static_cast<unsigned>(model_->RowOf(id))),
                               list_->GetColumn(2)); // the name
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
    if (event.GetId() == MenuKeepNewest) {
        AskKeepNewest();
        return;
    }
    const bool acts = event.GetId() == MenuRestore || event.GetId() == MenuDelete;
    const saves::BackupId id = acts ? BackupToActOn() : ChosenBackup();
    if (id == saves::NoBackup || (!acts && IsGone(id)))
        return;
    switch (event.GetId()) {
    case MenuRestore:
        Restore(id);
        break;
    case MenuDelete:
        Delete(id);
        break;
    case MenuPin:
        TogglePin(id);
        break;
    case MenuNote:
        WriteNote(id);
        break;
    case MenuOpenFolder:
        OpenFolder(id);
        break;
    default:
        break;
    }
}

void BackupsPanel::TogglePin(saves::BackupId id) {
    if (const platform::Result kept = backups_.SetPinned(id, !backups_.IsPinned(id)); !kept)
        wxLogError("%s", WithReason(_("The pin could not be kept!"), kept.Words()));
}

void BackupsPanel::WriteNote(saves::BackupId id) {
    const saves::BackupMark* mark = backups_.MarkOf(id);
    const wxString before =
        mark ? wxString::FromUTF8(mark->note.data(), mark->note.size()) : wxString();
    wxTextEntryDialog ask(wxGetTopLevelParent(list_),
                          _("A note on this backup (leave it empty for none):"), _("Note"), before);
    if (ask.ShowModal() != wxID_OK)
        return;
    if (const platform::Result kept = backups_.SetNote(id, ask.GetValue()); !kept)
        wxLogError("%s", WithReason(_("The note could not be kept!"), kept.Words()));
}

void BackupsPanel::OpenFolder(saves::BackupId id) {
    const saves::BackupRow backup = backups_.Row(id);
    const wxString folder = platform::JoinPath(backup.backups, backup.stamp);
    if (!links_.openFolder || !links_.openFolder(folder))
        wxLogError(_("The folder %s could not be opened."), folder);
}

void BackupsPanel::SetKeepNewest(int perSlot) {
    backups_.SetKeepNewest(std::clamp(perSlot, 0, MostKeepNewest));
    EnableButtons();
}

void BackupsPanel::KeepNewestChosen(int perSlot) {
    SetKeepNewest(perSlot);
    if (links_.remember)
        links_.remember();
}

bool BackupsPanel::AgreeToKeepNewest(int perSlot, bool offer) {
    const saves::BackupCatalogue::Amount beyond =
        backups_.AmountOf(backups_.BeyondKeepNewest(perSlot));
    if (!offer && beyond.count == 0)
        return true; // nothing goes now: nothing to ask
    const wxString removes =
        beyond.count == 0
            ? wxString(_("Nothing would be removed now."))
            : wxString::Format(wxPLURAL("This removes %zu backup (%s) of %s now, for good.",
                                        "This removes %zu backups (%s) of %s now, for good.",
                                        beyond.count),
                               beyond.count, SizeText(beyond.bytes), SlotsText(beyond.slots));
    wxString question;
    if (offer) {
        question = wxString::Format(_("There are %zu backups (%s). Keep only the newest %d backups "
                                      "of each slot, and remove the older ones, now and after "
                                      "every new backup?"),
                                    backups_.Count(), SizeText(backups_.TotalBytes()), perSlot);
    } else {
        question =
            wxString::Format(wxPLURAL("Keep only the newest backup of each slot?",
                                      "Keep only the newest %d backups of each slot?", perSlot),
                             perSlot);
    }
    question += "\n" + removes + "\n" +
                _("Pinned backups and the newest whole backup of each slot are always kept.");
    if (offer)
        question += " " + wxString(_("(The menu of a backup can change this later.)"));
    return wxMessageBox(question, _("Keep Only the Newest Backups"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                        wxGetTopLevelParent(list_)) == wxYES;
}

void BackupsPanel::AskKeepNewest() {
    const int now = backups_.KeepNewest();
    wxTextEntryDialog ask(
        wxGetTopLevelParent(list_),
        wxString::Format(_("Keep only the newest backups of each slot: how many (1 to %d)? "
                           "Leave it empty to keep every backup. Pinned backups and the newest "
                           "backup of each slot are always kept."),
                         MostKeepNewest),
        _("Keep Only the Newest Backups"), now > 0 ? wxString::Format("%d", now) : wxString());
    for (;;) {
        if (ask.ShowModal() != wxID_OK)
            return;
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
    if (!offerWaits_ || keepNewestOffered_ || backups_.KeepNewest() > 0 || IsWorking())
        return;
    if (links_.mayAsk && !links_.mayAsk())
        return; // asked when the game has ended
    offerWaits_ = false;
    keepNewestOffered_ = true;
    // Offered once, whatever the answer: kept at once, so that a No lasts.
    if (links_.remember)
        links_.remember();
    if (AgreeToKeepNewest(OfferedKeepNewest, true))
        KeepNewestChosen(OfferedKeepNewest);
}

wxString BackupsPanel::DescriptionOf(saves::BackupId id) const {
    if (!backups_.Has(id))
        return wxString();
    const saves::Backup& backup = backups_.Get(id);
    wxArrayString lines;
    if (!backup.name.empty())
        lines.push_back(wxString::FromUTF8(backup.name.data(), backup.name.size()));
    if (const wxString details = saves::SaveFactsText(backup.facts); !details.empty())
        lines.push_back(details);
    const saves::BackupMark* mark = backups_.MarkOf(id);
    if (mark && mark->pinned)
        lines.push_back(_("Pinned"));
    if (mark && !mark->note.empty())
        lines.push_back(wxString::Format(_("Note: %s"),
                                         wxString::FromUTF8(mark->note.data(), mark->note.size())));
    if (backup.slot != 0 && backup.whole == saves::Wholeness::NotWhole)
        lines.push_back(_("Not a whole save of the game"));
    return wxJoin(lines, '\n', '\0');
}

void BackupsPanel::DescribeChosen() {
    // What the list itself is, as the window described it, then the chosen backup.
    wxString description = listDescription_;
    const saves::BackupId chosen = ChosenBackup();
    if (chosen != saves::NoBackup) {
        wxString about = DescriptionOf(chosen);
        about.Replace("\n", ". ");
        if (!about.empty())
            description += (description.empty() ? "" : ". ") + wxString(_("Chosen: ")) + about;
    }
    accessibility::Describe(list_, _("Backups"), description);
}

void BackupsPanel::OnMotion(wxMouseEvent& event) {
    event.Skip();
    const int row = listevents::RowAt(list_, event.GetPosition());
    const saves::BackupId id =
        row >= 0 ? model_->IdAt(static_cast<unsigned>(row)) : saves::NoBackup;
    if (id == tipFor_)
        return;
    tipFor_ = id;
    const wxString tip = id != saves::NoBackup ? DescriptionOf(id) : listTip_;
    if (tip.empty())
        list_->GetMainWindow()->UnsetToolTip();
    else
        list_->GetMainWindow()->SetToolTip(tip);
}

/*
 * Shows the catalogue's backups as rows of a list, keeping only their ids, sorted by the order in
 * force; the cells are read from the catalogue when the view asks. Before defines the order, and
 * adding, finding and moving a row all search by it, so rows_ has to stay sorted by the present
 * order_. Each change is made to rows_ first and then told to the view, which may ask for values
 * at once.
 */
#include "gui/BackupsListModel.h"

#include "core/saves/SaveSlots.h"

#include <algorithm>
#include <cctype>

namespace {

// Names compared as a player reads them: letters of either case alike.
int CompareNames(const std::string& a, const std::string& b) {
    // Compared byte by byte, so a UTF-8 letter of several bytes is not folded as one letter. If
    // one name begins the other, the shorter comes first: "ryder" goes before "Ryder2".
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // The cast matters: std::tolower is undefined for the negative values a plain char can
        // hold for bytes above 127.
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

BackupsListModel::BackupsListModel(const saves::BackupCatalogue& backups, wxBitmap mark,
                                   wxBitmap pin)
    : backups_(backups), mark_(std::move(mark)), pin_(std::move(pin)) {}

// Sorts everything afresh, which a change of order_ needs too: the searches in Add and RowOf rely
// on rows_ being sorted by it.
void BackupsListModel::Rebuild() {
    rows_.clear();
    rows_.reserve(backups_.Count());
    backups_.ForEach([this](saves::BackupId id, const saves::Backup&) { rows_.push_back(id); });
    std::sort(rows_.begin(), rows_.end(),
              [this](saves::BackupId a, saves::BackupId b) { return Before(a, b); });
    Reset(static_cast<unsigned>(rows_.size()));
}

// The backup has to be in the catalogue already, as Before reads it there, and must not have a row
// yet: a second one would be added without a check.
void BackupsListModel::Add(saves::BackupId id) {
    const auto at =
        std::lower_bound(rows_.begin(), rows_.end(), id,
                         [this](saves::BackupId a, saves::BackupId b) { return Before(a, b); });
    // Worked out before the insert, which makes the iterator invalid.
    const auto row = static_cast<unsigned>(at - rows_.begin());
    rows_.insert(at, id);
    RowInserted(row);
}

void BackupsListModel::Remove(saves::BackupId id) {
    const int row = RowOf(id);
    if (row < 0)
        return;
    rows_.erase(rows_.begin() + row);
    RowDeleted(static_cast<unsigned>(row));
}

void BackupsListModel::Change(saves::BackupId id) {
    const int row = RowOf(id);
    if (row < 0)
        return;
    const auto at = static_cast<size_t>(row);
    // The row may stay if it still sorts between its neighbours; a missing neighbour at either end
    // counts as fitting. With Adam, Ben and Carl by name ascending, renaming Adam to Dave fails
    // against Ben, so row 0 is deleted and Add inserts it at row 2.
    const bool inPlace = (at == 0 || Before(rows_[at - 1], id)) &&
                         (at + 1 == rows_.size() || Before(id, rows_[at + 1]));
    if (inPlace) {
        RowChanged(static_cast<unsigned>(row));
        return;
    }
    // Taken out before Add searches, so that the search runs over rows that are in order.
    rows_.erase(rows_.begin() + row);
    RowDeleted(static_cast<unsigned>(row));
    Add(id);
}

int BackupsListModel::RowOf(saves::BackupId id) const {
    // Found by its place in the order; should what the order reads of it have changed before
    // the row was moved, by a look at every row.
    const auto at =
        std::lower_bound(rows_.begin(), rows_.end(), id,
                         [this](saves::BackupId a, saves::BackupId b) { return Before(a, b); });
    if (at != rows_.end() && *at == id)
        return static_cast<int>(at - rows_.begin());
    const auto found = std::find(rows_.begin(), rows_.end(), id);
    return found != rows_.end() ? static_cast<int>(found - rows_.begin()) : -1;
}

saves::BackupId BackupsListModel::IdAt(unsigned row) const {
    return row < rows_.size() ? rows_[row] : saves::NoBackup;
}

unsigned BackupsListModel::GetColumnCount() const {
    return static_cast<unsigned>(BackupColumns().size());
}

// Has to agree with what GetValueByRow puts in the variant: a bitmap for a picture column, text
// for the others.
wxString BackupsListModel::GetColumnType(unsigned column) const {
    return column < BackupColumns().size() &&
                   BackupColumns()[column].shows == BackupColumnRow::Shows::Picture
               ? "wxBitmap"
               : "string";
}

void BackupsListModel::GetValueByRow(wxVariant& value, unsigned row, unsigned column) const {
    if (column >= BackupColumns().size())
        return;
    const BackupColumnRow& shown = BackupColumns()[column];
    // A row past the end gets an empty value of the column's own type, so the view still receives
    // the kind it expects.
    if (row >= rows_.size()) {
        value =
            shown.shows == BackupColumnRow::Shows::Picture ? wxVariant(wxBitmap()) : wxVariant("");
        return;
    }
    const saves::Backup& backup = backups_.Get(rows_[row]);
    switch (shown.column) {
    case BackupColumn::Slot:
        // A row without a slot shows its number there, as a grid's row label would.
        value = backup.slot == 0 ? wxString::Format("%u", row + 1) : saves::SlotText(backup.slot);
        break;
    case BackupColumn::Name:
        value = saves::FromUtf8(backup.name);
        break;
    case BackupColumn::Stamp:
        value = saves::FromUtf8(backup.stamp);
        break;
    case BackupColumn::Mark:
        // A pinned backup shows its pin; a slot's copy that is no whole save of the game (caught
        // half-written, or another kind of file) is marked. (A pinned one that is no whole save
        // says so in its tooltip.)
        if (backups_.IsPinned(rows_[row]))
            value = wxVariant(pin_);
        else
            value = wxVariant(backup.slot != 0 && backup.whole == saves::Wholeness::NotWhole
                                  ? mark_
                                  : wxBitmap());
        break;
    }
}

// A strict order, as std::sort needs: ties go on to time, stamp, folder and at last the id, so
// only a backup compared with itself is equal, and that gives false either way. This lets the
// binary searches land on one exact row.
bool BackupsListModel::Before(saves::BackupId a, saves::BackupId b) const {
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
    // Nothing to compare here: order stays 0 and the time comparison below decides.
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
    // The direction turns the tie-breaks around as well: by slot descending, two backups of slot 2
    // show the newer one first.
    return order_.ascending ? order < 0 : order > 0;
}

/*
 * Holds the catalogue's backups in memory and tells the listeners of each change. A BackupId is a
 * position in entries_; freed positions wait in free_ for reuse, while byKey_ lists the ids in
 * KeyLess order for binary search. Insert and Erase keep these and count_ in step without telling
 * anyone, and the methods around them do the telling: Removing before an entry goes, Added and
 * Changed once the new state is in place. Take merges a fresh reading from disk into what is
 * known, and falls back on ReplaceAll when changes are too many to tell singly.
 */
#include "core/saves/BackupStore.h"

#include <algorithm>
#include <numeric>

namespace saves {
namespace {

// Beyond this many changes the view is told once that anything may have changed.
constexpr size_t MostChangesOneByOne = 1000;

} // namespace

// Sorts the newest first. The stamp's time, the stamp's text and the folder only break ties, so
// two different backups never compare as equal and the order does not vary between runs.
bool MadeAfter(const Backup& a, const Backup& b) {
    if (a.made != b.made)
        return a.made > b.made;
    if (a.time != b.time)
        return a.time > b.time;
    if (a.stamp != b.stamp)
        return a.stamp > b.stamp;
    return a.folder < b.folder;
}

// Compares the file's facts, not which backup it belongs to, so callers pair the two by folder and
// stamp first.
bool SameCopy(const Backup& a, const Backup& b) {
    return a.size == b.size && a.modified == b.modified && a.changeKey == b.changeKey &&
           a.slot == b.slot;
}

// A null listener is ignored, and one added twice is still told once.
void CatalogueListeners::Add(CatalogueListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void CatalogueListeners::Remove(CatalogueListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// Each view in turn (a copy of the list: a view may leave while it is told).
void CatalogueListeners::Resetting() {
    // The round follows the copied list: a listener added meanwhile hears nothing until the next
    // call, and one removed meanwhile but not yet reached is still told, so it has to live until
    // the round ends.
    for (CatalogueListener* listener : std::vector<CatalogueListener*>(listeners_))
        listener->Resetting();
}
void CatalogueListeners::Reset() {
    for (CatalogueListener* listener : std::vector<CatalogueListener*>(listeners_))
        listener->Reset();
}
void CatalogueListeners::Added(BackupId id) {
    for (CatalogueListener* listener : std::vector<CatalogueListener*>(listeners_))
        listener->Added(id);
}
void CatalogueListeners::Removing(BackupId id) {
    for (CatalogueListener* listener : std::vector<CatalogueListener*>(listeners_))
        listener->Removing(id);
}
void CatalogueListeners::Changed(BackupId id) {
    for (CatalogueListener* listener : std::vector<CatalogueListener*>(listeners_))
        listener->Changed(id);
}
void CatalogueListeners::Working(const CatalogueWork& work) {
    for (CatalogueListener* listener : std::vector<CatalogueListener*>(listeners_))
        listener->Working(work);
}
void CatalogueListeners::Failed(const wxString& message) {
    for (CatalogueListener* listener : std::vector<CatalogueListener*>(listeners_))
        listener->Failed(message);
}

void CatalogueListeners::Trimmed(size_t removed) {
    for (CatalogueListener* listener : std::vector<CatalogueListener*>(listeners_))
        listener->Trimmed(removed);
}

// The search gives the first entry not before the key, which may be a different backup, so folder
// and stamp are compared once more before its id is returned.
BackupId BackupStore::Find(uint8_t folder, const std::string& stamp) const {
    Backup key;
    key.folder = folder;
    key.stamp = stamp;
    const auto at =
        std::lower_bound(byKey_.begin(), byKey_.end(), key,
                         [this](BackupId id, const Backup& k) { return KeyLess(entries_[id], k); });
    if (at == byKey_.end() || entries_[*at].folder != folder || entries_[*at].stamp != stamp)
        return NoBackup;
    return *at;
}

// Drops every earlier listener. With null the store is left without any.
void BackupStore::SetListener(CatalogueListener* listener) {
    listeners_ = CatalogueListeners();
    AddListener(listener);
}

void BackupStore::AddListener(CatalogueListener* listener) {
    listeners_.Add(listener);
    // Kept null while nobody listens, so the changing methods can test one pointer, and Take and
    // Drop can choose their bulk way.
    listener_ = listeners_.Empty() ? nullptr : &listeners_;
}

void BackupStore::RemoveListener(CatalogueListener* listener) {
    listeners_.Remove(listener);
    listener_ = listeners_.Empty() ? nullptr : &listeners_;
}

// Visits in key order. `visit` must not add or remove backups, as that would change byKey_ under
// the loop.
void BackupStore::ForEach(const std::function<void(BackupId, const Backup&)>& visit) const {
    for (const BackupId id : byKey_)
        visit(id, entries_[id]);
}

// A backup with the same folder and stamp is replaced: listeners hear Removing, then Added. Insert
// takes the id freed last, so the new backup gets the old one's id.
BackupId BackupStore::Add(Backup backup) {
    const BackupId known = Find(backup.folder, backup.stamp);
    if (known != NoBackup)
        Remove(known);
    const BackupId id = Insert(std::move(backup));
    if (listener_)
        listener_->Added(id);
    return id;
}

// The time may be pushed past the copy's own: with latestMade_ at 5000 and a copy dated 3000, the
// backup counts as made at 5001. `slot` indexes lastMade_ directly and must be within it.
BackupId BackupStore::AddMade(Backup backup, int slot) {
    // Made now, and never before a backup made earlier, whatever the clock says now: a clock set
    // back, or a copy of a later time, does not make the newest backup look old.
    backup.made = std::max(backup.made, latestMade_ + 1);
    const BackupId known = Find(backup.folder, backup.stamp);
    if (known != NoBackup)
        Remove(known);
    const BackupId id = Insert(std::move(backup));
    // Set after the removal above, which clears any mention of the old id, and before Added, so a
    // listener already finds the new id here.
    lastMade_[static_cast<size_t>(slot)] = id;
    if (listener_)
        listener_->Added(id);
    return id;
}

void BackupStore::Remove(BackupId id) {
    if (!Has(id))
        return;
    // Told while the entry is still complete, so a listener can look up what is about to go.
    if (listener_)
        listener_->Removing(id);
    Erase(id);
}

// The entry keeps its id and its place in byKey_, so `backup` must have the same folder and stamp
// as the one it replaces; otherwise the order that Find relies on breaks.
void BackupStore::Update(BackupId id, Backup backup) {
    if (!Has(id))
        return;
    // A fresh reading may know only the file's time. For an unchanged copy the time already known
    // wins, including one pushed forward by AddMade.
    if (SameCopy(entries_[id], backup) && entries_[id].made > 0)
        backup.made = entries_[id].made;
    backup.live = true;
    entries_[id] = std::move(backup);
    latestMade_ = std::max(latestMade_, entries_[id].made);
    if (listener_)
        listener_->Changed(id);
}

// Takes only wholeness and facts from `checked`; name and time made stay. True means that
// something changed and the listeners were told.
bool BackupStore::SetChecked(BackupId id, const Backup& checked) {
    if (!Has(id))
        return false;
    Backup& known = entries_[id];
    // The check may have been made on an earlier state of the copy. If size, time or change key
    // has moved on, the result says nothing about the present copy and is dropped.
    if (known.changeKey != checked.changeKey || known.modified != checked.modified ||
        known.size != checked.size ||
        (known.whole == checked.whole && known.facts == checked.facts))
        return false;
    known.whole = checked.whole;
    known.facts = checked.facts;
    if (listener_)
        listener_->Changed(id);
    return true;
}

// `sorted` must be in key order already. Every id given out before is void afterwards, which is
// why the listeners are told Resetting first and Reset last. latestMade_ is not lowered, so a
// later AddMade still comes after everything seen so far.
void BackupStore::ReplaceAll(std::vector<Backup> sorted) {
    if (listener_)
        listener_->Resetting();
    entries_ = std::move(sorted);
    byKey_.resize(entries_.size());
    // With the entries in key order, position and rank are the same, so 0, 1, 2 and so on is the
    // sorted index.
    std::iota(byKey_.begin(), byKey_.end(), 0);
    free_.clear();
    count_ = entries_.size();
    // These hold old ids, which now would point to other backups.
    std::fill(lastMade_.begin(), lastMade_.end(), NoBackup);
    for (Backup& backup : entries_) {
        backup.live = true;
        latestMade_ = std::max(latestMade_, backup.made);
    }
    if (listener_)
        listener_->Reset();
}

// Two walks side by side through the known and the fresh backups: the first carries over times,
// the second sorts differences into gone, changed and came. With A, C, D known and A, B, D read, B
// came, C is gone, and A and D are compared. Each walk is linear, so `sorted` must be in key
// order.
void BackupStore::Take(std::vector<Backup> sorted,
                       const std::function<bool(const Backup&)>& stillThere) {
    // What is known of when each unchanged copy was made stays known (a backup made here since
    // the index was written is in the catalogue alone). Both sides are in key order.
    for (size_t i = 0, k = 0; i < sorted.size() && k < byKey_.size();) {
        const Backup& known = entries_[byKey_[k]];
        if (KeyLess(known, sorted[i])) {
            ++k;
        } else if (KeyLess(sorted[i], known)) {
            ++i;
        } else {
            if (SameCopy(known, sorted[i]) && known.made > 0)
                sorted[i].made = known.made;
            ++i;
            ++k;
        }
    }
    std::vector<BackupId> gone;
    std::vector<std::pair<BackupId, Backup>> changed;
    std::vector<Backup> came;
    size_t at = 0;
    const bool fromNothing = count_ == 0;
    // First only compared: `sorted` stays whole for the case where it replaces everything.
    for (size_t i = 0; i < sorted.size() && !fromNothing; ++i) {
        Backup& fresh = sorted[i];
        while (at < byKey_.size() && KeyLess(entries_[byKey_[at]], fresh))
            gone.push_back(byKey_[at++]);
        // The loop above has passed all smaller keys, so if the fresh one is not smaller either,
        // both have the same key.
        if (at < byKey_.size() && !KeyLess(fresh, entries_[byKey_[at]])) {
            const Backup& known = entries_[byKey_[at]];
            const bool sameCopy = SameCopy(known, fresh);
            // What was learned of an unchanged copy (made here, or checked) stays known.
            if (sameCopy && fresh.whole == Wholeness::Unknown) {
                // Without this, each reading that finds the copy Unknown would undo a finished
                // check and report a change.
                fresh.whole = known.whole;
                fresh.facts = known.facts;
            }
            if (!sameCopy || known.name != fresh.name || known.whole != fresh.whole ||
                known.cleo != fresh.cleo)
                changed.emplace_back(byKey_[at], fresh);
            ++at;
        } else {
            came.push_back(fresh);
        }
        // Past the limit the lists are not used any more, only their total, so comparing further
        // is wasted.
        if (gone.size() + came.size() + changed.size() > MostChangesOneByOne)
            break;
    }
    // Known backups after the last fresh one have no partner and are gone too. After an early
    // break this only raises a total that is already over the limit.
    while (!fromNothing && at < byKey_.size())
        gone.push_back(byKey_[at++]);
    if (fromNothing || !listener_ ||
        gone.size() + came.size() + changed.size() > MostChangesOneByOne) {
        // Used too when the store was empty or nobody listens, since single changes would then be
        // of no use to anyone.
        ReplaceAll(std::move(sorted));
        return;
    }
    for (const BackupId id : gone) {
        // Being absent from the reading is not enough here: the caller is asked about each one,
        // and a backup it says is still there stays.
        if (!stillThere(entries_[id]))
            Remove(id);
    }
    // One at a time, each taking its place before the next changes, and before new ones are put
    // among them.
    for (auto& [id, fresh] : changed)
        Update(id, std::move(fresh));
    for (Backup& backup : came)
        listener_->Added(Insert(std::move(backup)));
}

// Keys not found are passed over. A key must not be given twice, since the bulk way frees every id
// collected and lowers count_ by their number. The returned ids are already free and may soon
// belong to other backups.
std::vector<BackupId> BackupStore::Drop(const std::vector<BackupKey>& keys) {
    std::vector<BackupId> ids;
    for (const BackupKey& key : keys) {
        const BackupId id = Find(key);
        if (id != NoBackup)
            ids.push_back(id);
    }
    // A few rows go one by one; a great many at once.
    if (ids.size() <= MostChangesOneByOne && listener_) {
        for (const BackupId id : ids)
            Remove(id);
        return ids;
    }
    if (listener_)
        listener_->Resetting();
    // The live flag serves as a mark, so a single pass over byKey_ takes out all of them instead
    // of a search and a shift for each.
    for (const BackupId id : ids)
        entries_[id].live = false;
    byKey_.erase(std::remove_if(byKey_.begin(), byKey_.end(),
                                [this](BackupId id) { return !entries_[id].live; }),
                 byKey_.end());
    for (const BackupId id : ids) {
        for (BackupId& made : lastMade_) {
            if (made == id)
                made = NoBackup;
        }
        entries_[id] = Backup();
        free_.push_back(id);
    }
    count_ -= ids.size();
    if (listener_)
        listener_->Reset();
    return ids;
}

// Expects that no entry has this key yet; Add and AddMade remove such a one first. The caller
// tells the listeners.
BackupId BackupStore::Insert(Backup backup) {
    backup.live = true;
    BackupId id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
        entries_[id] = std::move(backup);
    } else {
        id = static_cast<BackupId>(entries_.size());
        entries_.push_back(std::move(backup));
    }
    // The comparison looks keys up in entries_ by id, so the backup has to be stored there before
    // its place is searched.
    const auto at =
        std::lower_bound(byKey_.begin(), byKey_.end(), id, [this](BackupId a, BackupId b) {
            return KeyLess(entries_[a], entries_[b]);
        });
    byKey_.insert(at, id);
    ++count_;
    latestMade_ = std::max(latestMade_, entries_[id].made);
    return id;
}

// The search needs the entry's folder and stamp, so byKey_ is put right before the entry is
// emptied.
void BackupStore::Erase(BackupId id) {
    const auto at =
        std::lower_bound(byKey_.begin(), byKey_.end(), id, [this](BackupId a, BackupId b) {
            return KeyLess(entries_[a], entries_[b]);
        });
    if (at != byKey_.end() && *at == id)
        byKey_.erase(at);
    // A freed id can be handed to another backup, which must not pass for the last one made in
    // this slot.
    for (BackupId& made : lastMade_) {
        if (made == id)
            made = NoBackup;
    }
    entries_[id] = Backup();
    free_.push_back(id);
    --count_;
}

} // namespace saves

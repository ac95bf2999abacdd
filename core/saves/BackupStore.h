// The backups the catalogue knows, each with an id of its own, on the owner's thread: every change
// goes through here and is told to the view once, as what came, went or changed.
#pragma once

#include "core/saves/Backup.h"
#include "core/saves/SaveSlots.h"

#include <functional>
#include <vector>

namespace saves {

class BackupStore {
public:
    // The one view (nullptr: none), or one view more or less among several.
    void SetListener(CatalogueListener* listener);
    void AddListener(CatalogueListener* listener);
    void RemoveListener(CatalogueListener* listener);
    // What tells every view; nullptr while there is none.
    CatalogueListener* Listener() const { return listener_; }

    size_t Count() const { return count_; }
    bool Has(BackupId id) const { return id < entries_.size() && entries_[id].live; }
    const Backup& Get(BackupId id) const { return entries_[id]; }
    BackupId Find(uint8_t folder, const std::string& stamp) const;
    BackupId Find(const BackupKey& key) const { return Find(key.first, key.second); }
    // Every backup in the order of their keys.
    void ForEach(const std::function<void(BackupId, const Backup&)>& visit) const;
    const std::vector<BackupId>& Ids() const { return byKey_; }
    // The latest `made` of any backup known so far (never less, whatever went since).
    long long LatestMade() const { return latestMade_; }
    // The backup this program made last of `slot` (NoBackup when none, or it went).
    BackupId LastMade(int slot) const { return lastMade_[static_cast<size_t>(slot)]; }

    // One new backup (an earlier one of the same key is replaced); the view hears of it.
    BackupId Add(Backup backup);
    // The backup this program has just made: as Add, and it is the slot's last made.
    BackupId AddMade(Backup backup, int slot);
    // One backup goes; the view hears of it first.
    void Remove(BackupId id);
    // What is known of `id` is now `backup` (of the same key); the view hears of it.
    void Update(BackupId id, Backup backup);
    // Whether `id` is a whole save, and what it tells, as one check found (when its copy is still
    // the one that was checked); false when nothing changed.
    bool SetChecked(BackupId id, const Backup& checked);
    // Everything is `sorted` now (in key order): one reset of the view.
    void ReplaceAll(std::vector<Backup> sorted);
    // `sorted` (in key order) is what is on disk now: the backups that stay keep their ids (and
    // what is known of when each was made) and the view hears of each one that came, went or
    // changed; of a great many at once, one reset. `stillThere` tells whether a backup missing
    // from `sorted` is still on disk (made since it was read): it stays.
    void Take(std::vector<Backup> sorted, const std::function<bool(const Backup&)>& stillThere);
    // The backups of `keys` are gone from disk: they leave (a few one by one, a great many at
    // once). The ids that went.
    std::vector<BackupId> Drop(const std::vector<BackupKey>& keys);

private:
    BackupId Insert(Backup backup);
    void Erase(BackupId id);

    CatalogueListeners listeners_;
    CatalogueListener* listener_ = nullptr; // &listeners_ while there is any
    std::vector<Backup> entries_;
    std::vector<BackupId> free_;
    std::vector<BackupId> byKey_; // live ids by folder, then stamp
    size_t count_ = 0;
    long long latestMade_ = 0;
    std::vector<BackupId> lastMade_ = std::vector<BackupId>(SlotCount + 1, NoBackup);
};

} // namespace saves

/*
 * Groups the store's ids by slot, sorts each group newest first and picks what lies past the cap.
 * It only returns ids; the store is left as it was.
 */
#include "core/saves/KeepNewest.h"

#include <algorithm>

namespace saves {

KeepNewestChoice ChooseBeyondKeepNewest(const BackupStore& store, int perSlot, int slot,
                                        const std::function<bool(BackupId)>& pinned) {
    KeepNewestChoice choice;
    if (perSlot <= 0)
        return choice;
    std::vector<std::vector<BackupId>> bySlot(SlotCount + 1);
    for (const BackupId id : store.Ids()) {
        const Backup& backup = store.Get(id);
        // Skipped before counting, so pinned backups use up none of the cap: with a cap of 3, two
        // pinned and four others, one is beyond.
        if (backup.slot == 0 || (slot != 0 && backup.slot != slot) || backup.time == 0 ||
            backup.whole != Wholeness::Whole || pinned(id))
            continue;
        bySlot[backup.slot].push_back(id);
    }
    const size_t keep = static_cast<size_t>(perSlot);
    for (size_t s = 1; s < bySlot.size(); ++s) {
        auto& backups = bySlot[s];
        if (backups.size() <= keep)
            continue;
        std::sort(backups.begin(), backups.end(), [&store](BackupId a, BackupId b) {
            return MadeAfter(store.Get(a), store.Get(b));
        });
        choice.keepers.push_back(backups[0]);
        for (size_t i = keep; i < backups.size(); ++i) {
            // The last made is passed over without another taking its place, so a slot can have a
            // keeper and nothing beyond.
            if (backups[i] != store.LastMade(static_cast<int>(s)))
                choice.beyond.push_back(backups[i]);
        }
    }
    return choice;
}

} // namespace saves

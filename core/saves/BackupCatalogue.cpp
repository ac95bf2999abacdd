/*
 * Keeps a list of backups in step with the disk by round trips: a method copies its inputs into a
 * worker job, and the job posts its result back to be applied. Load leads to Read and then
 * Checked, LookForOutsideChanges to Listed and then FoundFolders, and both kinds of deletion and
 * the cap go through Remove to Removed. A result carries the generation it was started under, so
 * that one from before a newer Load does not touch the new list. What comes while the catalogue is
 * busy is noted in trimAgain_ or lookAgain_ and taken up later. Shutdown cuts off the posts before
 * it joins the worker.
 */
#include "core/saves/BackupCatalogue.h"

#include "core/platform/FileOps.h"
#include "core/platform/Paths.h"
#include "core/saves/KeepNewest.h"
#include "core/saves/SaveSlots.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <set>
#include <utility>

namespace saves {

// The marks' path is taken from options_, not from the parameter, which has been moved from by
// then. This relies on options_ being declared before marks_ in the class.
BackupCatalogue::BackupCatalogue(Options options)
    : options_(std::move(options)), marks_(BackupMarksPathBeside(options_.indexPath)),
      generation_(std::make_shared<std::atomic<int>>(0)),
      self_(std::make_shared<BackupCatalogue*>(this)) {}

// Does nothing more when Shutdown was called before, since that returns at once the second time.
BackupCatalogue::~BackupCatalogue() {
    Shutdown();
}

// The state is stored before the listener hears of it, and also when there is no listener, so
// Work() agrees with what a view is told.
void BackupCatalogue::SetWork(CatalogueWork::Kind kind, size_t done, size_t total) {
    work_ = {kind, done, total};
    if (store_.Listener())
        store_.Listener()->Working(work_);
}

void BackupCatalogue::Load(const wxString& userFolder, bool clearLeftovers) {
    if (shutDown_)
        return;
    // From here the job of an earlier Load sees another number and gives up, and steps it has
    // already posted find the difference and change nothing.
    const int generation = ++*generation_;
    if (userFolder != userFolder_) {
        // What was learned of the folder left is kept before its backups leave the catalogue.
        if (unsaved_)
            KeepIndex();
        // KeepIndex copies folders_, which still names the old folders here. It must therefore
        // come before folders_ is replaced below, or the old backups would be written under the
        // new folders.
        userFolder_ = userFolder;
        store_.ReplaceAll({});
    }
    folders_ = BackupsFolders(userFolder);
    // folderKeys_ runs parallel to folders_: a backup's folder number is an index into both, so
    // the two are rebuilt together.
    folderKeys_.clear();
    for (const wxString& folder : folders_)
        folderKeys_.push_back(Utf8(folder));
    // The watches begin before the reading, so that what changes meanwhile is looked at after.
    changes_.clear();
    // The answer of this first call is dropped, because the reading queued below sees whatever is
    // there now.
    for (const wxString& folder : folders_) {
        changes_.push_back(std::make_unique<platform::FolderChanges>());
        changes_.back()->MaybeChanged(folder);
    }
    // Makes IsBusy true until Read runs, which puts off the cap and any look for outside changes.
    // A look still owed from before is cancelled, as the full reading covers it.
    loading_ = true;
    lookAgain_ = false;
    SetWork(CatalogueWork::Kind::Reading, 0, 0);

    const Poster post(options_.post, self_);
    JobControl control;
    control.pace = options_.pace;
    const auto generations = generation_;
    // The job gets copies and shared pointers and no `this`, because the catalogue belongs to the
    // owner's thread. The generation counter is shared and atomic so that the worker can compare
    // it at any moment.
    worker_.Queue([post, control, generations, generation, folders = folders_,
                   indexPath = options_.indexPath,
                   clearLeftovers](const std::atomic<bool>& stopping) mutable {
        // Set inside the job, since `stopping` is handed over only when the job runs. Either the
        // worker's end or a newer Load makes it give up.
        control.givenUp = [&stopping, generations, generation] {
            return stopping || *generations != generation;
        };
        Reading reading = ReadBackups(folders, indexPath, clearLeftovers, control, [&](size_t n) {
            post([generation, n](BackupCatalogue& catalogue) {
                // Asked again on the owner's thread: a newer Load may have begun between the
                // posting of this step and its run.
                if (*catalogue.generation_ == generation)
                    catalogue.SetWork(CatalogueWork::Kind::Reading, n, 0);
            });
        });
        if (control.GivenUp())
            return;
        // The rows are shown at once (a copy of their own: the checks go on with these).
        Reading shown;
        // Only the rows and the list of unchecked ones are copied. The index stays with the
        // worker, which alone updates and writes it.
        shown.backups = reading.backups;
        shown.unchecked = reading.unchecked;
        post([generation, shown = std::move(shown)](BackupCatalogue& catalogue) mutable {
            catalogue.Read(generation, std::move(shown));
        });
        // Taken before the checks as the fixed end of the progress. With 250 unchecked copies,
        // batches that end at 100 and 200 are posted at once and the one that ends at 250 is held
        // back in `last`.
        const size_t total = reading.unchecked.size();
        std::vector<Backup> last;
        size_t lastDone = 0;
        CheckBackups(folders, reading, control, [&](std::vector<Backup> batch, size_t done) {
            // The last batch waits until the index is written: "nothing runs" is told after it.
            if (done < total) {
                post([generation, batch = std::move(batch), done, total](BackupCatalogue& c) {
                    c.Checked(generation, batch, done, total);
                });
                return;
            }
            last = std::move(batch);
            lastDone = done;
        });
        // What was learned is kept, also when the program ends before every copy is checked.
        if (reading.indexStale) {
            // No look at GivenUp comes before this, on purpose: a newer Load or the end of the
            // program may have cut the checks short, and what they found so far is still written.
            Learn(reading.index, folders, reading.backups);
            (void)WriteBackupIndex(indexPath, reading.index); // a cache: failing is no error
        }
        // Posted also when there was nothing to check: lastDone and total are then both 0, and
        // Checked takes that as finished, sets the work to None and applies the cap.
        if (!control.GivenUp())
            post([generation, last = std::move(last), lastDone, total](BackupCatalogue& c) {
                c.Checked(generation, last, lastDone, total);
            });
    });
}

void BackupCatalogue::Read(int generation, Reading reading) {
    if (*generation_ != generation)
        return;
    // Must be cleared before LookForOutsideChanges is called below, which would otherwise find the
    // catalogue busy and only set lookAgain_ once more.
    loading_ = false;
    const size_t total = reading.unchecked.size();
    // The reading took time, and a backup may have gone from the disk meanwhile. The store is
    // given StillOnDisk as the means to ask about a row.
    store_.Take(std::move(reading.backups),
                [this](const Backup& backup) { return StillOnDisk(backup); });
    // Until the last step (the index written) something still runs.
    if (total > 0)
        SetWork(CatalogueWork::Kind::Checking, 0, total);
    else
        SetWork(CatalogueWork::Kind::Reading, store_.Count(), 0);
    if (lookAgain_) {
        lookAgain_ = false;
        // With the list empty its size no longer matches folders_, so LookForOutsideChanges makes
        // a new watch for each folder.
        changes_.clear(); // looked at again from the start
        LookForOutsideChanges();
    }
}

void BackupCatalogue::Checked(int generation, const std::vector<Backup>& batch, size_t done,
                              size_t total) {
    if (*generation_ != generation)
        return;
    // The worker knows no ids, so each result finds its row by folder and stamp.
    for (const Backup& checked : batch)
        store_.SetChecked(store_.Find(checked.folder, checked.stamp), checked);
    // At 100 of 250 the work stays Checking; at 250 of 250, or 0 of 0, it becomes None.
    SetWork(done < total ? CatalogueWork::Kind::Checking : CatalogueWork::Kind::None, done, total);
    // Every copy read and checked: a cap on backups takes what is beyond it.
    if (done >= total)
        TrimToKeepNewest(0);
}

// A folder number beyond the present folders counts as gone, which also keeps the index into
// folders_ within range.
bool BackupCatalogue::StillOnDisk(const Backup& backup) const {
    return backup.folder < folders_.size() && platform::ExistsNoFollow(platform::JoinPath(
                                                  folders_[backup.folder], FromUtf8(backup.stamp)));
}

void BackupCatalogue::LookForOutsideChanges() {
    if (shutDown_ || folders_.empty())
        return;
    // The watches match the folders by position, so a list of another length, such as the one Read
    // has emptied, is made anew.
    if (changes_.size() != folders_.size()) {
        changes_.clear();
        for (size_t i = 0; i < folders_.size(); ++i)
            changes_.push_back(std::make_unique<platform::FolderChanges>());
    }
    bool changed = false;
    // MaybeChanged stands before the `||` so that it is called for each folder. The other way
    // round, the first change found would skip the remaining watches.
    for (size_t i = 0; i < folders_.size(); ++i)
        changed = changes_[i]->MaybeChanged(folders_[i]) || changed;
    if (!changed && !lookAgain_)
        return;
    // A listing now would be compared with rows that are about to change. The need is kept in
    // lookAgain_, because the watches have already been asked and may not report the same change
    // again.
    if (IsBusy() || rescanning_) {
        lookAgain_ = true;
        return;
    }
    lookAgain_ = false;
    rescanning_ = true;
    const Poster post(options_.post, self_);
    const int generation = *generation_;
    worker_.Queue([post, generation, folders = folders_](const std::atomic<bool>& stopping) {
        JobControl control;
        // Only the worker's stop ends this job early, not a newer Load: Listed has to run in that
        // case too, as it is what clears rescanning_.
        control.givenUp = [&stopping] { return stopping.load(); };
        auto names = ListBackupNames(folders, control);
        if (control.GivenUp())
            return;
        post([generation, names = std::move(names)](BackupCatalogue& catalogue) {
            catalogue.Listed(generation, names);
        });
    });
}

void BackupCatalogue::Listed(int generation, const std::vector<std::vector<std::string>>& names) {
    // Cleared before the generation is compared. If a stale listing left it set, every later look
    // would only be put off.
    rescanning_ = false;
    if (*generation_ != generation || IsBusy())
        return;
    // Both sides are in the same order (folder, then name): one walk finds what went and what
    // came.
    const std::vector<BackupId>& ids = store_.Ids();
    // The walk only collects, and the store is changed after it, so that `at` keeps its place in
    // the ids.
    std::vector<BackupId> gone;
    std::vector<BackupKey> came;
    size_t at = 0;
    for (size_t folder = 0; folder < names.size(); ++folder) {
        size_t n = 0;
        // For example, with A and C in the catalogue and A and B on disk: A matches and both sides
        // move on, B sorts before C and has come, and C is left without a name and has gone. The
        // walk needs both sides sorted by the same plain string order.
        while (n < names[folder].size() ||
               (at < ids.size() && store_.Get(ids[at]).folder == folder)) {
            const bool haveEntry = at < ids.size() && store_.Get(ids[at]).folder == folder;
            const bool haveName = n < names[folder].size();
            // When the names of this folder have run out, its remaining entries all land here.
            if (haveEntry && (!haveName || store_.Get(ids[at]).stamp < names[folder][n])) {
                gone.push_back(ids[at++]);
            } else if (haveName && (!haveEntry || names[folder][n] < store_.Get(ids[at]).stamp)) {
                came.emplace_back(static_cast<uint8_t>(folder), names[folder][n++]);
            } else {
                ++at;
                ++n;
            }
        }
    }
    // A folder made since the listing was read is still there: only what is gone from the disk
    // leaves.
    for (const BackupId id : gone) {
        if (!StillOnDisk(store_.Get(id)))
            store_.Remove(id);
    }
    // Only the names are known so far. Reading what is in the folders costs disk time, so it goes
    // to the worker as a second job, and FoundFolders adds the result.
    if (!came.empty()) {
        const Poster post(options_.post, self_);
        worker_.Queue([post, generation, folders = folders_,
                       came = std::move(came)](const std::atomic<bool>& stopping) {
            JobControl control;
            control.givenUp = [&stopping] { return stopping.load(); };
            auto found = ReadBackupFolders(folders, came, control);
            if (control.GivenUp())
                return;
            post([generation, found = std::move(found)](BackupCatalogue& catalogue) mutable {
                catalogue.FoundFolders(generation, std::move(found));
            });
        });
    }
    if (lookAgain_)
        LookForOutsideChanges();
}

// AddMade may have added the same folder while the worker was reading it, hence the search by key
// before each Add. Without it one backup could be entered twice.
void BackupCatalogue::FoundFolders(int generation, std::vector<Backup> found) {
    if (*generation_ != generation)
        return;
    for (Backup& backup : found) {
        // Gone again meanwhile, or known by now: nothing to add.
        if (store_.Find(backup.folder, backup.stamp) != NoBackup || !StillOnDisk(backup))
            continue;
        store_.Add(std::move(backup));
        unsaved_ = true;
    }
}

// Reads this one folder on the owner's thread, so the caller has the id at once. The backup is
// looked for in the first backups folder only, and NoBackup is returned when no known entry is
// found there or when the entry belongs to another slot.
BackupId BackupCatalogue::AddMade(const wxString& stamp, int slot, bool whole, bool trim) {
    if (folders_.empty())
        return NoBackup;
    const platform::Subfolder folder =
        platform::ReadSubfolder(folders_[0], stamp, SaveNameEnd, &BackupEntryNames());
    if (folder.entry.empty())
        return NoBackup;
    Backup backup = Describe(folder, folders_[0], 0, nullptr);
    if (backup.slot != slot)
        return NoBackup;
    backup.whole = whole ? Wholeness::Whole : Wholeness::NotWhole;
    // The facts are read only from a copy the caller has found whole; for any other they keep
    // their defaults.
    if (whole)
        backup.facts = FactsOf(ReadSaveDetails(ReadSaveBytes(CopyIn(folders_[0], backup))));
    // The clock's time replaces what Describe gave, because the copy keeps the modification time
    // of the save and would make a new backup of an old save look old.
    backup.made = wxGetUTCTimeMillis().GetValue();
    const BackupId id = store_.AddMade(std::move(backup), slot);
    unsaved_ = true;
    if (trim)
        TrimToKeepNewest(slot);
    // Comes after the cap, so the id is checked once more before it is handed out.
    if (onMade_ && store_.Has(id))
        onMade_(id);
    return id;
}

void BackupCatalogue::Refresh(BackupId id) {
    if (!Has(id))
        return;
    // A reference into the store: it is not used after Forget, and ReadOne has finished with it
    // before Update changes the row.
    const Backup& known = store_.Get(id);
    if (!StillOnDisk(known)) {
        Forget(id);
        return;
    }
    store_.Update(id, ReadOne(folders_[known.folder], known.folder, FromUtf8(known.stamp)));
    unsaved_ = true;
}

// Only the row goes. Unlike Removed, this leaves the player's marks of the backup alone.
void BackupCatalogue::Forget(BackupId id) {
    store_.Remove(id);
}

BackupCatalogue::Amount BackupCatalogue::AmountOf(const std::vector<BackupId>& ids) const {
    Amount amount;
    // The set gives the slots sorted and without repeats. The ids themselves are not made unique:
    // one given twice is counted twice.
    std::set<int> slots;
    for (const BackupId id : ids) {
        if (!Has(id))
            continue;
        const Backup& backup = store_.Get(id);
        ++amount.count;
        // A size of -1 stands for no file and must not lower the sum: sizes 200000 and -1 give a
        // count of 2 and 200000 bytes.
        amount.bytes += std::max(0LL, backup.size);
        if (backup.slot != 0)
            slots.insert(backup.slot);
    }
    amount.slots.assign(slots.begin(), slots.end());
    return amount;
}

std::vector<BackupId> BackupCatalogue::Everything(bool leavePinned) const {
    std::vector<BackupId> ids;
    ids.reserve(store_.Count());
    for (const BackupId id : store_.Ids()) {
        if (!leavePinned || !IsPinned(id))
            ids.push_back(id);
    }
    return ids;
}

void BackupCatalogue::Delete(std::vector<BackupId> ids, RemovalDone done) {
    Remove(std::move(ids), RemovalKind::ToTrash, {}, std::move(done));
}

void BackupCatalogue::DeleteForGood(std::vector<BackupId> ids, RemovalDone done) {
    Remove(std::move(ids), RemovalKind::ForGood, {}, std::move(done));
}

void BackupCatalogue::Remove(std::vector<BackupId> ids, RemovalKind kind,
                             std::vector<BackupId> keepers, RemovalDone done) {
    // Nothing is queued in this case, and `done` is not called.
    if (shutDown_ || folders_.empty())
        return;
    RemovalRequest request;
    request.folders = folders_;
    request.kind = kind;
    // Ids that have left the catalogue are skipped. The rest become targets here, on the owner's
    // thread, since the job may not look into the store.
    for (const BackupId id : ids) {
        if (Has(id))
            request.targets.push_back(TargetOf(store_.Get(id)));
    }
    // Not checked with Has as the targets are, so the caller must pass keepers that are in the
    // catalogue at this moment. TrimToKeepNewest chooses them just before.
    for (const BackupId id : keepers)
        request.keepers.push_back(TargetOf(store_.Get(id)));
    // A count and not a flag, because several removals can wait on the worker at once. Removed
    // takes one off for each.
    ++removing_;
    SetWork(CatalogueWork::Kind::Deleting, 0, request.targets.size());
    const Poster post(options_.post, self_);
    JobControl control;
    control.pace = options_.pace;
    const int generation = *generation_;
    worker_.Queue([post, control, generation, request = std::move(request),
                   done = std::move(done)](const std::atomic<bool>& stopping) mutable {
        // A newer Load does not stop a removal. Its outcome is posted in any case, so that
        // removing_ comes down again and `done` is told.
        control.givenUp = [&stopping] { return stopping.load(); };
        RemovalOutcome outcome = RemoveBackups(request, control, [&](size_t n, size_t total) {
            post([generation, n, total](BackupCatalogue& catalogue) {
                if (*catalogue.generation_ == generation)
                    catalogue.SetWork(CatalogueWork::Kind::Deleting, n, total);
            });
        });
        post([generation, outcome = std::move(outcome),
              done = std::move(done)](BackupCatalogue& catalogue) mutable {
            catalogue.Removed(generation, std::move(outcome), done);
        });
    });
}

void BackupCatalogue::Removed(int generation, RemovalOutcome outcome, const RemovalDone& done) {
    // Before the generation is compared, or a removal overtaken by a Load would leave the
    // catalogue busy for good.
    --removing_;
    Removal removal;
    removal.failed = outcome.failed;
    removal.why = outcome.why;
    bool trimAgain = false; // a newest copy found torn: the cap looks again
    // After a newer Load the keys may refer to other folders, so neither store nor marks are
    // touched. `done` then hears 0 removed and an empty noTrash, but still the failures and their
    // reason.
    if (*generation_ == generation) {
        const std::vector<BackupId> went = store_.Drop(outcome.gone);
        removal.removed = went.size();
        // What the player said of a backup goes with it.
        std::vector<std::pair<std::string, std::string>> forgotten;
        // The marks are kept by the folder's path, not by its number, so each key is translated
        // first.
        for (const BackupKey& key : outcome.gone) {
            if (key.first < folderKeys_.size())
                forgotten.emplace_back(folderKeys_[key.first], key.second);
        }
        TellMarksFailure(marks_.Forget(forgotten));
        for (Backup& fresh : outcome.stayed) {
            const BackupId id = store_.Find(fresh.folder, fresh.stamp);
            if (id != NoBackup) {
                store_.Update(id, std::move(fresh));
                unsaved_ = true;
            }
        }
        // These copies turned out not to be whole. They are marked so, and the cap then chooses
        // again without counting them as whole.
        for (const BackupKey& key : outcome.notWhole) {
            const BackupId id = store_.Find(key);
            // One already known as not whole is passed over and does not ask for another trim. So
            // the cap runs again only after something new was learned, and cannot go round for
            // ever on the same copy.
            if (id == NoBackup || store_.Get(id).whole == Wholeness::NotWhole)
                continue;
            Backup torn = store_.Get(id);
            torn.whole = Wholeness::NotWhole;
            torn.facts = SaveFacts();
            store_.Update(id, std::move(torn));
            unsaved_ = true;
            trimAgain = true;
        }
        for (const BackupKey& key : outcome.noTrash) {
            const BackupId id = store_.Find(key);
            if (id != NoBackup)
                removal.noTrash.push_back(id);
        }
    }
    // While other removals wait, their progress stays on show.
    if (removing_ == 0)
        SetWork(CatalogueWork::Kind::None, 0, 0);
    if (done)
        done(removal);
    // Comes after `done`, so the caller hears of this removal before the next one starts. If the
    // catalogue is still busy, TrimToKeepNewest sets trimAgain_ again.
    if (trimAgain_ || trimAgain) {
        trimAgain_ = false;
        TrimToKeepNewest(0);
    }
}

const std::string& BackupCatalogue::FolderKey(BackupId id) const {
    // Static because a reference is returned: an empty string local to the call would be gone by
    // the time the caller read it.
    static const std::string none;
    const uint8_t folder = store_.Get(id).folder;
    return folder < folderKeys_.size() ? folderKeys_[folder] : none;
}

const BackupMark* BackupCatalogue::MarkOf(BackupId id) const {
    return Has(id) ? marks_.Find(FolderKey(id), store_.Get(id).stamp) : nullptr;
}

bool BackupCatalogue::IsPinned(BackupId id) const {
    const BackupMark* mark = MarkOf(id);
    return mark && mark->pinned;
}

platform::Result BackupCatalogue::Mark(
    BackupId id,
    const std::function<platform::Result(const std::string& folder, const std::string& stamp)>&
        change) {
    if (!Has(id))
        return platform::Result::Failure(_("This backup is gone."));
    // The change gets folder and stamp instead of the id, since those are what the marks are kept
    // by. The view is told only when the change was kept.
    const platform::Result kept = change(FolderKey(id), store_.Get(id).stamp);
    if (kept && store_.Listener())
        store_.Listener()->Changed(id);
    return kept;
}

platform::Result BackupCatalogue::SetPinned(BackupId id, bool pinned) {
    return Mark(id, [this, pinned](const std::string& folder, const std::string& stamp) {
        return marks_.SetPinned(folder, stamp, pinned);
    });
}

platform::Result BackupCatalogue::SetNote(BackupId id, const wxString& note) {
    // The note can be captured by reference because Mark runs the change before it returns.
    return Mark(id, [this, &note](const std::string& folder, const std::string& stamp) {
        return marks_.SetNote(folder, stamp, note);
    });
}

// Says nothing on success. On failure the backups are gone all the same, and only their pins and
// notes remain in the file.
void BackupCatalogue::TellMarksFailure(const platform::Result& kept) {
    if (!kept && store_.Listener())
        store_.Listener()->Failed(
            WithReason(wxString::Format(_("The pins and notes of deleted backups could not be "
                                          "removed from %s."),
                                        BackupMarksPathBeside(options_.indexPath)),
                       kept.Words()));
}

// Goes from the marks to the store, as a pin can outlast its backup: of three pins whose backups
// are no longer all there, only those still found are counted.
size_t BackupCatalogue::PinnedCount() const {
    size_t pinned = 0;
    for (size_t i = 0; i < folderKeys_.size(); ++i) {
        for (const std::string& stamp : marks_.PinnedIn(folderKeys_[i])) {
            if (store_.Find(static_cast<uint8_t>(i), stamp) != NoBackup)
                ++pinned;
        }
    }
    return pinned;
}

wxString BackupCatalogue::TakeMarksProblem() {
    return marks_.TakeProblem();
}

long long BackupCatalogue::TotalBytes() const {
    long long bytes = 0;
    for (const BackupId id : store_.Ids())
        bytes += std::max(0LL, store_.Get(id).size);
    return bytes;
}

void BackupCatalogue::SetKeepNewest(int perSlot) {
    // A negative cap becomes 0, which means no cap: -3 keeps every backup.
    keepNewest_ = std::max(0, perSlot);
    TrimToKeepNewest(0);
}

// Makes the same choice as TrimToKeepNewest does for all slots, but with the number given here.
// keepNewest_ stays as it is and nothing is removed.
std::vector<BackupId> BackupCatalogue::BeyondKeepNewest(int perSlot) const {
    return ChooseBeyondKeepNewest(store_, perSlot, 0, [this](BackupId id) { return IsPinned(id); })
        .beyond;
}

void BackupCatalogue::TrimToKeepNewest(int slot) {
    if (keepNewest_ <= 0 || shutDown_ || folders_.empty())
        return;
    // While a load or removal runs, the list may be incomplete or out of date, and a choice made
    // from it could be wrong. The slot is not remembered: the later trim looks at all of them.
    if (IsBusy()) {
        trimAgain_ = true;
        return;
    }
    KeepNewestChoice choice = ChooseBeyondKeepNewest(store_, keepNewest_, slot,
                                                     [this](BackupId id) { return IsPinned(id); });
    if (choice.beyond.empty())
        return;
    // The keepers go along so that the removal can check them before anything is removed. The
    // lambda may hold `this`, as it is called from Removed, which runs only while the catalogue is
    // there.
    Remove(std::move(choice.beyond), RemovalKind::ForGood, std::move(choice.keepers),
           [this](const Removal& removal) {
               if (removal.removed > 0 && store_.Listener())
                   store_.Listener()->Trimmed(removal.removed);
               if (removal.failed > 0 && store_.Listener())
                   store_.Listener()->Failed(
                       WithReason(_("Some old backups could not be removed!"), removal.why));
           });
}

void BackupCatalogue::KeepIndex() {
    if (folders_.empty())
        return;
    // A full copy, because the store may be emptied or changed before the worker gets to this job.
    // unsaved_ is cleared now, so that anything learned later sets it again.
    std::vector<Backup> backups;
    backups.reserve(store_.Count());
    store_.ForEach([&backups](BackupId, const Backup& backup) { backups.push_back(backup); });
    unsaved_ = false;
    // Kept when the worker stops: it may be all that is written of the folder left.
    worker_.Queue(
        [indexPath = options_.indexPath, folders = folders_,
         backups = std::move(backups)](const std::atomic<bool>&) {
            (void)KeepWhatWasLearned(indexPath, folders, backups); // a cache: failing is no error
        },
        true); // no end loses it
}

void BackupCatalogue::Shutdown() {
    if (shutDown_)
        return;
    // Set first, so that Load, Remove, the cap and the look for changes refuse to queue anything
    // from now on.
    shutDown_ = true;
    // Ends a reading that is under way: its job compares this number between steps.
    ++*generation_;
    *self_ = nullptr; // nothing posted from now on runs
    // The work stops at its next item; what was learned is written by the worker, last.
    DiskWorker::Job last;
    // The rows are copied out before the worker is stopped, since the last job runs on the
    // worker's thread and may not read the store.
    if (unsaved_ && !folders_.empty()) {
        std::vector<Backup> backups;
        backups.reserve(store_.Count());
        store_.ForEach([&backups](BackupId, const Backup& backup) { backups.push_back(backup); });
        last = [indexPath = options_.indexPath, folders = folders_,
                backups = std::move(backups)](const std::atomic<bool>&) {
            (void)KeepWhatWasLearned(indexPath, folders, backups); // a cache: no error
        };
        unsaved_ = false;
    }
    worker_.Stop(std::move(last));
    // Nothing runs any more.
    loading_ = rescanning_ = false;
    // Outcomes still on their way will not reach Removed, so the count is set back here. work_ is
    // assigned directly and not through SetWork, so no listener is called.
    removing_ = 0;
    work_ = CatalogueWork();
}

// The id must be in the catalogue, as neither it nor the folder number is checked. A backup not
// checked yet gives whole = false, the same as a damaged one, and slot 0 gives an empty text.
BackupRow BackupCatalogue::Row(BackupId id) const {
    const Backup& backup = store_.Get(id);
    BackupRow row;
    row.backups = folders_[backup.folder];
    row.stamp = FromUtf8(backup.stamp);
    row.name = FromUtf8(backup.name);
    row.slot = backup.slot ? SlotText(backup.slot) : wxString();
    row.whole = backup.whole == Wholeness::Whole;
    row.cleo = backup.cleo;
    return row;
}

wxString BackupCatalogue::CopyPath(BackupId id) const {
    const Backup& backup = store_.Get(id);
    // Without a slot the entry described is merely the folder's first one, not a save's copy, so
    // no path is given.
    if (backup.slot == 0)
        return wxString();
    return CopyIn(folders_[backup.folder], backup);
}

wxString BackupCatalogue::CleoCopyPath(BackupId id) const {
    const Backup& backup = store_.Get(id);
    return CleoCopyIn(folders_[backup.folder], backup);
}

wxString BackupCatalogue::NewestCopy(int slot) const {
    BackupId newest = NoBackup;
    for (const BackupId id : store_.Ids()) {
        const Backup& backup = store_.Get(id);
        // A time of 0 means the folder's name is no stamp, and a size below 0 that there is no
        // file. Among the rest MadeAfter decides: one made at 900 wins over one made at 500, even
        // if its name tells an earlier date. Whether the copy is whole is not asked.
        if (backup.slot == slot && backup.time != 0 && backup.size >= 0 &&
            (newest == NoBackup || MadeAfter(backup, store_.Get(newest))))
            newest = id;
    }
    return newest == NoBackup ? wxString() : CopyPath(newest);
}

std::vector<BackupId> BackupCatalogue::CopiesWrittenAt(int slot, long long modifiedMs) const {
    std::vector<BackupId> copies;
    for (const BackupId id : store_.Ids()) {
        const Backup& backup = store_.Get(id);
        // The times must be equal to the millisecond. The matches come from all the backups
        // folders, in key order and not by age.
        if (backup.slot == slot && backup.size >= 0 && backup.modified == modifiedMs)
            copies.push_back(id);
    }
    return copies;
}

} // namespace saves

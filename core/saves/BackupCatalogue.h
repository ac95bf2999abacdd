// The backups: one catalogue of every backup of the chosen user-files folder, read from disk once
// and then kept current by the operations that change the backups, so that nobody lists the
// folders again. The disk is the truth and the catalogue a view of it.
//
// Along its thread line: the catalogue, its store of backups (BackupStore) and the player's marks
// (MarksBook) live on the owner's (the window's) thread, and only that thread touches them. What
// costs disk time in proportion to the number of backups is a job of BackupReading.h or
// BackupRemoval.h, given its inputs and returning its results: it runs on the worker the
// catalogue owns and joins, and what it returns is applied here through `post`. The index is
// written by the worker alone, in order with the other jobs.
#pragma once

#include "core/platform/FolderChanges.h"
#include "core/platform/Result.h"
#include "core/saves/Backup.h"
#include "core/saves/BackupIndex.h"
#include "core/saves/BackupMarks.h"
#include "core/saves/BackupOps.h"
#include "core/saves/BackupReading.h"
#include "core/saves/BackupRemoval.h"
#include "core/saves/BackupStore.h"
#include "core/saves/DiskWorker.h"
#include "core/saves/OwnerPoster.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace saves {

class BackupCatalogue {
public:
    // Runs a step on the owner's thread, later; called from the worker's thread.
    using Post = std::function<void(std::function<void()>)>;

    struct Options {
        Post post;
        // The index; the player's pins and notes are kept beside it.
        wxString indexPath = DefaultBackupIndexPath();
        // Called between the items of long work (a test slows the work down with it).
        std::function<void()> pace;
    };

    explicit BackupCatalogue(Options options);
    ~BackupCatalogue(); // Shutdown
    BackupCatalogue(const BackupCatalogue&) = delete;
    BackupCatalogue& operator=(const BackupCatalogue&) = delete;

    // The catalogue's views: the one (nullptr: none), or one more or less among several.
    void SetListener(CatalogueListener* listener) { store_.SetListener(listener); }
    void AddListener(CatalogueListener* listener) { store_.AddListener(listener); }
    void RemoveListener(CatalogueListener* listener) { store_.RemoveListener(listener); }
    // Told of each backup this program makes (AddMade), after the view; the second copy hears
    // it so.
    void SetOnMade(std::function<void(BackupId)> made) { onMade_ = std::move(made); }

    // Read the backups of `userFolder` from disk off the owner's thread (with `clearLeftovers`,
    // what a run cut short left among them is cleared in the same pass); the backups that were
    // not checked before are checked after, with progress. Until then the catalogue keeps what
    // it had when it is of the same folder, and is empty otherwise. A later Load wins.
    void Load(const wxString& userFolder, bool clearLeftovers = false);
    // Reading or removing: the backups shown may not be all there are.
    bool IsBusy() const { return loading_ || removing_ > 0; }
    // The long work under way, as the window shows it; None once the last of it (the index's
    // writing included) is over.
    const CatalogueWork& Work() const { return work_; }

    // A cheap look for what changed in the backups folders from outside (a folder removed or
    // added in a file manager); what did is read off the owner's thread.
    void LookForOutsideChanges();

    // The backup this program has just made of `slot` under `stamp` (its copy checked against
    // the save): added at once, known whole or not from `whole`. With a cap on backups, the
    // slot's backups beyond it are removed, unless `trim` is false (a restore is under way).
    BackupId AddMade(const wxString& stamp, int slot, bool whole, bool trim = true);

    // A backup whose folder was found gone leaves the catalogue now.
    void Forget(BackupId id);
    // Read the one backup `id` again (its copy was found changed or gone); one that is gone
    // leaves the catalogue.
    void Refresh(BackupId id);

    // How many backups, their bytes and their slots (ascending, each once).
    struct Amount {
        size_t count = 0;
        long long bytes = 0;
        std::vector<int> slots;
    };
    Amount AmountOf(const std::vector<BackupId>& ids) const;
    // Every backup in the catalogue; with `leavePinned`, all but the pinned ones.
    std::vector<BackupId> Everything(bool leavePinned = false) const;

    // What a removal came to, told on the owner's thread.
    struct Removal {
        size_t removed = 0; // gone from the disk and the catalogue
        // Left as they were because their file system has no trash: they go for good only with
        // the player's word (DeleteForGood).
        std::vector<BackupId> noTrash;
        size_t failed = 0; // still there after a failure
        wxString why;      // the first failure's reason
        bool AllGone() const { return noTrash.empty() && failed == 0; }
    };
    using RemovalDone = std::function<void(const Removal&)>;

    // Move the backups `ids` (their folders, with everything in them) to the desktop's trash, from
    // where the player can put them back; off the owner's thread, with progress. What went leaves
    // the catalogue, with what the player said of it; what could not go stays.
    void Delete(std::vector<BackupId> ids, RemovalDone done);
    // Remove the backups `ids` for good, where the player agreed to it: only what this program
    // made of each, its slot's copy (unless it changed since it was read), and its folder once
    // nothing else is in it; a folder that keeps a file of someone else's stays, and is read
    // again.
    void DeleteForGood(std::vector<BackupId> ids, RemovalDone done);

    // What the player said of `id`; none when nothing.
    const BackupMark* MarkOf(BackupId id) const;
    bool IsPinned(BackupId id) const;
    // Pin or unpin `id`, or write `note` on it (empty: none); kept on disk at once. A failure
    // says why: then nothing changed.
    platform::Result SetPinned(BackupId id, bool pinned);
    platform::Result SetNote(BackupId id, const wxString& note);
    size_t PinnedCount() const;
    // Once, after the marks file was found damaged or could not be written: what the player is
    // told.
    wxString TakeMarksProblem();

    // Keep only the newest `perSlot` whole backups of each slot (0: every backup), from now on:
    // the older ones are removed for good off the owner's thread, now and after each new backup.
    // Only whole saves count, newest by when they were made. Never removed: the newest whole
    // backup of each slot (and before anything goes its copy is read again, to be sure it is
    // whole), the backup just made, a pinned one, one that is no whole save or not known to be,
    // one whose folder's name is no stamp; of a backup only its slot's copy goes, and its folder
    // once nothing else is in it (KeepNewest.h chooses, BackupRemoval.h removes).
    void SetKeepNewest(int perSlot);
    int KeepNewest() const { return keepNewest_; }
    // The backups a cap of `perSlot` would remove now (for the player to be told first).
    std::vector<BackupId> BeyondKeepNewest(int perSlot) const;
    // The bytes of every copy in the catalogue.
    long long TotalBytes() const;

    // Stop the work that runs, keep what was learned (the worker writes the index one last
    // time) and join the worker. Every way the program ends calls it before the end; afterwards
    // nothing runs.
    void Shutdown();

    const wxString& UserFolder() const { return userFolder_; }
    size_t Count() const { return store_.Count(); }
    // Every backup in the catalogue, in the order of their keys.
    void ForEach(const std::function<void(BackupId, const Backup&)>& visit) const {
        store_.ForEach(visit);
    }
    const Backup& Get(BackupId id) const { return store_.Get(id); }
    bool Has(BackupId id) const { return store_.Has(id); }
    BackupId Find(uint8_t folder, const std::string& stamp) const {
        return store_.Find(folder, stamp);
    }
    // The backup as the operations on files take it.
    BackupRow Row(BackupId id) const;
    // Its slot's copy, or empty when it has no slot.
    wxString CopyPath(BackupId id) const;
    // The slot's CLEO file it keeps beside its copy, or empty when it keeps none.
    wxString CleoCopyPath(BackupId id) const;

    // The copy of `slot` in its newest backup (by when it was made) of a folder named by a stamp;
    // empty when there is none.
    wxString NewestCopy(int slot) const;
    // The backup copies of `slot` made of a save last written at `modifiedMs` (milliseconds
    // since 1970; copies keep the save's time).
    std::vector<BackupId> CopiesWrittenAt(int slot, long long modifiedMs) const;

private:
    using Poster = OwnerPoster<BackupCatalogue>; // a step that finds it still there, or is dropped
    void SetWork(CatalogueWork::Kind kind, size_t done, size_t total);
    // The results of the jobs, applied on the owner's thread.
    void Read(int generation, Reading reading);
    void Checked(int generation, const std::vector<Backup>& batch, size_t done, size_t total);
    void Listed(int generation, const std::vector<std::vector<std::string>>& names);
    void FoundFolders(int generation, std::vector<Backup> found);
    void Removed(int generation, RemovalOutcome outcome, const RemovalDone& done);
    // The index's writing, queued on the worker after what is queued before it.
    void KeepIndex();
    // The folders' names as the marks know them (UTF-8).
    const std::string& FolderKey(BackupId id) const;
    void TellMarksFailure(const platform::Result& kept);
    // What the player says of `id` (its backups folder and stamp), kept: the view hears of it.
    platform::Result Mark(BackupId id,
                          const std::function<platform::Result(const std::string& folder,
                                                               const std::string& stamp)>& change);
    void Remove(std::vector<BackupId> ids, RemovalKind kind, std::vector<BackupId> keepers,
                RemovalDone done);
    // With a cap on backups: the backups of `slot` (every slot for 0) beyond it are removed.
    void TrimToKeepNewest(int slot);
    bool StillOnDisk(const Backup& backup) const;

    Options options_;
    BackupStore store_;
    MarksBook marks_;
    wxString userFolder_;
    std::vector<wxString> folders_;       // BackupsFolders(userFolder_)
    std::vector<std::string> folderKeys_; // the same in UTF-8
    int keepNewest_ = 0;
    bool trimAgain_ = false; // a cap was due while the catalogue was busy
    bool loading_ = false;
    int removing_ = 0; // removals queued on the worker
    bool rescanning_ = false;
    bool lookAgain_ = false; // a change came while the catalogue was busy
    bool unsaved_ = false;   // learned something the index does not hold
    bool shutDown_ = false;
    CatalogueWork work_;
    std::function<void(BackupId)> onMade_;
    std::shared_ptr<std::atomic<int>> generation_; // counts the loads; an older one gives up
    std::vector<std::unique_ptr<platform::FolderChanges>> changes_;
    std::shared_ptr<BackupCatalogue*> self_; // the posts' way back here, cleared at Shutdown
    DiskWorker worker_; // last, so that it is stopped before anything it may use goes
};

} // namespace saves

// The backups: one catalogue of every backup of the chosen user-files folder, read from disk once
// and then kept current by the operations that change the backups, so that nobody lists the
// folders again. The disk is the truth and the catalogue a view of it. It lives on the window's
// thread; what costs disk time in proportion to the number of backups runs on a worker it owns
// and joins, and comes back through `post`.
#pragma once

#include "core/platform/FolderChanges.h"
#include "core/saves/BackupIndex.h"
#include "core/saves/BackupMarks.h"
#include "core/saves/BackupOps.h"
#include "core/saves/DiskWorker.h"
#include "core/saves/SaveSlots.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace saves {

enum class Wholeness : uint8_t {
    Unknown,  // not checked yet
    Whole,    // a whole save of the game: its size and its checksum
    NotWhole, // anything else: another size, a wrong checksum, no file
};

// One backup, kept small: a player's catalogue holds tens of thousands.
struct Backup {
    std::string stamp; // the backup folder's name (UTF-8)
    std::string name;  // the save's name as shown (UTF-8)
    // The stamp's local date and time as the number yyyymmddhhmmss (2021-2-27_09-05-07 is
    // 20210227090507), which orders backups by time; 0 for a folder of another name.
    long long time = 0;
    // The copy (the folder's first entry): its size (-1 when there is none or it is no file), its
    // modification time (the save's, which copies keep) and what changes when it is replaced.
    long long size = -1;
    long long modified = 0;
    unsigned long long changeKey = 0;
    uint8_t folder = 0; // which of the user-files folder's backups folders it is in
    uint8_t slot = 0;   // 1 up to SlotCount; 0 when its first entry is no slot's file
    Wholeness whole = Wholeness::Unknown;
    SaveFacts facts; // what a whole save tells of itself (its in-game time, its completion)
    // When the backup was made (milliseconds since 1970), which tells the newest of a slot: what
    // the catalogue recorded when this program made it (never earlier than any backup before,
    // whatever the clock did meanwhile), or else its copy's own modification time. Never the
    // folder's name, which a clock set back, a time zone or a folder of the player's own can
    // make say anything.
    long long made = 0;
    bool live = false; // in the catalogue (a removed backup's place waits to be reused)
};

using BackupId = uint32_t;
constexpr BackupId NoBackup = UINT32_MAX;

// Long work on the backups, for the window to show.
struct CatalogueWork {
    enum class Kind { None, Reading, Checking, Deleting };
    Kind kind = Kind::None;
    size_t done = 0;
    size_t total = 0; // 0 while not known yet
};

// What the catalogue tells its view, on the owner's thread.
class CatalogueListener {
public:
    virtual ~CatalogueListener() = default;
    virtual void Resetting() = 0;           // anything may change now: ids are still as they were
    virtual void Reset() = 0;               // anything may have changed
    virtual void Added(BackupId id) = 0;    // one new backup
    virtual void Removing(BackupId id) = 0; // one backup is about to go
    virtual void Changed(BackupId id) = 0;  // what is known of it (whether it is whole)
    virtual void Working(const CatalogueWork& work) = 0;
    // Work the player did not start (the cap on backups) could not do all of it: why.
    virtual void Failed(const wxString& /*why*/) {}
};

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

    void SetListener(CatalogueListener* listener) { listener_ = listener; }

    // Read the backups of `userFolder` from disk off the owner's thread (with `clearLeftovers`,
    // what a run cut short left among them is cleared in the same pass); the backups that were
    // not checked before are checked after, with progress. Until then the catalogue keeps what
    // it had when it is of the same folder, and is empty otherwise. A later Load wins.
    void Load(const wxString& userFolder, bool clearLeftovers = false);
    // Reading or deleting all: the backups shown may not be all there are.
    bool IsBusy() const { return loading_ || removing_ > 0; }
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
    // Pin or unpin `id`, or write `note` on it (empty: none); kept on disk at once. False, with
    // the reason in `why`, when that failed: then nothing changed.
    bool SetPinned(BackupId id, bool pinned, wxString* why = nullptr);
    bool SetNote(BackupId id, const wxString& note, wxString* why = nullptr);
    size_t PinnedCount() const;
    // Once, after the marks file was found damaged and set aside: what the player is told.
    wxString TakeMarksProblem();

    // Keep only the newest `perSlot` whole backups of each slot (0: every backup), from now on:
    // the older ones are removed for good off the owner's thread, now and after each new backup.
    // Only whole saves count, newest by when they were made. Never removed: the newest whole
    // backup of each slot (and before anything goes its copy is read again, to be sure it is
    // whole), the backup just made, a pinned one, one that is no whole save or not known to be,
    // one whose folder's name is no stamp; of a backup only its slot's copy goes, and its folder
    // once nothing else is in it.
    void SetKeepNewest(int perSlot);
    int KeepNewest() const { return keepNewest_; }
    // The backups a cap of `perSlot` would remove now (for the player to be told first).
    std::vector<BackupId> BeyondKeepNewest(int perSlot) const;
    // The bytes of every copy in the catalogue (a look at each).
    long long TotalBytes() const;

    // Stop the work that runs, join the worker and keep what was learned. Every way the
    // program ends calls it before the end; afterwards nothing runs.
    void Shutdown();

    const wxString& UserFolder() const { return userFolder_; }
    size_t Count() const { return count_; }
    // Every backup in the catalogue, in no particular order.
    void ForEach(const std::function<void(BackupId, const Backup&)>& visit) const;
    const Backup& Get(BackupId id) const { return entries_[id]; }
    bool Has(BackupId id) const { return id < entries_.size() && entries_[id].live; }
    BackupId Find(uint8_t folder, const std::string& stamp) const;
    // The backup as the operations on files take it.
    BackupRow Row(BackupId id) const;
    // Its slot's copy, or empty when it has no slot.
    wxString CopyPath(BackupId id) const;

    // The copy of `slot` in its newest backup (by when it was made) of a folder named by a stamp;
    // empty when there is none.
    wxString NewestCopy(int slot) const;
    // The backup copies of `slot` made of a save last written at `modifiedMs` (milliseconds
    // since 1970; copies keep the save's time).
    std::vector<BackupId> CopiesWrittenAt(int slot, long long modifiedMs) const;

private:
    struct Shared; // what the worker's posts need to find the catalogue still there
    BackupId Insert(Backup backup);
    void Erase(BackupId id);
    void Replace(std::vector<Backup> sorted);
    // `sorted` is what is on disk now: the backups that stay keep their ids and the listener
    // hears of each one that came, went or changed (of a great many at once: one Reset).
    void Take(std::vector<Backup> sorted);
    void SetWork(CatalogueWork::Kind kind, size_t done, size_t total);
    void Apply(const std::vector<Backup>& checked);
    void MergeListing(const std::vector<std::vector<std::string>>& names);
    void SaveIndex();
    // The backups folders' names (UTF-8) as the marks know them.
    void SetFolders(std::vector<wxString> folders);
    BackupMark* MarkFor(BackupId id);
    bool KeepMarks(wxString* why);
    // One backup to remove, as the catalogue knows it (its copy unchanged since then, or it is
    // left alone).
    struct Target {
        uint8_t folder = 0;
        std::string stamp;
        uint8_t slot = 0;
        long long size = -1;
        long long modified = 0;
    };
    enum class RemovalKind { ToTrash, ForGood };
    Target TargetOf(BackupId id) const;
    std::vector<Target> TargetsOf(const std::vector<BackupId>& ids) const;
    // Remove `targets` on the worker with progress: what went leaves the catalogue, what stayed
    // is read again, and `done` is told. Of each slot in `keepers` (a cap's), the backup that
    // stays as its newest is read first: where it is no whole save after all, nothing of that
    // slot goes.
    void RemoveOnWorker(std::vector<Target> targets, RemovalKind kind, std::vector<Target> keepers,
                        RemovalDone done);
    // Per slot (of `slot`, or every slot for 0), newest first: the whole backups a cap may count.
    std::vector<std::vector<BackupId>> CountedBySlot(int slot) const;
    // With a cap on backups: the backups of `slot` (every slot for 0) beyond it are removed.
    void TrimToKeepNewest(int slot);
    bool IsPinned(BackupId id) const;
    // The backups `removed` (folder, name) are gone from disk: they leave the catalogue.
    void Drop(const std::vector<std::pair<uint8_t, std::string>>& removed);
    // Posts `step` to the owner's thread, to run only while this catalogue is there.
    void PostStep(std::function<void(BackupCatalogue&)> step);

    Options options_;
    CatalogueListener* listener_ = nullptr;
    wxString userFolder_;
    std::vector<wxString> folders_;       // BackupsFolders(userFolder_)
    std::vector<std::string> folderKeys_; // the same in UTF-8
    BackupMarks marks_;
    wxString marksPath_;
    wxString marksProblem_;
    int keepNewest_ = 0;
    bool trimAgain_ = false; // a cap was due while the catalogue was busy
    // The backup this program made last of each slot: never removed by the cap.
    std::vector<BackupId> lastMade_ = std::vector<BackupId>(SlotCount + 1, NoBackup);
    long long latestMade_ = 0; // the latest `made` of any backup known
    std::vector<Backup> entries_;
    std::vector<BackupId> free_;
    std::vector<BackupId> byKey_; // live ids by folder, then stamp
    size_t count_ = 0;
    bool loading_ = false;
    int removing_ = 0; // removals queued on the worker
    bool rescanning_ = false;
    bool lookAgain_ = false; // a change came while the catalogue was busy
    bool unsaved_ = false;   // learned something the index does not hold
    bool shutDown_ = false;
    CatalogueWork work_;
    std::shared_ptr<std::atomic<int>> generation_; // counts the loads; an older one gives up
    std::vector<std::unique_ptr<platform::FolderChanges>> changes_;
    std::shared_ptr<Shared> shared_;
    DiskWorker worker_; // last, so that it is stopped before anything it may use goes
};

// The date and time a stamp made by MakeStamp stands for, as the number yyyymmddhhmmss; 0 for
// any other name. Read straight from the text: the catalogue does this for every backup.
long long StampNumber(const std::string& stamp);

} // namespace saves

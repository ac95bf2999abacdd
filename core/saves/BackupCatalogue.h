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
    SaveFacts facts;   // what a whole save tells of itself (its in-game time, its completion)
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
    bool IsBusy() const { return loading_ || removing_; }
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

    // Remove the backup `id` from disk, and from the catalogue once it is gone. A failure with
    // the reason when it could not be removed.
    platform::Result Delete(BackupId id);

    // Remove every backup folder of the user-files folder (with `keepPinned`, all but the pinned
    // backups) off the owner's thread, with progress; `done(allRemoved, why)` then runs on the
    // owner's thread. What was removed leaves the catalogue, what was not stays.
    void DeleteAll(std::function<void(bool allRemoved, const wxString& why)> done,
                   bool keepPinned = false);

    // What the player said of `id`; none when nothing.
    const BackupMark* MarkOf(BackupId id) const;
    // Pin or unpin `id`, or write `note` on it (empty: none); kept on disk at once. False, with
    // the reason in `why`, when that failed: then nothing changed.
    bool SetPinned(BackupId id, bool pinned, wxString* why = nullptr);
    bool SetNote(BackupId id, const wxString& note, wxString* why = nullptr);
    size_t PinnedCount() const;
    // Once, after the marks file was found damaged and set aside: what the player is told.
    wxString TakeMarksProblem();

    // Keep only the newest `perSlot` backups of each slot (0: every backup), from now on: the
    // older ones are removed off the owner's thread, now and after each new backup. A pinned
    // backup is never removed, nor one whose folder's name is no stamp.
    void SetKeepNewest(int perSlot);
    int KeepNewest() const { return keepNewest_; }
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

    // The copy of `slot` in its newest backup by stamp; empty when there is none.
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
    // Remove the backup folders `targets` yields (on the worker: per backups folder, the names)
    // with progress; what went leaves the catalogue and `done` is told.
    using Targets = std::function<std::vector<std::vector<wxString>>()>;
    void RemoveOnWorker(Targets targets,
                        std::function<void(bool allRemoved, const wxString& why)> done);
    // With a cap on backups: the backups of `slot` (every slot for 0) beyond it are removed.
    void TrimToKeepNewest(int slot);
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
    std::vector<Backup> entries_;
    std::vector<BackupId> free_;
    std::vector<BackupId> byKey_; // live ids by folder, then stamp
    size_t count_ = 0;
    bool loading_ = false;
    bool removing_ = false;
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

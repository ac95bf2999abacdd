// The second copy of the backups, in a place the player chose (CopyPlaces.h): each backup is
// copied there once, whole and checked, off the window's thread, and what waits is counted.
//
// The place's layout: a marker file of Brimvale's own at its top (SecondCopyMarker), and one
// folder per computer (its name and a random id, made once on that computer and kept in the
// settings) holding that computer's backups as its Backups folder does ("<computer>/<stamp>/
// GTASAsf1.b"). A computer writes only in its own folder and never over a file there, so two
// computers sharing one synced folder never write the same name. Files that sync tools leave
// (conflicts, their temporaries) and this program's own temporaries are never taken for backups.
//
// Along its thread line: SecondCopy lives on the owner's (the window's) thread and reads the
// catalogue there; every call to the place is a job on its own worker (a slow network never
// holds the catalogue's work up), given its inputs and returning its results through `post`.
#pragma once

#include "core/platform/Result.h"
#include "core/saves/Backup.h"
#include "core/saves/CopyPlace.h"
#include "core/saves/DiskWorker.h"
#include "core/saves/OwnerPoster.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace saves {

class BackupCatalogue;

// The marker at the top of a place that keeps a second copy. Without it the place is taken for
// away (an empty mount point of a disk that is not plugged in), never filled.
extern const char* const SecondCopyMarker;

// This computer's folder in the place: `computer` with only letters, digits, '-' and '_' kept
// (at most 40 of them), then '-' and `random` in eight hex digits.
wxString MachineFolderName(const wxString& computer, uint32_t random);
// A new one for this computer, with a random id of its own.
wxString NewMachineFolderName();

// Whether the file name `name` is something a sync tool or a copy under way left: Syncthing's
// "*.sync-conflict-*" and ".syncthing.*.tmp", Dropbox's and others' "(... conflicted copy ...)",
// a hidden temporary of this program's own.
bool IsLeftBySyncTool(const wxString& name);

// One backup's copy in the place.
struct PlacedBackup {
    wxString machine; // the computer's folder
    wxString stamp;   // the backup folder's name
    wxString file;    // the slot's file name
    long long size = -1;
    wxString Path() const { return machine + "/" + stamp + "/" + file; }
};

// What a look at the place found.
struct PlaceSurvey {
    platform::Result reached = platform::Result::Success(); // a failure: away, and why
    bool claimed = false;                                   // the marker was put there by this look
    std::vector<PlacedBackup> backups;  // of every computer, leftovers of sync tools left out
    std::optional<long long> freeBytes; // where the place tells
};

// Reach the place and list it. A place without the marker is away, unless `claim` (the player
// chose it just now): then the marker is put there first.
PlaceSurvey SurveyPlace(CopyPlace& place, bool claim);

// One backup to copy: its local file and its path in the place.
struct CopyItem {
    wxString localFile;
    wxString path;
    long long size = 0;
};

// What a copy pass came to.
struct CopyOutcome {
    std::vector<wxString> copied;    // the paths now in the place
    std::vector<wxString> notCopied; // the paths whose copy failed (the place still answered)
    platform::Result failed = platform::Result::Success(); // the first failure, with why
    bool away = false;       // the place stopped answering: the rest waits
    bool full = false;       // the place has no room for the next one: the rest waits
    long long freeBytes = 0; // when full: the room it has
};

// Copy `items` to the place in their order (each whole and checked, CopyPlace::Put). Stops at
// `stopping`, when the place is away, or when it has no room for the next item; a single
// failure leaves the item waiting and goes on with the next. `progress` hears, every so often
// and at the end, what was copied since it last heard.
CopyOutcome CopyToPlace(CopyPlace& place, const std::vector<CopyItem>& items,
                        const std::atomic<bool>& stopping,
                        const std::function<void(const std::vector<wxString>& copied)>& progress,
                        const std::function<void()>& pace = nullptr);

class SecondCopy {
public:
    using Post = std::function<void(std::function<void()>)>;
    using PlaceMaker = std::function<std::unique_ptr<CopyPlace>(const wxString& setting)>;

    struct Options {
        Post post;
        PlaceMaker makePlace;       // MakeCopyPlace when not given
        std::function<void()> pace; // between the items of a long pass (tests slow it with it)
    };

    // What the player is shown.
    struct Status {
        enum class Reach { Off, Looking, There, Away };
        Reach reach = Reach::Off;
        wxString place;        // as the settings keep it
        size_t waiting = 0;    // backups not in the place yet
        bool counting = false; // the catalogue is still reading the backups: more may wait
        size_t passDone = 0;   // the copy pass under way: copied so far
        size_t passTotal = 0;  // and in all (0: none under way)
        wxString problem;      // why the place is away or a copy failed; empty when none
    };

    SecondCopy(BackupCatalogue& backups, Options options);
    ~SecondCopy(); // Shutdown
    SecondCopy(const SecondCopy&) = delete;
    SecondCopy& operator=(const SecondCopy&) = delete;

    // The place `setting` ("" turns the second copy off) and this computer's folder there. With
    // `chosenNow` (the player picked it) a place without the marker gets one. The place is looked
    // at and what waits is copied, off the owner's thread.
    void SetPlace(const wxString& setting, const wxString& machine, bool chosenNow);
    const wxString& Place() const { return status_.place; }

    // Look again where needed: at a place that was away, or copy what waits.
    void Tick();
    // A backup was just made: it is copied as soon as the place allows.
    void Made(BackupId id);

    const Status& GetStatus() const { return status_; }
    // Called on the owner's thread whenever the status changed.
    void SetOnChange(std::function<void()> changed) { onChange_ = std::move(changed); }
    // A problem the player has not been told of yet (a full place is told once, not at every
    // tick): the message, with why.
    // `away`: the place can't be reached (a disk not plugged in), as opposed to a copy that
    // failed or a place that is full.
    void SetOnProblem(std::function<void(const wxString&, bool away)> problem) {
        onProblem_ = std::move(problem);
    }

    // The backups the place held at its last look that the catalogue does not hold (another
    // computer's, or one removed here that the second copy still keeps), newest first. One of
    // the stamp and slot of a backup here is taken for that backup (as one brought in is).
    std::vector<PlacedBackup> NotHere() const;
    // How many looks at the place have found what it holds (a view of NotHere redraws after one).
    int Looks() const { return looks_; }
    // Copy `backup` of the place into the backups folder of `userFolder` (under its stamp,
    // or the next free one), whole and checked; `done` hears the result on the owner's thread.
    void BringIn(const PlacedBackup& backup, const wxString& userFolder,
                 std::function<void(const platform::Result&)> done);

    // Work under way on the place (a look or a pass).
    bool IsBusy() const { return surveying_ || passing_ || bringing_ > 0; }

    // Stop what runs and join the worker; afterwards nothing runs.
    void Shutdown();

private:
    using Poster = OwnerPoster<SecondCopy>; // a step that finds it still there, or is dropped
    void Survey();
    void Surveyed(int generation, PlaceSurvey survey);
    void Pass();
    void Copied(int generation, const std::vector<wxString>& copied);
    void Passed(int generation, const CopyOutcome& outcome);
    // How many backups are not in the place yet (for a pass, without what failed in this run),
    // and with `items` the newest `most` of them as copies to make.
    size_t Waiting(bool forPass, size_t most = 0, std::vector<CopyItem>* items = nullptr) const;
    static std::string KeyOf(const Backup& backup);
    std::string KeyOfPath(const wxString& path) const; // a path of this computer's in the place
    void Recount();
    // `problem` is shown; the player is told of it unless a problem of the same `kind` was the
    // last one told.
    void Tell(const wxString& kind, const wxString& problem);
    void Changed();

    BackupCatalogue& backups_;
    Options options_;
    Status status_;
    wxString machine_;
    bool claim_ = false;
    std::shared_ptr<CopyPlace> place_;
    std::shared_ptr<std::atomic<bool>> cancel_; // of the place's jobs under way
    // This computer's backups known to be in the place, and those whose copy failed in this
    // run of passes (tried again at the next tick), by KeyOf.
    std::unordered_set<std::string> inPlace_;
    std::unordered_set<std::string> retryLater_;
    std::vector<PlacedBackup> placed_; // every backup the last look found
    int looks_ = 0;
    bool surveying_ = false;
    bool passing_ = false;
    bool passAgain_ = false;
    int bringing_ = 0;
    wxString told_; // the kind of the last problem told
    int generation_ = 0;
    bool shutDown_ = false;
    std::function<void()> onChange_;
    std::function<void(const wxString&, bool away)> onProblem_;
    std::shared_ptr<SecondCopy*> self_;
    DiskWorker worker_; // last, so that it is stopped before anything it may use goes
};

} // namespace saves

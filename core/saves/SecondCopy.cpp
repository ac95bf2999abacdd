/*
 * Keeps a further copy of the backups in a place of the player's choosing and brings single
 * backups back from it. SetPlace starts a look at the place on a worker (SurveyPlace); Surveyed
 * takes in what was found there and starts Pass, which hands the worker one chunk of waiting
 * backups at a time (CopyToPlace). Copied and Passed book the results, and Passed starts the next
 * chunk. The worker's jobs hold copies of what they need and change the object's state only
 * through posted calls, which carry the generation they were started in. Tick takes up again what
 * failed, was full or was away.
 */
#include "core/saves/SecondCopy.h"

#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"
#include "core/platform/PlaceFiles.h"
#include "core/saves/BackupCatalogue.h"
#include "core/saves/CopyPlaces.h"
#include "core/saves/SaveSlots.h"

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace saves {

// Compared with whole listed paths, so a file of this name counts only at the top of the place,
// not inside a computer's folder.
const char* const SecondCopyMarker = "brimvale-second-copy.txt";

namespace {

// The marker's words, for whoever opens it.
const char MarkerText[] =
    "This folder holds a second copy of Brimvale's backups of GTA: San Andreas saves.\n"
    "Each folder in it is one computer's backups. Brimvale writes here only while this file\n"
    "is here; remove it, and Brimvale takes the place for away.\n";

// How many backups one job of a pass copies: the newest waiting go first, so that a backup made
// during a long first copy waits for one job at most.
constexpr size_t PassChunk = 50;

// How often a pass tells what it copied.
constexpr auto ProgressEvery = std::chrono::milliseconds(100);

// A local temporary file for what goes to or comes from the place by itself (the marker).
wxString LocalTemporary() {
    return platform::TemporaryNameBeside(wxFileName::GetTempDir() + wxFILE_SEP_PATH +
                                             "brimvale-marker",
                                         platform::TemporaryPurpose::Copy);
}

// The words are written to a local file first, since a place takes only whole files by Put.
platform::Result PutMarker(CopyPlace& place) {
    const wxString local = LocalTemporary();
    platform::Result result = platform::Result::Success();
    {
        wxFile file;
        // Create is told not to overwrite, so a file already there makes it fail. The size leaves
        // out the array's closing zero byte, and Close is checked too, because a write error may
        // show only then.
        if (!file.Create(local, false, wxS_IRUSR | wxS_IWUSR) ||
            !file.Write(MarkerText, sizeof MarkerText - 1) || !file.Close())
            result = platform::Result::LastSystemFailure();
    }
    if (result)
        result = place.Put(local, SecondCopyMarker);
    (void)platform::RemoveFile(local);
    return result;
}

// The marker is there, with this program's words in it.
platform::Result CheckMarker(CopyPlace& place) {
    const wxString local = LocalTemporary();
    const platform::Result fetched = place.Fetch(SecondCopyMarker, local);
    // A fetch that failed leaves the marker empty, and 4096 bounds what is read of a file that may
    // be anyone's.
    const platform::SmallFile marker =
        fetched ? platform::ReadSmallFile(local, 4096) : platform::SmallFile{};
    (void)platform::RemoveFile(local);
    // Only the beginning is compared, so the rest of the marker's text may change and places
    // marked before still count. These words must stay the same as the start of MarkerText.
    if (!fetched || marker.bytes.rfind("This folder holds a second copy of Brimvale", 0) != 0)
        return platform::Result::Failure(wxString::Format(
            _("%s holds no second copy of Brimvale's (its file %s is missing): is its disk "
              "plugged in?"),
            place.Describe(), SecondCopyMarker));
    return platform::Result::Success();
}

bool IsNameSafe(wxUniChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

wxString Size(long long bytes) {
    return wxFileName::GetHumanReadableSize(wxULongLong(static_cast<unsigned long long>(bytes)));
}

} // namespace

// The name has to be a single path part, as SurveyPlace splits paths at "/" and KeyOfPath cuts the
// name off by its length. With 42 as the random number, "My PC" gives "MyPC-0000002a".
wxString MachineFolderName(const wxString& computer, uint32_t random) {
    wxString name;
    for (const wxUniChar c : computer) {
        // The limit counts kept characters, not those read: at most 40, and with the dash and
        // eight hex digits 49 in all.
        if (name.length() == 40)
            break;
        if (IsNameSafe(c))
            name += c;
    }
    // A computer name written wholly in other letters leaves nothing, and the folder would
    // otherwise begin with the dash.
    if (name.empty())
        name = "computer";
    return name + wxString::Format("-%08x", random);
}

// The random part keeps two computers of the same name from sharing a folder, where each would
// take the other's files for its own.
wxString NewMachineFolderName() {
    std::random_device random;
    return MachineFolderName(platform::ComputerName(), static_cast<uint32_t>(random()));
}

bool IsLeftBySyncTool(const wxString& name) {
    // Syncthing puts this in the middle of the name of a file that was changed on two sides.
    if (name.Contains(".sync-conflict-"))
        return true;
    if (name.StartsWith(".syncthing.") && name.EndsWith(".tmp"))
        return true;
    // Lowered first, so the words are found however the tool capitalises them.
    if (name.Lower().Contains("conflicted copy"))
        return true;
    return platform::IsTemporaryName(name);
}

// Lists the place once and sorts out what is a backup. `claim` allows the marker to be written
// where it is missing; without it, a place with no marker counts as not reached and nothing is
// written. `backups` may hold entries even when `reached` is a failure, so look at `reached`
// first.
PlaceSurvey SurveyPlace(CopyPlace& place, bool claim) {
    PlaceSurvey survey;
    if (survey.reached = place.Reach(); !survey.reached)
        return survey;
    std::vector<PlaceFile> files;
    if (survey.reached = place.List("", &files); !survey.reached)
        return survey;
    bool marked = false;
    for (const PlaceFile& file : files) {
        if (file.path == SecondCopyMarker) {
            marked = true;
            continue;
        }
        // "<computer>/<stamp>/<slot file>", and nothing else: a file of the player's own or a
        // leftover of a sync tool is left where it is and never taken for a backup.
        const wxArrayString parts = wxSplit(file.path, '/', '\0');
        // The count is checked first, as the other tests index the parts. The computer's folder
        // may have any name: backups of other computers are listed too, and Surveyed tells them
        // apart.
        if (parts.size() != 3 || IsLeftBySyncTool(parts[1]) || IsLeftBySyncTool(parts[2]) ||
            SlotFromEntryName(parts[2]).empty())
            continue;
        survey.backups.push_back({parts[0], parts[1], parts[2], file.size});
    }
    if (!marked) {
        if (!claim) {
            // The listing did not show the marker, so it is fetched by name: that either finds it
            // after all or gives the failure with its words for the player.
            survey.reached = CheckMarker(place);
            if (!survey.reached)
                return survey;
        } else if (survey.reached = PutMarker(place); !survey.reached) {
            return survey;
        } else {
            survey.claimed = true;
        }
    }
    survey.freeBytes = place.FreeBytes();
    return survey;
}

// Runs on the worker and touches nothing but its arguments. Items go in the order given. It ends
// early when stopped, when the room runs out or when the place is gone; a single failed file only
// goes to `notCopied`.
CopyOutcome CopyToPlace(CopyPlace& place, const std::vector<CopyItem>& items,
                        const std::atomic<bool>& stopping,
                        const std::function<void(const std::vector<wxString>& copied)>& progress,
                        const std::function<void()>& pace) {
    CopyOutcome outcome;
    // Whatever the place is now, it is filled only while it holds the marker.
    if (const platform::Result marked = CheckMarker(place); !marked) {
        outcome.failed = marked;
        // A missing marker counts as the place being away, so Passed sets the state that makes the
        // next Tick survey again.
        outcome.away = true;
        return outcome;
    }
    // Asked once and then counted down by each copy's size. Where the place can't tell, no check
    // for room is made and a Put that fails has to show it.
    std::optional<long long> free = place.FreeBytes();
    std::vector<wxString> unheard;
    auto lastHeard = std::chrono::steady_clock::now();
    for (const CopyItem& item : items) {
        // Looked at between files only: a copy under way is finished first.
        if (stopping)
            break;
        if (pace)
            pace();
        // A copy needs its own size and room for its folder's entry; the temporary of a copy
        // that fails is removed, so nothing else is kept back.
        if (free && *free < item.size + 64 * 1024) {
            // The first backup that does not fit ends the job, even if a smaller one behind it
            // would. For 200000 bytes, 265536 must be free.
            outcome.full = true;
            outcome.freeBytes = *free;
            outcome.failed = platform::Result::Failure(
                wxString::Format(_("%s has %s free; the next backup needs %s."), place.Describe(),
                                 Size(*free), Size(item.size)));
            break;
        }
        if (const platform::Result put = place.Put(item.localFile, item.path); !put) {
            if (outcome.failed) // the first failure is told
                outcome.failed = put;
            outcome.notCopied.push_back(item.path);
            // Tells a file that failed by itself from a place that went away: only the second ends
            // the loop, as each further Put would fail too.
            if (!place.Reach()) {
                outcome.away = true;
                break;
            }
            continue;
        }
        if (free)
            *free -= item.size;
        outcome.copied.push_back(item.path);
        unheard.push_back(item.path);
        // Copies are gathered and told at most every 100 ms, so many small files do not flood the
        // receiver with posted calls.
        if (progress && std::chrono::steady_clock::now() - lastHeard >= ProgressEvery) {
            progress(unheard);
            unheard.clear();
            lastHeard = std::chrono::steady_clock::now();
        }
    }
    // The rest must be told before returning: Passed does not read `copied`, so a path not told
    // here would still count as waiting and be copied again.
    if (progress && !unheard.empty())
        progress(unheard);
    return outcome;
}

// `self_` is a shared pointer to a plain pointer to this object: posted calls go through it, and
// Shutdown can cut them off by setting it to null.
SecondCopy::SecondCopy(BackupCatalogue& backups, Options options)
    : backups_(backups), options_(std::move(options)),
      cancel_(std::make_shared<std::atomic<bool>>(false)),
      self_(std::make_shared<SecondCopy*>(this)) {
    if (!options_.makePlace)
        options_.makePlace = MakeCopyPlace;
}

SecondCopy::~SecondCopy() {
    Shutdown();
}

void SecondCopy::Shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    // Set before the worker is stopped, since a pass looks at this flag and not at the worker's
    // own.
    cancel_->store(true);
    *self_ = nullptr;
    worker_.Stop();
}

void SecondCopy::SetPlace(const wxString& setting, const wxString& machine, bool chosenNow) {
    if (shutDown_)
        return;
    // What runs for the place before is told to stop; its results are dropped.
    cancel_->store(true);
    // A new flag, not the old one set back: jobs of the place before share the old one and must go
    // on seeing it set.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    ++generation_;
    // Cleared by hand, because the results that would clear them are now dropped by their
    // generation. `bringing_` is left alone: BringIn's result counts it down in any generation.
    surveying_ = passing_ = passAgain_ = false;
    inPlace_.clear();
    retryLater_.clear();
    placed_.clear();
    told_.clear();
    machine_ = machine;
    // Only a place chosen just now may be given a marker. A place from the settings must already
    // have one, or an empty mount point would be filled in its stead.
    claim_ = chosenNow;
    status_ = Status();
    status_.place = setting;
    // No setting means no second copy, and a null place switches off the other methods.
    place_ = setting.empty() ? nullptr : std::shared_ptr<CopyPlace>(options_.makePlace(setting));
    if (!place_) {
        Changed();
        return;
    }
    status_.reach = Status::Reach::Looking;
    Recount();
    Survey();
}

void SecondCopy::Survey() {
    if (!place_ || surveying_)
        return;
    surveying_ = true;
    const Poster post(options_.post, self_);
    // The job shares ownership of the place, so it stays alive even if SetPlace swaps it while the
    // job runs.
    worker_.Queue([post, place = place_, claim = claim_, cancel = cancel_,
                   generation = generation_](const std::atomic<bool>& stopping) {
        // Nothing is posted here, so `surveying_` is not cleared by this job: SetPlace has done
        // that already, or the object is shutting down.
        if (stopping || *cancel)
            return;
        PlaceSurvey survey = SurveyPlace(*place, claim);
        post([generation, survey = std::move(survey)](SecondCopy& copy) mutable {
            copy.Surveyed(generation, std::move(survey));
        });
    });
}

void SecondCopy::Surveyed(int generation, PlaceSurvey survey) {
    if (generation != generation_)
        return;
    surveying_ = false;
    if (!survey.reached) {
        // What the last look found is kept, so the count of waiting backups still stands while the
        // place is away.
        status_.reach = Status::Reach::Away;
        Tell("away",
             WithReason(wxString::Format(_("The second copy's place %s can't be reached; the "
                                           "backups wait for it."),
                                         status_.place),
                        survey.reached.Words()));
        Recount();
        return;
    }
    // Used up only by a look that succeeded: a newly chosen place that was away at first still
    // gets its marker later.
    claim_ = false;
    status_.reach = Status::Reach::There;
    status_.problem.clear();
    // Forgotten, so that the same trouble is told anew if it comes back after this.
    told_.clear();
    placed_ = std::move(survey.backups);
    // Built anew from the listing, so a copy removed from the place by hand counts as waiting
    // again.
    inPlace_.clear();
    for (const PlacedBackup& placed : placed_) {
        if (placed.machine == machine_)
            inPlace_.insert(Utf8(placed.stamp + "/" + placed.file));
    }
    ++looks_;
    Recount();
    if (status_.waiting > 0)
        Pass();
}

// The backups in the place that this computer lacks, from whichever computer's folder, its own
// included: one deleted here can be brought back.
std::vector<PlacedBackup> SecondCopy::NotHere() const {
    // What this computer's backups are: by stamp and slot's file.
    std::set<std::pair<wxString, wxString>> here;
    backups_.ForEach([&here](BackupId, const Backup& backup) {
        if (backup.slot != 0)
            here.insert({FromUtf8(backup.stamp), SlotFileName(SlotText(backup.slot))});
    });
    std::vector<PlacedBackup> notHere;
    std::set<std::pair<wxString, wxString>> listed;
    // The computer is not part of the comparison. The same stamp and file in two computers'
    // folders give one entry, the first listed.
    for (const PlacedBackup& placed : placed_) {
        if (!here.count({placed.stamp, placed.file}) &&
            listed.insert({placed.stamp, placed.file}).second)
            notHere.push_back(placed);
    }
    std::sort(notHere.begin(), notHere.end(), [](const PlacedBackup& a, const PlacedBackup& b) {
        const wxDateTime ta = StampTime(a.stamp), tb = StampTime(b.stamp);
        // Stamps that can't be read as a time go last. The others run newest first, with the path
        // deciding between equals so that the order is the same each time.
        if (ta.IsValid() != tb.IsValid())
            return ta.IsValid();
        if (ta.IsValid() && ta != tb)
            return ta > tb;
        return a.Path() < b.Path();
    });
    return notHere;
}

// A backup's key among this computer's in the place: "<stamp>/<slot file>" (UTF-8), made without
// a wxString, since a count goes over every backup.
std::string SecondCopy::KeyOf(const Backup& backup) {
    // Must be spelled as the file is named in the place, since Surveyed makes its keys from the
    // names found there. Otherwise the backup would look as if it were missing after every look.
    return backup.stamp + "/GTASAsf" + std::to_string(backup.slot) + ".b";
}

std::string SecondCopy::KeyOfPath(const wxString& path) const {
    // Cuts off the computer's folder and its slash: "MyPC-0000002a/<stamp>/GTASAsf3.b" loses 14
    // characters. The path must begin with `machine_`, which holds for the paths made in Waiting
    // as long as the generation is the same.
    return Utf8(path.Mid(machine_.length() + 1));
}

// Returns how many wait in all, not how many became items. `forPass` leaves out those that failed
// in this run, while a plain count includes them.
size_t SecondCopy::Waiting(bool forPass, size_t most, std::vector<CopyItem>* items) const {
    if (machine_.empty())
        return 0;
    // The waiting ones by when they were made, newest first; only the first `most` become items.
    std::vector<std::pair<long long, BackupId>> waiting;
    backups_.ForEach([&](BackupId id, const Backup& backup) {
        if (backup.slot == 0 || backup.size < 0)
            return;
        const std::string key = KeyOf(backup);
        if (!inPlace_.count(key) && !(forPass && retryLater_.count(key)))
            waiting.emplace_back(backup.made, id);
    });
    if (items) {
        const size_t taken = std::min(most, waiting.size());
        // Only the part that is taken gets sorted, as thousands may wait for a chunk of 50.
        // Backups made at the same time go by their stamp, later first.
        std::partial_sort(waiting.begin(), waiting.begin() + static_cast<long>(taken),
                          waiting.end(), [this](const auto& a, const auto& b) {
                              if (a.first != b.first)
                                  return a.first > b.first;
                              return backups_.Get(a.second).stamp > backups_.Get(b.second).stamp;
                          });
        items->clear();
        for (size_t i = 0; i < taken; ++i) {
            const Backup& backup = backups_.Get(waiting[i].second);
            items->push_back({backups_.CopyPath(waiting[i].second),
                              machine_ + "/" + FromUtf8(KeyOf(backup)), backup.size});
        }
    }
    return waiting.size();
}

void SecondCopy::Recount() {
    const size_t waiting = place_ ? Waiting(false) : 0;
    // The progress numbers start over only when nothing waits and no job runs, so they span all
    // chunks of a long copy.
    if (waiting == 0 && !passing_) {
        status_.passDone = 0;
        status_.passTotal = 0;
    }
    status_.waiting = waiting;
    status_.counting = place_ && backups_.IsBusy();
    Changed();
}

// Starts one chunk if the place is there and nothing else runs for it. `passing_` stays set until
// Passed, so two chunks never overlap and no backup is taken twice.
void SecondCopy::Pass() {
    if (!place_ || status_.reach != Status::Reach::There)
        return;
    if (passing_ || surveying_) {
        passAgain_ = true;
        return;
    }
    std::vector<CopyItem> items;
    const size_t waiting = Waiting(true, PassChunk, &items);
    // Those that failed in this run still wait for the player's eyes, though no chunk takes them:
    // 117 to copy and 3 failed show as 120.
    status_.waiting = waiting + retryLater_.size();
    if (items.empty()) {
        Recount();
        return;
    }
    if (status_.passTotal == 0) {
        status_.passDone = 0;
        status_.passTotal = status_.waiting;
    } else {
        // Grows when backups are made meanwhile and never shrinks. Of 120, with 50 done and 70
        // waiting, it stays 120; with one new backup it becomes 121.
        status_.passTotal = std::max(status_.passTotal, status_.passDone + waiting);
    }
    passing_ = true;
    passAgain_ = false;
    Changed();
    const Poster post(options_.post, self_);
    worker_.Queue([post, place = place_, cancel = cancel_, generation = generation_,
                   items = std::move(items),
                   pace = options_.pace](const std::atomic<bool>& stopping) {
        // The worker's stop and the place's change both set `cancel`.
        (void)stopping;
        // The progress calls are posted before the outcome, and Passed relies on Copied having run
        // first: it picks the next chunk by what `inPlace_` holds.
        const CopyOutcome outcome = CopyToPlace(
            *place, items, *cancel,
            [&](const std::vector<wxString>& copied) {
                post([generation, copied](SecondCopy& copy) { copy.Copied(generation, copied); });
            },
            pace);
        post([generation, outcome](SecondCopy& copy) { copy.Passed(generation, outcome); });
    });
}

void SecondCopy::Copied(int generation, const std::vector<wxString>& copied) {
    if (generation != generation_)
        return;
    for (const wxString& path : copied)
        inPlace_.insert(KeyOfPath(path));
    status_.passDone += copied.size();
    // The counts are unsigned: without the check, a recount made in between could lead to a
    // subtraction below zero and a huge number.
    status_.waiting = status_.waiting > copied.size() ? status_.waiting - copied.size() : 0;
    Changed();
}

// Ends a chunk and decides how to go on. The run of chunks comes to an end because each file tried
// is then either in `inPlace_` or in `retryLater_`, and Pass skips both.
void SecondCopy::Passed(int generation, const CopyOutcome& outcome) {
    if (generation != generation_)
        return;
    passing_ = false;
    if (outcome.away)
        status_.reach = Status::Reach::Away;
    // What failed is tried again at the next tick, not in this run of chunks.
    for (const wxString& path : outcome.notCopied)
        retryLater_.insert(KeyOfPath(path));
    if (outcome.full) {
        // Told once: the free bytes change at every tick, the problem does not.
        Tell("full", WithReason(_("The second copy's place is full; the backups wait for room."),
                                outcome.failed.Words()));
    } else if (outcome.away) {
        Tell("away",
             WithReason(wxString::Format(_("The second copy's place %s can't be reached; the "
                                           "backups wait for it."),
                                         status_.place),
                        outcome.failed.Words()));
    } else if (!outcome.failed) {
        // The reason is part of the kind, so a new reason is told while the same one at each tick
        // is not.
        Tell("failed:" + outcome.failed.Words(),
             WithReason(wxString::Format(_("A backup could not be copied to the second copy's "
                                           "place %s; it is tried again later."),
                                         status_.place),
                        outcome.failed.Words()));
    } else if (retryLater_.empty()) {
        // Only when no earlier chunk of this run left a failure: a later chunk that went well must
        // not wipe out its message.
        status_.problem.clear();
        told_.clear();
    }
    // More waits (the rest of a long first copy, or a backup made meanwhile): the next chunk,
    // unless the place is away or full, which the next tick looks at again. (Pass counts what
    // waits as it takes the chunk.)
    if (!outcome.away && !outcome.full && status_.reach == Status::Reach::There)
        Pass();
    else
        Recount();
}

void SecondCopy::Tick() {
    if (!place_ || shutDown_ || IsBusy())
        return;
    // Gives the files that failed another try, in this tick's pass or in the one that follows a
    // survey.
    retryLater_.clear();
    if (status_.reach == Status::Reach::Away || status_.reach == Status::Reach::Looking) {
        Survey();
        return;
    }
    Recount();
    if (status_.waiting > 0)
        Pass();
}

// While a chunk runs, the new backup is only counted; it goes into the next chunk, at its front as
// the newest. While the place is away, it waits for the next successful look.
void SecondCopy::Made(BackupId) {
    if (!place_ || shutDown_)
        return;
    Recount();
    if (status_.reach == Status::Reach::There)
        Pass();
}

// Copies one backup from the place into a new folder here. Without a place `done` is called at
// once, otherwise later by a posted call. `bringing_` goes up here and down there.
void SecondCopy::BringIn(const PlacedBackup& backup, const wxString& userFolder,
                         std::function<void(const platform::Result&)> done) {
    if (!place_ || shutDown_) {
        done(platform::Result::Failure(_("No second copy is chosen.")));
        return;
    }
    ++bringing_;
    Changed();
    const Poster post(options_.post, self_);
    // Takes no cancel flag: a change of place does not stop it, and it finishes with the place it
    // was asked for.
    worker_.Queue([post, place = place_, backup, userFolder, generation = generation_,
                   done = std::move(done)](const std::atomic<bool>&) {
        // Under its own stamp where that is free here, else the next free second after it.
        const wxDateTime time = StampTime(backup.stamp);
        wxString stamp = backup.stamp;
        // The folder may thus get a later name than in the place. A stamp that is no time has no
        // next second, so it is used as it is or not at all.
        if (time.IsValid())
            stamp = FreeStamp(userFolder, time);
        else if (platform::ExistsNoFollow(BackupFolderPath(userFolder, stamp)))
            stamp.clear();
        platform::Result result = platform::Result::Success();
        if (stamp.empty())
            result = platform::Result::Failure(
                wxString::Format(_("A backup named %s is here already."), backup.stamp));
        const wxString folder = stamp.empty() ? wxString() : BackupFolderPath(userFolder, stamp);
        if (result)
            result = platform::MakeFolder(folder);
        if (result) {
            // If the fetch fails, the new folder is removed only if empty, so nothing that lies in
            // it is deleted.
            result = place->Fetch(backup.Path(), folder + wxFILE_SEP_PATH + backup.file);
            if (!result)
                (void)platform::RemoveFolderIfEmpty(folder);
        }
        post([generation, result, done](SecondCopy& copy) {
            --copy.bringing_;
            // The folder was made without the catalogue, so it is asked to look. The count and
            // `done` are handled whatever the generation, since the caller still waits for its
            // answer.
            if (result && generation == copy.generation_)
                copy.backups_.LookForOutsideChanges();
            done(result);
            copy.Changed();
        });
    });
}

// The status takes the newest words each time, but the callback hears of a problem only when its
// kind changes. A full place whose free bytes differ at every tick is therefore announced once.
void SecondCopy::Tell(const wxString& kind, const wxString& problem) {
    status_.problem = problem;
    if (kind == told_)
        return;
    told_ = kind;
    if (onProblem_)
        onProblem_(problem, kind == "away");
}

void SecondCopy::Changed() {
    if (onChange_)
        onChange_();
}

} // namespace saves

#include "core/saves/BackupCatalogue.h"

#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "core/platform/Trash.h"
#include "core/saves/SaveSlots.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <set>
#include <utility>

namespace saves {

struct BackupCatalogue::Shared {
    BackupCatalogue* catalogue = nullptr;
};

namespace {

using Steady = std::chrono::steady_clock;
// How often long work tells how far it is, and hands over what it found out.
constexpr auto ReportEvery = std::chrono::milliseconds(100);

std::string Utf8(const wxString& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

wxString FromUtf8(const std::string& text) {
    return wxString::FromUTF8(text.data(), text.size());
}

bool KeyLess(const Backup& a, const Backup& b) {
    return a.folder != b.folder ? a.folder < b.folder : a.stamp < b.stamp;
}

// `a` was made after `b`: by when each was made, then (for two of the same moment) by the time
// their names tell, then by name.
bool MadeAfter(const Backup& a, const Backup& b) {
    if (a.made != b.made)
        return a.made > b.made;
    if (a.time != b.time)
        return a.time > b.time;
    if (a.stamp != b.stamp)
        return a.stamp > b.stamp;
    return a.folder < b.folder;
}

bool SameCopy(const Backup& a, const Backup& b) {
    return a.size == b.size && a.modified == b.modified && a.changeKey == b.changeKey &&
           a.slot == b.slot;
}

// A backup as the folder listing describes it. What the index holds of an unchanged copy saves
// reading it; otherwise its first bytes give the name, and whether it is whole is left to check
// (only a slot's copy of a save's size can be).
Backup Describe(const platform::Subfolder& folder, const wxString& backups, uint8_t index,
                const std::unordered_map<std::string, IndexRecord>* known) {
    Backup backup;
    backup.live = true;
    backup.folder = index;
    backup.stamp = Utf8(folder.name);
    backup.time = StampNumber(backup.stamp);
    backup.whole = Wholeness::NotWhole;
    if (folder.firstEntry.empty())
        return backup;
    const wxString slot = SlotFromEntryName(folder.firstEntry);
    backup.slot = slot.empty() ? 0 : static_cast<uint8_t>(slot[0].GetValue() - '0');
    backup.size = folder.firstSize;
    backup.modified = folder.firstModifiedMs;
    backup.changeKey = folder.firstChangeKey;
    // Unless the index recorded when it was made: its copy's own time.
    backup.made = backup.size >= 0 ? backup.modified : 0;
    if (known) {
        const auto record = known->find(backup.stamp);
        if (record != known->end() && record->second.slot == backup.slot &&
            record->second.size == backup.size && record->second.modified == backup.modified &&
            record->second.changeKey == backup.changeKey && backup.size >= 0) {
            backup.name = record->second.name;
            backup.whole = record->second.whole ? Wholeness::Whole : Wholeness::NotWhole;
            backup.facts = record->second.facts;
            if (record->second.made > 0)
                backup.made = record->second.made;
            return backup;
        }
    }
    const wxString copy =
        platform::JoinPath(platform::JoinPath(backups, folder.name), folder.firstEntry);
    // The name from the first bytes the listing read, or else from the copy itself.
    backup.name =
        Utf8(!folder.firstHead.empty() || backup.size <= 0 ? SaveNameFromHead(folder.firstHead)
                                                           : ReadSaveName(copy));
    if (backup.slot != 0 && backup.size == SaveSize)
        backup.whole = Wholeness::Unknown;
    return backup;
}

// The slot's copy of `backup`, kept in the backups folder `backups`.
wxString CopyIn(const wxString& backups, const Backup& backup) {
    return platform::JoinPath(platform::JoinPath(backups, FromUtf8(backup.stamp)),
                              SlotFileName(SlotText(backup.slot)));
}

// One read of the copy tells whether it is whole, and what it tells of itself.
void Check(const wxString& backups, Backup& backup) {
    const SaveDetails details =
        ReadSaveDetails(platform::ReadFilePart(CopyIn(backups, backup), 0, WholeSaveReadSize));
    backup.whole = details.whole ? Wholeness::Whole : Wholeness::NotWhole;
    backup.facts = FactsOf(details);
}

// The backup folder `name` of the backups folder `backups` (the `index`th), read whole: its
// description, and its copy checked where that is what tells.
Backup ReadOne(const wxString& backups, uint8_t index, const wxString& name) {
    Backup backup =
        Describe(platform::ReadSubfolder(backups, name, SaveNameEnd), backups, index, nullptr);
    if (backup.whole == Wholeness::Unknown)
        Check(backups, backup);
    return backup;
}

IndexRecord RecordOf(const Backup& backup) {
    IndexRecord record;
    record.slot = backup.slot;
    record.size = backup.size;
    record.modified = backup.modified;
    record.changeKey = backup.changeKey;
    record.whole = backup.whole == Wholeness::Whole;
    record.facts = backup.facts;
    record.name = backup.name;
    record.made = backup.made;
    return record;
}

// `index` with what is known of `entries` (of the backups folders `folders`) in place of what it
// held of those folders; a record of a backup still unchecked is kept where its copy is unchanged.
void Learn(BackupIndex& index, const std::vector<wxString>& folders,
           const std::vector<Backup>& entries) {
    std::vector<std::unordered_map<std::string, IndexRecord>> fresh(folders.size());
    for (const Backup& backup : entries) {
        if (!backup.live || backup.size < 0 || backup.folder >= folders.size())
            continue;
        auto& records = fresh[backup.folder];
        if (backup.whole != Wholeness::Unknown) {
            records[backup.stamp] = RecordOf(backup);
            continue;
        }
        const auto& before = index[Utf8(folders[backup.folder])];
        const auto record = before.find(backup.stamp);
        if (record != before.end() && record->second.size == backup.size &&
            record->second.modified == backup.modified &&
            record->second.changeKey == backup.changeKey)
            records[backup.stamp] = record->second;
    }
    for (size_t i = 0; i < folders.size(); ++i)
        index[Utf8(folders[i])] = std::move(fresh[i]);
}

} // namespace

long long StampNumber(const std::string& stamp) {
    // year-month-day_hh-mm-ss: the date without leading zeros, the time with two digits each.
    size_t at = 0;
    auto number = [&](size_t most, bool twoDigits, long long& value) {
        const size_t start = at;
        value = 0;
        while (at < stamp.size() && at - start < most && stamp[at] >= '0' && stamp[at] <= '9')
            value = value * 10 + (stamp[at++] - '0');
        const size_t digits = at - start;
        return twoDigits ? digits == 2 : digits > 0 && (digits == 1 || stamp[start] != '0');
    };
    auto sign = [&](char c) { return at < stamp.size() && stamp[at++] == c; };
    long long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(6, false, year) || !sign('-') || !number(2, false, month) || !sign('-') ||
        !number(2, false, day) || !sign('_') || !number(2, true, hour) || !sign('-') ||
        !number(2, true, minute) || !sign('-') || !number(2, true, second) || at != stamp.size())
        return 0;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1] ||
        (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59)
        return 0;
    return ((((year * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

BackupCatalogue::BackupCatalogue(Options options)
    : options_(std::move(options)), generation_(std::make_shared<std::atomic<int>>(0)),
      shared_(std::make_shared<Shared>()) {
    shared_->catalogue = this;
    // The player's own words are never written over: a damaged file is moved aside first.
    marksPath_ = BackupMarksPathBeside(options_.indexPath);
    if (ReadBackupMarks(marksPath_, marks_) == MarksFile::Damaged) {
        wxLogNull quiet;
        const wxString aside = platform::FreeNameLike(marksPath_, "damaged");
        if (platform::MoveFileNoReplace(marksPath_, aside)) {
            marksProblem_ = wxString::Format(
                _("The pins and notes of the backups could not be read: the file was damaged. "
                  "It has been set aside as %s."),
                aside);
        } else {
            marksProblem_ = wxString::Format(
                _("The pins and notes of the backups could not be read: %s is damaged. New "
                  "pins and notes are not kept until it is moved away."),
                marksPath_);
            marksPath_.clear(); // still in the way: nothing is written over it
        }
    }
}

void BackupCatalogue::SetFolders(std::vector<wxString> folders) {
    folders_ = std::move(folders);
    folderKeys_.clear();
    for (const wxString& folder : folders_)
        folderKeys_.push_back(Utf8(folder));
}

const BackupMark* BackupCatalogue::MarkOf(BackupId id) const {
    if (!Has(id) || marks_.empty() || entries_[id].folder >= folderKeys_.size())
        return nullptr;
    const auto folder = marks_.find(folderKeys_[entries_[id].folder]);
    if (folder == marks_.end())
        return nullptr;
    const auto mark = folder->second.find(entries_[id].stamp);
    return mark == folder->second.end() || mark->second.Empty() ? nullptr : &mark->second;
}

BackupMark* BackupCatalogue::MarkFor(BackupId id) {
    if (!Has(id) || entries_[id].folder >= folderKeys_.size())
        return nullptr;
    return &marks_[folderKeys_[entries_[id].folder]][entries_[id].stamp];
}

bool BackupCatalogue::KeepMarks(wxString* why) {
    if (marksPath_.empty()) {
        if (why)
            *why = _("The file of pins and notes is damaged and still in the way.");
        return false;
    }
    const platform::Result written = WriteBackupMarks(marksPath_, marks_);
    if (!written && why)
        *why = written.Words();
    return written.Ok();
}

bool BackupCatalogue::SetPinned(BackupId id, bool pinned, wxString* why) {
    BackupMark* mark = MarkFor(id);
    if (!mark)
        return false;
    const BackupMark before = *mark;
    mark->pinned = pinned;
    if (!KeepMarks(why)) {
        *mark = before;
        return false;
    }
    if (listener_)
        listener_->Changed(id);
    return true;
}

bool BackupCatalogue::SetNote(BackupId id, const wxString& note, wxString* why) {
    BackupMark* mark = MarkFor(id);
    if (!mark)
        return false;
    const BackupMark before = *mark;
    // One line: what the list and the tooltip show.
    wxString line = note;
    line.Replace("\r", " ");
    line.Replace("\n", " ");
    line.Trim().Trim(false);
    mark->note = Utf8(line);
    if (!KeepMarks(why)) {
        *mark = before;
        return false;
    }
    if (listener_)
        listener_->Changed(id);
    return true;
}

size_t BackupCatalogue::PinnedCount() const {
    size_t pinned = 0;
    for (size_t i = 0; i < folderKeys_.size(); ++i) {
        const auto folder = marks_.find(folderKeys_[i]);
        if (folder == marks_.end())
            continue;
        for (const auto& [stamp, mark] : folder->second) {
            if (mark.pinned && Find(static_cast<uint8_t>(i), stamp) != NoBackup)
                ++pinned;
        }
    }
    return pinned;
}

wxString BackupCatalogue::TakeMarksProblem() {
    wxString problem;
    problem.swap(marksProblem_);
    return problem;
}

long long BackupCatalogue::TotalBytes() const {
    long long bytes = 0;
    for (const BackupId id : byKey_)
        bytes += std::max(0LL, entries_[id].size);
    return bytes;
}

BackupCatalogue::~BackupCatalogue() {
    Shutdown();
}

void BackupCatalogue::PostStep(std::function<void(BackupCatalogue&)> step) {
    std::weak_ptr<Shared> shared = shared_;
    options_.post([shared, step = std::move(step)] {
        if (const auto alive = shared.lock(); alive && alive->catalogue)
            step(*alive->catalogue);
    });
}

void BackupCatalogue::SetWork(CatalogueWork::Kind kind, size_t done, size_t total) {
    work_ = {kind, done, total};
    if (listener_)
        listener_->Working(work_);
}

void BackupCatalogue::Load(const wxString& userFolder, bool clearLeftovers) {
    if (shutDown_)
        return;
    const int generation = ++*generation_;
    if (userFolder != userFolder_) {
        // What was learned of the folder left is kept before its backups leave the catalogue.
        if (unsaved_)
            SaveIndex();
        userFolder_ = userFolder;
        if (listener_)
            listener_->Resetting();
        Replace({});
        if (listener_)
            listener_->Reset();
    }
    SetFolders(BackupsFolders(userFolder));
    // The watches begin before the reading, so that what changes meanwhile is looked at after.
    changes_.clear();
    for (const wxString& folder : folders_) {
        changes_.push_back(std::make_unique<platform::FolderChanges>());
        changes_.back()->MaybeChanged(folder);
    }
    loading_ = true;
    lookAgain_ = false;
    SetWork(CatalogueWork::Kind::Reading, 0, 0);

    const std::vector<wxString> folders = folders_;
    const wxString indexPath = options_.indexPath;
    const auto pace = options_.pace;
    const auto generations = generation_;
    worker_.Queue([this, folders, indexPath, pace, generations, generation,
                   clearLeftovers](const std::atomic<bool>& stopping) {
        wxLogNull quiet; // nothing here is the player's to be told
        auto given = [&] { return stopping || *generations != generation; };
        auto lastReport = Steady::now();
        auto due = [&lastReport] {
            if (Steady::now() - lastReport < ReportEvery)
                return false;
            lastReport = Steady::now();
            return true;
        };
        BackupIndex index = ReadBackupIndex(indexPath);
        auto entries = std::make_shared<std::vector<Backup>>();
        bool learned = false;
        for (size_t i = 0; i < folders.size() && i <= UINT8_MAX; ++i) {
            const auto known = index.find(Utf8(folders[i]));
            const auto* records = known == index.end() ? nullptr : &known->second;
            platform::ForEachSubfolder(
                folders[i], 0, clearLeftovers, true, [&](const platform::Subfolder& folder) {
                    if (given())
                        return false;
                    if (pace)
                        pace();
                    // Only folders with temporaries or nothing in them need a closer look.
                    if (clearLeftovers && (folder.firstEntry.empty() || folder.holdsTemporaries) &&
                        ClearLeftoversIn(folders[i], folder.name))
                        return true;
                    entries->push_back(
                        Describe(folder, folders[i], static_cast<uint8_t>(i), records));
                    learned = learned || entries->back().whole == Wholeness::Unknown;
                    if (due()) {
                        const size_t done = entries->size();
                        PostStep([generation, done](BackupCatalogue& catalogue) {
                            if (*catalogue.generation_ == generation)
                                catalogue.SetWork(CatalogueWork::Kind::Reading, done, 0);
                        });
                    }
                    return true;
                });
        }
        if (given())
            return;
        std::sort(entries->begin(), entries->end(), KeyLess);
        std::vector<size_t> unchecked;
        for (size_t i = 0; i < entries->size(); ++i) {
            if ((*entries)[i].whole == Wholeness::Unknown)
                unchecked.push_back(i);
        }
        // The rows are shown at once (a copy of their own: the worker goes on with these);
        // whether each unchecked copy is whole follows.
        auto shown = std::make_shared<std::vector<Backup>>(*entries);
        PostStep([generation, shown, total = unchecked.size()](BackupCatalogue& catalogue) {
            if (*catalogue.generation_ != generation)
                return;
            catalogue.loading_ = false;
            catalogue.Take(std::move(*shown));
            catalogue.SetWork(total ? CatalogueWork::Kind::Checking : CatalogueWork::Kind::None, 0,
                              total);
            if (catalogue.lookAgain_) {
                catalogue.lookAgain_ = false;
                catalogue.changes_.clear(); // looked at again from the start
                catalogue.LookForOutsideChanges();
            }
        });
        std::vector<Backup> checked;
        auto handOver = [&](size_t done) {
            PostStep([generation, done, total = unchecked.size(),
                      batch = std::move(checked)](BackupCatalogue& catalogue) {
                if (*catalogue.generation_ != generation)
                    return;
                catalogue.Apply(batch);
                catalogue.SetWork(done < total ? CatalogueWork::Kind::Checking
                                               : CatalogueWork::Kind::None,
                                  done, total);
                // Every copy read and checked: a cap on backups takes what is beyond it.
                if (done >= total)
                    catalogue.TrimToKeepNewest(0);
            });
            checked.clear();
        };
        size_t done = 0;
        for (const size_t at : unchecked) {
            if (given())
                break;
            if (pace)
                pace();
            Backup& backup = (*entries)[at];
            Check(folders[backup.folder], backup);
            checked.push_back(backup);
            ++done;
            if (due())
                handOver(done);
        }
        if (!given())
            handOver(done);
        // What was learned is kept, also when the program ends before every copy is checked.
        size_t records = 0;
        for (size_t i = 0; i < folders.size(); ++i) {
            const auto known = index.find(Utf8(folders[i]));
            records += known == index.end() ? 0 : known->second.size();
        }
        if (learned || records != entries->size()) {
            Learn(index, folders, *entries);
            WriteBackupIndex(indexPath, index);
        }
    });
}

void BackupCatalogue::Apply(const std::vector<Backup>& checked) {
    for (const Backup& result : checked) {
        const BackupId id = Find(result.folder, result.stamp);
        if (!Has(id) || entries_[id].changeKey != result.changeKey ||
            entries_[id].modified != result.modified || entries_[id].size != result.size ||
            entries_[id].whole == result.whole)
            continue;
        entries_[id].whole = result.whole;
        entries_[id].facts = result.facts;
        if (listener_)
            listener_->Changed(id);
    }
}

void BackupCatalogue::LookForOutsideChanges() {
    if (shutDown_ || folders_.empty())
        return;
    if (changes_.size() != folders_.size()) {
        changes_.clear();
        for (size_t i = 0; i < folders_.size(); ++i)
            changes_.push_back(std::make_unique<platform::FolderChanges>());
    }
    bool changed = false;
    for (size_t i = 0; i < folders_.size(); ++i)
        changed = changes_[i]->MaybeChanged(folders_[i]) || changed;
    if (!changed && !lookAgain_)
        return;
    if (IsBusy() || rescanning_) {
        lookAgain_ = true;
        return;
    }
    lookAgain_ = false;
    rescanning_ = true;
    const std::vector<wxString> folders = folders_;
    const int generation = *generation_;
    worker_.Queue([this, folders, generation](const std::atomic<bool>& stopping) {
        wxLogNull quiet;
        std::vector<std::vector<std::string>> names(folders.size());
        for (size_t i = 0; i < folders.size() && !stopping; ++i) {
            for (const wxString& name : platform::ListSubfolderNames(folders[i]))
                names[i].push_back(Utf8(name));
            std::sort(names[i].begin(), names[i].end());
        }
        if (stopping)
            return;
        PostStep([generation, names = std::move(names)](BackupCatalogue& catalogue) {
            catalogue.rescanning_ = false;
            if (*catalogue.generation_ != generation || catalogue.IsBusy())
                return;
            catalogue.MergeListing(names);
            if (catalogue.lookAgain_)
                catalogue.LookForOutsideChanges();
        });
    });
}

void BackupCatalogue::MergeListing(const std::vector<std::vector<std::string>>& names) {
    // Both sides are in the same order (folder, then name): one walk finds what went and what
    // came.
    std::vector<BackupId> gone;
    std::vector<std::pair<uint8_t, std::string>> came;
    size_t at = 0;
    for (size_t folder = 0; folder < names.size(); ++folder) {
        size_t n = 0;
        while (n < names[folder].size() ||
               (at < byKey_.size() && entries_[byKey_[at]].folder == folder)) {
            const bool haveEntry = at < byKey_.size() && entries_[byKey_[at]].folder == folder;
            const bool haveName = n < names[folder].size();
            if (haveEntry && (!haveName || entries_[byKey_[at]].stamp < names[folder][n])) {
                gone.push_back(byKey_[at++]);
            } else if (haveName && (!haveEntry || names[folder][n] < entries_[byKey_[at]].stamp)) {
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
        if (platform::ExistsNoFollow(
                platform::JoinPath(folders_[entries_[id].folder], FromUtf8(entries_[id].stamp))))
            continue;
        if (listener_)
            listener_->Removing(id);
        Erase(id);
    }
    if (came.empty())
        return;
    const std::vector<wxString> folders = folders_;
    const int generation = *generation_;
    worker_.Queue([this, folders, generation, came](const std::atomic<bool>& stopping) {
        wxLogNull quiet;
        auto found = std::make_shared<std::vector<Backup>>();
        for (const auto& [folder, name] : came) {
            if (stopping)
                return;
            found->push_back(ReadOne(folders[folder], folder, FromUtf8(name)));
        }
        PostStep([generation, found](BackupCatalogue& catalogue) {
            if (*catalogue.generation_ != generation)
                return;
            for (Backup& backup : *found) {
                // Gone again meanwhile, or known by now: nothing to add.
                if (catalogue.Find(backup.folder, backup.stamp) != NoBackup ||
                    !platform::ExistsNoFollow(platform::JoinPath(catalogue.folders_[backup.folder],
                                                                 FromUtf8(backup.stamp))))
                    continue;
                const BackupId id = catalogue.Insert(std::move(backup));
                catalogue.unsaved_ = true;
                if (catalogue.listener_)
                    catalogue.listener_->Added(id);
            }
        });
    });
}

BackupId BackupCatalogue::AddMade(const wxString& stamp, int slot, bool whole, bool trim) {
    if (folders_.empty())
        return NoBackup;
    const platform::Subfolder folder = platform::ReadSubfolder(folders_[0], stamp, SaveNameEnd);
    if (folder.firstEntry.empty())
        return NoBackup;
    Backup backup = Describe(folder, folders_[0], 0, nullptr);
    if (backup.slot != slot)
        return NoBackup;
    backup.whole = whole ? Wholeness::Whole : Wholeness::NotWhole;
    if (whole)
        backup.facts = FactsOf(ReadSaveDetails(
            platform::ReadFilePart(CopyIn(folders_[0], backup), 0, WholeSaveReadSize)));
    // Made now, and never before a backup made earlier, whatever the clock says now: a clock set
    // back, or a copy of a later time, does not make the newest backup look old.
    backup.made = std::max(wxGetUTCTimeMillis().GetValue(), latestMade_ + 1);
    const BackupId known = Find(0, backup.stamp);
    if (known != NoBackup) {
        if (listener_)
            listener_->Removing(known);
        Erase(known);
    }
    const BackupId id = Insert(std::move(backup));
    lastMade_[static_cast<size_t>(slot)] = id;
    unsaved_ = true;
    if (listener_)
        listener_->Added(id);
    if (trim)
        TrimToKeepNewest(slot);
    return id;
}

void BackupCatalogue::Refresh(BackupId id) {
    if (!Has(id))
        return;
    const Backup& known = entries_[id];
    const wxString& backups = folders_[known.folder];
    if (!platform::ExistsNoFollow(platform::JoinPath(backups, FromUtf8(known.stamp)))) {
        Forget(id);
        return;
    }
    Backup fresh = ReadOne(backups, known.folder, FromUtf8(known.stamp));
    if (SameCopy(known, fresh))
        fresh.made = known.made;
    entries_[id] = std::move(fresh);
    unsaved_ = true;
    if (listener_)
        listener_->Changed(id);
}

void BackupCatalogue::Forget(BackupId id) {
    if (!Has(id))
        return;
    if (listener_)
        listener_->Removing(id);
    Erase(id);
}

BackupCatalogue::Amount BackupCatalogue::AmountOf(const std::vector<BackupId>& ids) const {
    Amount amount;
    std::set<int> slots;
    for (const BackupId id : ids) {
        if (!Has(id))
            continue;
        ++amount.count;
        amount.bytes += std::max(0LL, entries_[id].size);
        if (entries_[id].slot != 0)
            slots.insert(entries_[id].slot);
    }
    amount.slots.assign(slots.begin(), slots.end());
    return amount;
}

std::vector<BackupId> BackupCatalogue::Everything(bool leavePinned) const {
    std::vector<BackupId> ids;
    ids.reserve(byKey_.size());
    for (const BackupId id : byKey_) {
        if (!leavePinned || !IsPinned(id))
            ids.push_back(id);
    }
    return ids;
}

BackupCatalogue::Target BackupCatalogue::TargetOf(BackupId id) const {
    const Backup& backup = entries_[id];
    Target target;
    target.folder = backup.folder;
    target.stamp = backup.stamp;
    target.slot = backup.slot;
    target.size = backup.size;
    target.modified = backup.modified;
    return target;
}

std::vector<BackupCatalogue::Target>
BackupCatalogue::TargetsOf(const std::vector<BackupId>& ids) const {
    std::vector<Target> targets;
    for (const BackupId id : ids) {
        if (Has(id))
            targets.push_back(TargetOf(id));
    }
    return targets;
}

void BackupCatalogue::Delete(std::vector<BackupId> ids, RemovalDone done) {
    if (!shutDown_ && !folders_.empty())
        RemoveOnWorker(TargetsOf(ids), RemovalKind::ToTrash, {}, std::move(done));
}

void BackupCatalogue::DeleteForGood(std::vector<BackupId> ids, RemovalDone done) {
    if (!shutDown_ && !folders_.empty())
        RemoveOnWorker(TargetsOf(ids), RemovalKind::ForGood, {}, std::move(done));
}

namespace {

// What became of one backup on the worker.
enum class Fate { Gone, Stayed, NoTrash, Failed };

// Remove the slot's copy of the backup `target` in its folder `folder`, unless it is no longer
// the copy that was known, and then the folder if nothing else is in it. Gone when the folder
// went; Stayed when it holds something else (or the copy changed); Failed with `why` when the
// system refused.
template <class Target>
Fate RemoveOwnCopy(const wxString& folder, const Target& target, wxString& why) {
    if (target.slot != 0 && target.size >= 0) {
        const wxString copy = platform::JoinPath(folder, SlotFileName(SlotText(target.slot)));
        // (Its size and time: what changes with its bytes. Not its change time, which moves
        // when another name of the same file goes, as a tool that links alike files makes.)
        const platform::FileFacts now = platform::FactsOfFile(copy);
        if (now.size != target.size || now.modifiedMs != target.modified)
            return Fate::Stayed; // not the copy that was known: it is read again, not removed
        if (const platform::Result removed = platform::RemoveFile(copy); !removed) {
            why = removed.Words();
            return Fate::Failed;
        }
    }
    // Whatever else is in it (a file of the player's) keeps the folder.
    return platform::RemoveFolderIfEmpty(folder) ? Fate::Gone : Fate::Stayed;
}

} // namespace

void BackupCatalogue::RemoveOnWorker(std::vector<Target> targets, RemovalKind kind,
                                     std::vector<Target> keepers, RemovalDone done) {
    ++removing_;
    SetWork(CatalogueWork::Kind::Deleting, 0, targets.size());
    const std::vector<wxString> folders = folders_;
    const int generation = *generation_;
    const auto pace = options_.pace;
    worker_.Queue([this, folders, generation, pace, kind, targets = std::move(targets),
                   keepers = std::move(keepers),
                   done = std::move(done)](const std::atomic<bool>& stopping) {
        wxLogNull quiet;
        // The copy each slot keeps as its newest is read before anything of that slot goes: the
        // index or a change since may say it is whole when it is not.
        std::set<int> unsure;
        auto notWhole = std::make_shared<std::vector<std::pair<uint8_t, std::string>>>();
        for (const Target& keeper : keepers) {
            if (keeper.folder >= folders.size())
                continue;
            const wxString copy = platform::JoinPath(
                platform::JoinPath(folders[keeper.folder], FromUtf8(keeper.stamp)),
                SlotFileName(SlotText(keeper.slot)));
            if (!ReadSaveDetails(platform::ReadFilePart(copy, 0, WholeSaveReadSize)).whole) {
                unsure.insert(keeper.slot);
                notWhole->emplace_back(keeper.folder, keeper.stamp);
            }
        }
        auto gone = std::make_shared<std::vector<std::pair<uint8_t, std::string>>>();
        auto stayed = std::make_shared<std::vector<Backup>>();
        auto noTrash = std::make_shared<std::vector<std::pair<uint8_t, std::string>>>();
        size_t failed = 0;
        wxString why;
        auto lastReport = Steady::now();
        size_t count = 0;
        for (const Target& target : targets) {
            if (stopping)
                break;
            if (pace)
                pace();
            ++count;
            if (target.folder >= folders.size() || unsure.count(target.slot))
                continue;
            const wxString& backups = folders[target.folder];
            const wxString name = FromUtf8(target.stamp);
            if (!IsPlainEntryName(name))
                continue; // never anything but a folder of the backups folder itself
            const wxString folder = platform::JoinPath(backups, name);
            wxString reason;
            Fate fate = Fate::Failed;
            if (kind == RemovalKind::ToTrash) {
                const platform::TrashResult trashed = platform::MoveToTrash(folder);
                fate = trashed.result ? Fate::Gone : trashed.noTrash ? Fate::NoTrash : Fate::Failed;
                reason = trashed.result.Words();
            } else {
                fate = RemoveOwnCopy(folder, target, reason);
            }
            if (fate != Fate::Gone && !platform::ExistsNoFollow(folder))
                fate = Fate::Gone; // gone all the same (by another's hand meanwhile)
            switch (fate) {
            case Fate::Gone:
                gone->emplace_back(target.folder, target.stamp);
                break;
            case Fate::NoTrash:
                noTrash->emplace_back(target.folder, target.stamp);
                break;
            case Fate::Failed:
                if (failed++ == 0)
                    why = reason;
                [[fallthrough]];
            case Fate::Stayed:
                // What is in it now.
                stayed->push_back(ReadOne(backups, target.folder, name));
                break;
            }
            if (Steady::now() - lastReport >= ReportEvery) {
                lastReport = Steady::now();
                PostStep([generation, count, total = targets.size()](BackupCatalogue& catalogue) {
                    if (*catalogue.generation_ == generation)
                        catalogue.SetWork(CatalogueWork::Kind::Deleting, count, total);
                });
            }
        }
        PostStep([generation, gone, stayed, noTrash, notWhole, failed, why,
                  done](BackupCatalogue& catalogue) {
            --catalogue.removing_;
            Removal removal;
            removal.failed = failed;
            removal.why = why;
            bool trimAgain = false; // a newest copy found torn: the cap looks again
            if (*catalogue.generation_ == generation) {
                catalogue.Drop(*gone);
                removal.removed = gone->size();
                for (Backup& fresh : *stayed) {
                    const BackupId id = catalogue.Find(fresh.folder, fresh.stamp);
                    if (id == NoBackup)
                        continue;
                    if (SameCopy(catalogue.entries_[id], fresh))
                        fresh.made = catalogue.entries_[id].made;
                    catalogue.entries_[id] = std::move(fresh);
                    catalogue.unsaved_ = true;
                    if (catalogue.listener_)
                        catalogue.listener_->Changed(id);
                }
                for (const auto& [folder, stamp] : *notWhole) {
                    const BackupId id = catalogue.Find(folder, stamp);
                    if (id == NoBackup || catalogue.entries_[id].whole == Wholeness::NotWhole)
                        continue;
                    catalogue.entries_[id].whole = Wholeness::NotWhole;
                    catalogue.entries_[id].facts = SaveFacts();
                    catalogue.unsaved_ = true;
                    trimAgain = true;
                    if (catalogue.listener_)
                        catalogue.listener_->Changed(id);
                }
                for (const auto& [folder, stamp] : *noTrash) {
                    const BackupId id = catalogue.Find(folder, stamp);
                    if (id != NoBackup)
                        removal.noTrash.push_back(id);
                }
            }
            if (catalogue.removing_ == 0)
                catalogue.SetWork(CatalogueWork::Kind::None, 0, 0);
            if (done)
                done(removal);
            if (catalogue.trimAgain_ || trimAgain) {
                catalogue.trimAgain_ = false;
                catalogue.TrimToKeepNewest(0);
            }
        });
    });
}

void BackupCatalogue::Drop(const std::vector<std::pair<uint8_t, std::string>>& removed) {
    std::vector<BackupId> ids;
    for (const auto& [folder, name] : removed) {
        const BackupId id = Find(folder, name);
        if (id != NoBackup)
            ids.push_back(id);
    }
    // A few rows go one by one; a great many at once.
    constexpr size_t MostOneByOne = 1000;
    if (ids.size() <= MostOneByOne && listener_) {
        for (const BackupId id : ids) {
            listener_->Removing(id);
            Erase(id);
        }
    } else {
        if (listener_)
            listener_->Resetting();
        for (const BackupId id : ids)
            entries_[id].live = false;
        byKey_.erase(std::remove_if(byKey_.begin(), byKey_.end(),
                                    [this](BackupId id) { return !entries_[id].live; }),
                     byKey_.end());
        for (const BackupId id : ids) {
            entries_[id] = Backup();
            free_.push_back(id);
        }
        count_ -= ids.size();
        if (listener_)
            listener_->Reset();
    }
    // What the player said of a backup goes with it.
    bool marksChanged = false;
    for (const auto& [folder, name] : removed) {
        if (folder >= folderKeys_.size())
            continue;
        const auto marks = marks_.find(folderKeys_[folder]);
        marksChanged = (marks != marks_.end() && marks->second.erase(name) > 0) || marksChanged;
    }
    if (marksChanged)
        KeepMarks(nullptr);
}

void BackupCatalogue::SetKeepNewest(int perSlot) {
    keepNewest_ = std::max(0, perSlot);
    TrimToKeepNewest(0);
}

bool BackupCatalogue::IsPinned(BackupId id) const {
    const BackupMark* mark = MarkOf(id);
    return mark && mark->pinned;
}

std::vector<std::vector<BackupId>> BackupCatalogue::CountedBySlot(int slot) const {
    std::vector<std::vector<BackupId>> bySlot(SlotCount + 1);
    for (const BackupId id : byKey_) {
        const Backup& backup = entries_[id];
        // Only whole saves count, in folders of this program's naming; a pinned backup is kept
        // beside the newest ones.
        if (backup.slot == 0 || (slot != 0 && backup.slot != slot) || backup.time == 0 ||
            backup.whole != Wholeness::Whole || IsPinned(id))
            continue;
        bySlot[backup.slot].push_back(id);
    }
    for (auto& backups : bySlot) {
        std::sort(backups.begin(), backups.end(),
                  [this](BackupId a, BackupId b) { return MadeAfter(entries_[a], entries_[b]); });
    }
    return bySlot;
}

std::vector<BackupId> BackupCatalogue::BeyondKeepNewest(int perSlot) const {
    std::vector<BackupId> beyond;
    if (perSlot <= 0)
        return beyond;
    const size_t keep = static_cast<size_t>(perSlot);
    const auto bySlot = CountedBySlot(0);
    for (size_t slot = 1; slot < bySlot.size(); ++slot) {
        for (size_t i = keep; i < bySlot[slot].size(); ++i) {
            if (bySlot[slot][i] != lastMade_[slot])
                beyond.push_back(bySlot[slot][i]);
        }
    }
    return beyond;
}

void BackupCatalogue::TrimToKeepNewest(int slot) {
    if (keepNewest_ <= 0 || shutDown_ || folders_.empty())
        return;
    if (IsBusy()) {
        trimAgain_ = true;
        return;
    }
    const size_t keep = static_cast<size_t>(keepNewest_);
    std::vector<Target> targets, keepers;
    const auto bySlot = CountedBySlot(slot);
    for (size_t s = 1; s < bySlot.size(); ++s) {
        if (bySlot[s].size() <= keep)
            continue;
        // What is removed rests on the newest staying whole: it is read again first.
        keepers.push_back(TargetOf(bySlot[s][0]));
        for (size_t i = keep; i < bySlot[s].size(); ++i) {
            if (bySlot[s][i] != lastMade_[s])
                targets.push_back(TargetOf(bySlot[s][i]));
        }
    }
    if (targets.empty())
        return;
    RemoveOnWorker(std::move(targets), RemovalKind::ForGood, std::move(keepers),
                   [this](const Removal& removal) {
                       if (removal.failed > 0 && listener_)
                           listener_->Failed(removal.why);
                   });
}

void BackupCatalogue::Shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    ++*generation_;
    worker_.Stop();
    shared_->catalogue = nullptr;
    // Nothing runs any more.
    loading_ = rescanning_ = false;
    removing_ = 0;
    work_ = CatalogueWork();
    if (unsaved_)
        SaveIndex();
}

void BackupCatalogue::SaveIndex() {
    wxLogNull quiet;
    BackupIndex index = ReadBackupIndex(options_.indexPath);
    Learn(index, folders_, entries_);
    if (WriteBackupIndex(options_.indexPath, index))
        unsaved_ = false;
}

void BackupCatalogue::ForEach(const std::function<void(BackupId, const Backup&)>& visit) const {
    for (const BackupId id : byKey_)
        visit(id, entries_[id]);
}

BackupId BackupCatalogue::Find(uint8_t folder, const std::string& stamp) const {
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

BackupRow BackupCatalogue::Row(BackupId id) const {
    const Backup& backup = entries_[id];
    BackupRow row;
    row.backups = folders_[backup.folder];
    row.stamp = FromUtf8(backup.stamp);
    row.name = FromUtf8(backup.name);
    row.slot = backup.slot ? SlotText(backup.slot) : wxString();
    row.whole = backup.whole == Wholeness::Whole;
    return row;
}

wxString BackupCatalogue::CopyPath(BackupId id) const {
    const Backup& backup = entries_[id];
    if (backup.slot == 0)
        return wxString();
    return CopyIn(folders_[backup.folder], backup);
}

wxString BackupCatalogue::NewestCopy(int slot) const {
    BackupId newest = NoBackup;
    for (const BackupId id : byKey_) {
        const Backup& backup = entries_[id];
        if (backup.slot == slot && backup.time != 0 && backup.size >= 0 &&
            (newest == NoBackup || MadeAfter(backup, entries_[newest])))
            newest = id;
    }
    return newest == NoBackup ? wxString() : CopyPath(newest);
}

std::vector<BackupId> BackupCatalogue::CopiesWrittenAt(int slot, long long modifiedMs) const {
    std::vector<BackupId> copies;
    for (const BackupId id : byKey_) {
        if (entries_[id].slot == slot && entries_[id].size >= 0 &&
            entries_[id].modified == modifiedMs)
            copies.push_back(id);
    }
    return copies;
}

BackupId BackupCatalogue::Insert(Backup backup) {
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
    const auto at =
        std::lower_bound(byKey_.begin(), byKey_.end(), id, [this](BackupId a, BackupId b) {
            return KeyLess(entries_[a], entries_[b]);
        });
    byKey_.insert(at, id);
    ++count_;
    latestMade_ = std::max(latestMade_, entries_[id].made);
    return id;
}

void BackupCatalogue::Erase(BackupId id) {
    const auto at =
        std::lower_bound(byKey_.begin(), byKey_.end(), id, [this](BackupId a, BackupId b) {
            return KeyLess(entries_[a], entries_[b]);
        });
    if (at != byKey_.end() && *at == id)
        byKey_.erase(at);
    for (BackupId& made : lastMade_) {
        if (made == id)
            made = NoBackup;
    }
    entries_[id] = Backup();
    free_.push_back(id);
    --count_;
}

void BackupCatalogue::Take(std::vector<Backup> sorted) {
    // Beyond this many changes the view is told once that anything may have changed.
    constexpr size_t MostChangesOneByOne = 1000;
    std::vector<BackupId> gone;
    std::vector<std::pair<BackupId, Backup>> changed;
    std::vector<Backup> came;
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
    size_t at = 0;
    const bool fromNothing = count_ == 0;
    // First only compared: `sorted` stays whole for the case where it replaces everything.
    for (size_t i = 0; i < sorted.size() && !fromNothing; ++i) {
        Backup& fresh = sorted[i];
        while (at < byKey_.size() && KeyLess(entries_[byKey_[at]], fresh))
            gone.push_back(byKey_[at++]);
        if (at < byKey_.size() && !KeyLess(fresh, entries_[byKey_[at]])) {
            const Backup& known = entries_[byKey_[at]];
            const bool sameCopy = SameCopy(known, fresh);
            // What was learned of an unchanged copy (made here, or checked) stays known.
            if (sameCopy && fresh.whole == Wholeness::Unknown) {
                fresh.whole = known.whole;
                fresh.facts = known.facts;
            }
            if (!sameCopy || known.name != fresh.name || known.whole != fresh.whole)
                changed.emplace_back(byKey_[at], fresh);
            ++at;
        } else {
            came.push_back(fresh);
        }
        if (gone.size() + came.size() + changed.size() > MostChangesOneByOne)
            break;
    }
    while (!fromNothing && at < byKey_.size())
        gone.push_back(byKey_[at++]);
    if (fromNothing || !listener_ ||
        gone.size() + came.size() + changed.size() > MostChangesOneByOne) {
        if (listener_)
            listener_->Resetting();
        Replace(std::move(sorted));
        if (listener_)
            listener_->Reset();
        return;
    }
    for (const BackupId id : gone) {
        // A backup made since the folders were read is still there.
        if (platform::ExistsNoFollow(
                platform::JoinPath(folders_[entries_[id].folder], FromUtf8(entries_[id].stamp))))
            continue;
        listener_->Removing(id);
        Erase(id);
    }
    // One at a time, each taking its place before the next changes, and before new ones are put
    // among them.
    for (auto& [id, fresh] : changed) {
        entries_[id] = std::move(fresh);
        latestMade_ = std::max(latestMade_, entries_[id].made);
        listener_->Changed(id);
    }
    for (Backup& backup : came)
        listener_->Added(Insert(std::move(backup)));
}

void BackupCatalogue::Replace(std::vector<Backup> sorted) {
    entries_ = std::move(sorted);
    byKey_.resize(entries_.size());
    std::iota(byKey_.begin(), byKey_.end(), 0);
    free_.clear();
    count_ = entries_.size();
    std::fill(lastMade_.begin(), lastMade_.end(), NoBackup);
    for (const Backup& backup : entries_)
        latestMade_ = std::max(latestMade_, backup.made);
}

} // namespace saves

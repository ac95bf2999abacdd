#include "core/saves/BackupCatalogue.h"

#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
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
    if (known) {
        const auto record = known->find(backup.stamp);
        if (record != known->end() && record->second.slot == backup.slot &&
            record->second.size == backup.size && record->second.modified == backup.modified &&
            record->second.changeKey == backup.changeKey && backup.size >= 0) {
            backup.name = record->second.name;
            backup.whole = record->second.whole ? Wholeness::Whole : Wholeness::NotWhole;
            backup.facts = record->second.facts;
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
    const BackupId known = Find(0, backup.stamp);
    if (known != NoBackup) {
        if (listener_)
            listener_->Removing(known);
        Erase(known);
    }
    const BackupId id = Insert(std::move(backup));
    unsaved_ = true;
    if (listener_)
        listener_->Added(id);
    if (trim)
        TrimToKeepNewest(slot);
    return id;
}

void BackupCatalogue::Forget(BackupId id) {
    if (!Has(id))
        return;
    if (listener_)
        listener_->Removing(id);
    Erase(id);
}

platform::Result BackupCatalogue::Delete(BackupId id) {
    if (!Has(id))
        return platform::Result::Failure(wxString());
    const BackupRow row = Row(id);
    const platform::Result removed = DeleteBackup(row);
    const wxString folder = platform::JoinPath(row.backups, row.stamp);
    if (!platform::ExistsNoFollow(folder)) {
        // It leaves the catalogue, and what the player said of it goes with it.
        Drop({{entries_[id].folder, entries_[id].stamp}});
        return removed;
    }
    // Part of it is left: what it holds now.
    entries_[id] = ReadOne(row.backups, entries_[id].folder, row.stamp);
    if (listener_)
        listener_->Changed(id);
    return removed;
}

void BackupCatalogue::DeleteAll(std::function<void(bool, const wxString&)> done, bool keepPinned) {
    if (shutDown_ || folders_.empty() || removing_)
        return;
    std::vector<std::set<std::string>> pinned(folders_.size());
    for (size_t i = 0; keepPinned && i < folderKeys_.size(); ++i) {
        const auto folder = marks_.find(folderKeys_[i]);
        if (folder == marks_.end())
            continue;
        for (const auto& [stamp, mark] : folder->second) {
            if (mark.pinned)
                pinned[i].insert(stamp);
        }
    }
    const std::vector<wxString> folders = folders_;
    // Every folder there is, also those the catalogue does not know (yet).
    RemoveOnWorker(
        [folders, pinned] {
            std::vector<std::vector<wxString>> names;
            for (size_t i = 0; i < folders.size(); ++i) {
                names.emplace_back();
                for (const wxString& name : platform::ListSubfolderNames(folders[i])) {
                    if (!pinned[i].count(Utf8(name)))
                        names.back().push_back(name);
                }
            }
            return names;
        },
        std::move(done));
}

void BackupCatalogue::RemoveOnWorker(Targets targets,
                                     std::function<void(bool, const wxString&)> done) {
    removing_ = true;
    SetWork(CatalogueWork::Kind::Deleting, 0, 0);
    const std::vector<wxString> folders = folders_;
    const int generation = *generation_;
    const auto pace = options_.pace;
    worker_.Queue([this, folders, generation, pace, targets = std::move(targets),
                   done = std::move(done)](const std::atomic<bool>& stopping) {
        wxLogNull quiet;
        // Names first, removal after: a listing is not changed while it is being read.
        const std::vector<std::vector<wxString>> names = targets();
        size_t total = 0;
        for (const auto& some : names)
            total += some.size();
        auto removed = std::make_shared<std::vector<std::pair<uint8_t, std::string>>>();
        bool allRemoved = true;
        wxString why;
        auto lastReport = Steady::now();
        size_t count = 0;
        for (size_t i = 0; i < folders.size() && i < names.size() && !stopping; ++i) {
            for (const wxString& name : names[i]) {
                if (stopping)
                    break;
                if (pace)
                    pace();
                if (const platform::Result gone =
                        platform::RemoveFolderTree(platform::JoinPath(folders[i], name))) {
                    removed->emplace_back(static_cast<uint8_t>(i), Utf8(name));
                } else {
                    if (allRemoved)
                        why = gone.Words();
                    allRemoved = false;
                }
                ++count;
                if (Steady::now() - lastReport >= ReportEvery) {
                    lastReport = Steady::now();
                    PostStep([generation, count, total](BackupCatalogue& catalogue) {
                        if (*catalogue.generation_ == generation)
                            catalogue.SetWork(CatalogueWork::Kind::Deleting, count, total);
                    });
                }
            }
        }
        PostStep([generation, removed, allRemoved, why, done](BackupCatalogue& catalogue) {
            catalogue.removing_ = false;
            if (*catalogue.generation_ == generation)
                catalogue.Drop(*removed);
            catalogue.SetWork(CatalogueWork::Kind::None, 0, 0);
            if (done)
                done(allRemoved, why);
            if (catalogue.trimAgain_) {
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

void BackupCatalogue::TrimToKeepNewest(int slot) {
    if (keepNewest_ <= 0 || shutDown_ || folders_.empty())
        return;
    if (IsBusy()) {
        trimAgain_ = true;
        return;
    }
    // Per slot, the backups that may go, newest first: not pinned, and named by a stamp.
    std::vector<std::vector<std::pair<long long, BackupId>>> bySlot(SlotCount + 1);
    for (const BackupId id : byKey_) {
        const Backup& backup = entries_[id];
        if (backup.slot == 0 || (slot != 0 && backup.slot != slot) || backup.time == 0)
            continue;
        const BackupMark* mark = MarkOf(id);
        // A pinned backup counts as kept, beside the newest ones.
        if (mark && mark->pinned)
            continue;
        bySlot[backup.slot].emplace_back(backup.time, id);
    }
    std::vector<std::vector<wxString>> names(folders_.size());
    bool any = false;
    const size_t keep = static_cast<size_t>(keepNewest_);
    for (auto& backups : bySlot) {
        if (backups.size() <= keep)
            continue;
        std::nth_element(backups.begin(), backups.begin() + keep, backups.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        // The newest of the slot is always among those kept, whatever else ties with it.
        for (size_t i = keep; i < backups.size(); ++i) {
            const Backup& backup = entries_[backups[i].second];
            names[backup.folder].push_back(FromUtf8(backup.stamp));
            any = true;
        }
    }
    if (!any)
        return;
    RemoveOnWorker([names] { return names; },
                   [this](bool allRemoved, const wxString& why) {
                       if (!allRemoved && listener_)
                           listener_->Failed(why);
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
    loading_ = removing_ = rescanning_ = false;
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
            (newest == NoBackup || backup.time > entries_[newest].time))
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
    return id;
}

void BackupCatalogue::Erase(BackupId id) {
    const auto at =
        std::lower_bound(byKey_.begin(), byKey_.end(), id, [this](BackupId a, BackupId b) {
            return KeyLess(entries_[a], entries_[b]);
        });
    if (at != byKey_.end() && *at == id)
        byKey_.erase(at);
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
    size_t at = 0;
    const bool fromNothing = count_ == 0;
    // First only compared: `sorted` stays whole for the case where it replaces everything.
    for (size_t i = 0; i < sorted.size() && !fromNothing; ++i) {
        Backup& fresh = sorted[i];
        while (at < byKey_.size() && KeyLess(entries_[byKey_[at]], fresh))
            gone.push_back(byKey_[at++]);
        if (at < byKey_.size() && !KeyLess(fresh, entries_[byKey_[at]])) {
            const Backup& known = entries_[byKey_[at]];
            const bool sameCopy = known.size == fresh.size && known.modified == fresh.modified &&
                                  known.changeKey == fresh.changeKey && known.slot == fresh.slot;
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
}

} // namespace saves

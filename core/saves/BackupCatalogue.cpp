#include "core/saves/BackupCatalogue.h"

#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "core/saves/SaveSlots.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <numeric>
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
            return backup;
        }
    }
    const wxString copy =
        platform::JoinPath(platform::JoinPath(backups, folder.name), folder.firstEntry);
    std::string head = folder.firstHead;
    if (head.empty() && backup.size > 0) {
        const std::vector<unsigned char> bytes = platform::ReadFilePart(copy, 0, SaveNameEnd);
        head.assign(bytes.begin(), bytes.end());
    }
    backup.name = Utf8(SaveNameFromHead(head));
    if (backup.slot != 0 && backup.size == SaveSize)
        backup.whole = Wholeness::Unknown;
    return backup;
}

// The slot's copy of `backup`, kept in the backups folder `backups`.
wxString CopyIn(const wxString& backups, const Backup& backup) {
    return platform::JoinPath(platform::JoinPath(backups, FromUtf8(backup.stamp)),
                              SlotFileName(SlotText(backup.slot)));
}

Wholeness Check(const wxString& backups, const Backup& backup) {
    return IsCompleteSave(CopyIn(backups, backup)) ? Wholeness::Whole : Wholeness::NotWhole;
}

// The backup folder `name` of the backups folder `backups` (the `index`th), read whole: its
// description, and its copy checked where that is what tells.
Backup ReadOne(const wxString& backups, uint8_t index, const wxString& name) {
    Backup backup =
        Describe(platform::ReadSubfolder(backups, name, SaveNameEnd), backups, index, nullptr);
    if (backup.whole == Wholeness::Unknown)
        backup.whole = Check(backups, backup);
    return backup;
}

IndexRecord RecordOf(const Backup& backup) {
    IndexRecord record;
    record.slot = backup.slot;
    record.size = backup.size;
    record.modified = backup.modified;
    record.changeKey = backup.changeKey;
    record.whole = backup.whole == Wholeness::Whole;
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
    folders_ = BackupsFolders(userFolder);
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
            backup.whole = Check(folders[backup.folder], backup);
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

BackupId BackupCatalogue::AddMade(const wxString& stamp, int slot, bool whole) {
    if (folders_.empty())
        return NoBackup;
    const platform::Subfolder folder = platform::ReadSubfolder(folders_[0], stamp, SaveNameEnd);
    if (folder.firstEntry.empty())
        return NoBackup;
    Backup backup = Describe(folder, folders_[0], 0, nullptr);
    if (backup.slot != slot)
        return NoBackup;
    backup.whole = whole ? Wholeness::Whole : Wholeness::NotWhole;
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
        if (listener_)
            listener_->Removing(id);
        Erase(id);
        return removed;
    }
    // Part of it is left: what it holds now.
    entries_[id] = ReadOne(row.backups, entries_[id].folder, row.stamp);
    if (listener_)
        listener_->Changed(id);
    return removed;
}

void BackupCatalogue::DeleteAll(std::function<void(bool, const wxString&)> done) {
    if (shutDown_ || folders_.empty() || deletingAll_) {
        return;
    }
    deletingAll_ = true;
    SetWork(CatalogueWork::Kind::Deleting, 0, 0);
    const std::vector<wxString> folders = folders_;
    const int generation = *generation_;
    const auto pace = options_.pace;
    worker_.Queue([this, folders, generation, pace,
                   done = std::move(done)](const std::atomic<bool>& stopping) {
        wxLogNull quiet;
        // Names first, removal after: a listing is not changed while it is being read.
        std::vector<std::vector<wxString>> names;
        size_t total = 0;
        for (const wxString& folder : folders) {
            names.push_back(platform::ListSubfolderNames(folder));
            total += names.back().size();
        }
        auto removed = std::make_shared<std::vector<std::pair<uint8_t, std::string>>>();
        bool allRemoved = true;
        wxString why;
        auto lastReport = Steady::now();
        size_t count = 0;
        for (size_t i = 0; i < folders.size() && !stopping; ++i) {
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
            catalogue.deletingAll_ = false;
            if (*catalogue.generation_ == generation) {
                std::vector<BackupId> ids;
                for (const auto& [folder, name] : *removed) {
                    const BackupId id = catalogue.Find(folder, name);
                    if (id != NoBackup)
                        ids.push_back(id);
                }
                if (catalogue.listener_)
                    catalogue.listener_->Resetting();
                for (const BackupId id : ids)
                    catalogue.entries_[id].live = false;
                catalogue.byKey_.erase(std::remove_if(catalogue.byKey_.begin(),
                                                      catalogue.byKey_.end(),
                                                      [&catalogue](BackupId id) {
                                                          return !catalogue.entries_[id].live;
                                                      }),
                                       catalogue.byKey_.end());
                for (const BackupId id : ids) {
                    catalogue.entries_[id] = Backup();
                    catalogue.free_.push_back(id);
                }
                catalogue.count_ -= ids.size();
                if (catalogue.listener_)
                    catalogue.listener_->Reset();
            }
            catalogue.SetWork(CatalogueWork::Kind::None, 0, 0);
            if (done)
                done(allRemoved, why);
        });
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
    loading_ = deletingAll_ = rescanning_ = false;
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
            if (sameCopy && fresh.whole == Wholeness::Unknown)
                fresh.whole = known.whole;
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

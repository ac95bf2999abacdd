/*
 * Turns backups folders on disk into Backup descriptions, reading as few save copies as it can.
 * ReadBackups lists the folders, has Describe match each one against the index, sorts the result
 * and notes which copies are still Unknown. CheckBackups then reads just those copies and fills in
 * the same Reading, and KeepWhatWasLearned puts the outcome into the index file, so it belongs
 * after the checking. ReadOne and ReadBackupFolders skip the index and read single backups afresh.
 * The longer jobs ask JobControl between items whether to stop, and share no state besides what
 * their callers pass in.
 */
#include "core/saves/BackupReading.h"

#include "core/platform/FileOps.h"
#include "core/platform/Paths.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveDetails.h"
#include "core/saves/SaveSlots.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>

namespace saves {
namespace {

using Steady = std::chrono::steady_clock;
// How often long work tells how far it is, and hands over what it found out.
constexpr auto ReportEvery = std::chrono::milliseconds(100);

// True once every ReportEvery.
class Due {
public:
    // The interval runs from the last true answer, and at first from construction, so work shorter
    // than 100 ms reports nothing by this route. After a slow item there is one report, not one
    // for each interval missed.
    bool operator()() {
        if (Steady::now() - last_ < ReportEvery)
            return false;
        last_ = Steady::now();
        return true;
    }

private:
    Steady::time_point last_ = Steady::now();
};

// The record has a yes or no where the backup has three states, so Unknown would be stored as not
// whole. Learn therefore calls this for checked backups alone.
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

} // namespace

// Each part is shifted in as two decimal digits, so numbers compare in time order although the
// date has no leading zeros: 2024-3-7_09-05-02 gives 20240307090502. Text order would put month 10
// before month 3.
long long StampNumber(const std::string& stamp) {
    // year-month-day_hh-mm-ss: the date without leading zeros, the time with two digits each.
    size_t at = 0;
    // Reads at most `most` digits from `at` and leaves `at` behind them. Time parts need exactly
    // two digits; date parts need at least one and no leading zero, so 3 passes and 03 does not. A
    // lone 0 passes here, and the range check below refuses it for month and day.
    auto number = [&](size_t most, bool twoDigits, long long& value) {
        const size_t start = at;
        value = 0;
        while (at < stamp.size() && at - start < most && stamp[at] >= '0' && stamp[at] <= '9')
            value = value * 10 + (stamp[at++] - '0');
        const size_t digits = at - start;
        return twoDigits ? digits == 2 : digits > 0 && (digits == 1 || stamp[start] != '0');
    };
    // Moves on even when the character is the wrong one, which does no harm because the chain
    // below stops at the first failure.
    auto sign = [&](char c) { return at < stamp.size() && stamp[at++] == c; };
    long long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The parts must be read in this order, as they share `at`. The last test refuses a name with
    // anything after the seconds. Six year digits at most keep the final number to 16 digits, well
    // within a long long.
    if (!number(6, false, year) || !sign('-') || !number(2, false, month) || !sign('-') ||
        !number(2, false, day) || !sign('_') || !number(2, true, hour) || !sign('-') ||
        !number(2, true, minute) || !sign('-') || !number(2, true, second) || at != stamp.size())
        return 0;
    // February has 29 here and the leap rule is tested apart. The month's range is tested before
    // it is used as an index.
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1] ||
        (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59)
        return 0;
    return ((((year * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

wxString CopyIn(const wxString& backups, const Backup& backup) {
    return platform::JoinPath(platform::JoinPath(backups, FromUtf8(backup.stamp)),
                              SlotFileName(SlotText(backup.slot)));
}

// An empty result means there is no CLEO file to look for; slot 0 has none, since no slot's copy
// was found.
wxString CleoCopyIn(const wxString& backups, const Backup& backup) {
    if (!backup.cleo || backup.slot == 0)
        return wxString();
    return platform::JoinPath(platform::JoinPath(backups, FromUtf8(backup.stamp)),
                              CleoFileName(SlotText(backup.slot)));
}

namespace {
bool IsSlotCopy(std::string_view name) {
    return SlotOfEntryName(name) != 0;
}
// The listing wants bit numbers counted from 0, so slot 3 is mark 2. Describe shifts by the same
// slot - 1 when it reads the marks, and the two must stay in step.
int CleoMark(std::string_view name) {
    return SlotOfCleoName(name) - 1;
}
int CleoMarkOfCopy(std::string_view copy) {
    return SlotOfEntryName(copy) - 1;
}
} // namespace

const platform::EntryNames& BackupEntryNames() {
    // Built at the first call and kept for the program's life, so the pointers handed to the
    // listings stay valid.
    static const platform::EntryNames names{IsSlotCopy, CleoMark, CleoMarkOfCopy};
    return names;
}

// Costs no read of the copy where the index knows it or the listing brought its first bytes. The
// backup starts as NotWhole and becomes Unknown only at the end, so a folder without an entry is
// never queued for checking.
Backup Describe(const platform::Subfolder& folder, const wxString& backups, uint8_t index,
                const std::unordered_map<std::string, IndexRecord>* known) {
    Backup backup;
    backup.live = true;
    backup.folder = index;
    backup.stamp = Utf8(folder.name);
    backup.time = StampNumber(backup.stamp);
    backup.whole = Wholeness::NotWhole;
    if (folder.entry.empty())
        return backup;
    const wxString slot = SlotFromEntryName(folder.entry);
    // Slots are one digit: "3" becomes 3, and empty text becomes 0, meaning no slot's copy.
    backup.slot = slot.empty() ? 0 : static_cast<uint8_t>(slot[0].GetValue() - '0');
    // A CLEO file counts only beside its own slot's copy.
    backup.cleo = backup.slot != 0 && (folder.marks >> (backup.slot - 1) & 1u) != 0;
    backup.size = folder.entrySize;
    backup.modified = folder.entryModifiedMs;
    backup.changeKey = folder.entryChangeKey;
    // Unless the index recorded when it was made: its copy's own time.
    backup.made = backup.size >= 0 ? backup.modified : 0;
    if (known) {
        const auto record = known->find(backup.stamp);
        // Everything that would show a changed copy has to agree before the record is believed. A
        // negative size never matches, so a copy without a known size takes nothing from the
        // index.
        if (record != known->end() && record->second.slot == backup.slot &&
            record->second.size == backup.size && record->second.modified == backup.modified &&
            record->second.changeKey == backup.changeKey && backup.size >= 0) {
            backup.name = record->second.name;
            backup.whole = record->second.whole ? Wholeness::Whole : Wholeness::NotWhole;
            backup.facts = record->second.facts;
            // A record without a time leaves the copy's own modification time in place.
            if (record->second.made > 0)
                backup.made = record->second.made;
            return backup;
        }
    }
    // The first bytes the listing read, or else those of the copy itself: its name, and whether
    // it begins as a save does.
    std::string head = folder.entryHead;
    // An empty copy has nothing to read, so the file is opened only when it has bytes and the
    // listing brought none.
    if (head.empty() && backup.size > 0) {
        const std::vector<unsigned char> read = platform::ReadFilePart(
            platform::JoinPath(platform::JoinPath(backups, folder.name), folder.entry), 0,
            SaveNameEnd);
        head.assign(read.begin(), read.end());
    }
    backup.name = Utf8(SaveNameFromHead(head));
    if (backup.slot != 0 && MayBeWholeSave(backup.size, head))
        backup.whole = Wholeness::Unknown;
    return backup;
}

// The outcome is always Whole or NotWhole, never Unknown, so a checked backup does not come up for
// checking again in the same reading.
void Check(const wxString& backups, Backup& backup) {
    const SaveDetails details = ReadSaveDetails(ReadSaveBytes(CopyIn(backups, backup)));
    backup.whole = details.whole ? Wholeness::Whole : Wholeness::NotWhole;
    backup.facts = FactsOf(details);
}

// Passing no index records forces a fresh look at the disk, and the check follows at once, so the
// result is never left Unknown.
Backup ReadOne(const wxString& backups, uint8_t index, const wxString& name) {
    Backup backup =
        Describe(platform::ReadSubfolder(backups, name, SaveNameEnd, &BackupEntryNames()), backups,
                 index, nullptr);
    if (backup.whole == Wholeness::Unknown)
        Check(backups, backup);
    return backup;
}

// New records are gathered apart and then replace each folder's old ones entirely. That is how
// records of vanished backups leave the index, and a folder with no backups ends with no records.
// Folders not in `folders` keep theirs.
void Learn(BackupIndex& index, const std::vector<wxString>& folders,
           const std::vector<Backup>& backups) {
    std::vector<std::unordered_map<std::string, IndexRecord>> fresh(folders.size());
    for (const Backup& backup : backups) {
        if (!backup.live || backup.size < 0 || backup.folder >= folders.size())
            continue;
        auto& records = fresh[backup.folder];
        if (backup.whole != Wholeness::Unknown) {
            records[backup.stamp] = RecordOf(backup);
            continue;
        }
        // An Unknown backup has nothing new to record, but its old record still holds if size,
        // time and change key agree. This needs the old records, so they are replaced only after
        // the loop.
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

Reading ReadBackups(const std::vector<wxString>& folders, const wxString& indexPath,
                    bool clearLeftovers, const JobControl& control,
                    const std::function<void(size_t)>& reading) {
    wxLogNull quiet; // nothing here is the player's to be told
    Due due;
    Reading read;
    read.index = ReadBackupIndex(indexPath);
    size_t records = 0;
    // Backup::folder is a uint8_t, so folders past index 255 cannot be named and are not read.
    for (size_t i = 0; i < folders.size() && i <= UINT8_MAX; ++i) {
        const auto known = read.index.find(Utf8(folders[i]));
        // Points into read.index, which must not change while this folder is listed.
        const auto* held = known == read.index.end() ? nullptr : &known->second;
        records += held ? held->size() : 0;
        platform::ForEachSubfolder(
            folders[i], 0, clearLeftovers, true,
            [&](const platform::Subfolder& folder) {
                // Stops this listing; the test after the loops then discards the partial result,
                // so missing backups are not taken for removed ones.
                if (control.GivenUp())
                    return false;
                control.Pace();
                // Only folders with temporaries or nothing in them need a closer look.
                if (clearLeftovers && (folder.entry.empty() || folder.holdsTemporaries) &&
                    ClearLeftoversIn(folders[i], folder.name))
                    return true;
                read.backups.push_back(Describe(folder, folders[i], static_cast<uint8_t>(i), held));
                if (due() && reading)
                    reading(read.backups.size());
                return true;
            },
            &BackupEntryNames());
    }
    if (control.GivenUp())
        return Reading();
    // Sorting must come before the loop below, because `unchecked` holds positions in the sorted
    // list.
    std::sort(read.backups.begin(), read.backups.end(), KeyLess);
    for (size_t i = 0; i < read.backups.size(); ++i) {
        if (read.backups[i].whole == Wholeness::Unknown)
            read.unchecked.push_back(i);
    }
    // The count catches what needs no check: 40 records against 39 backups means one has gone, and
    // the index is written again even with nothing unchecked.
    read.indexStale = !read.unchecked.empty() || records != read.backups.size();
    return read;
}

// Works through positions, so `reading.backups` must keep its order since ReadBackups. When given
// up, copies checked since the last hand-over stay updated in `reading` but are not handed over.
void CheckBackups(const std::vector<wxString>& folders, Reading& reading, const JobControl& control,
                  const std::function<void(std::vector<Backup>, size_t)>& handOver) {
    wxLogNull quiet;
    Due due;
    std::vector<Backup> checked;
    size_t done = 0;
    for (const size_t at : reading.unchecked) {
        if (control.GivenUp())
            return;
        control.Pace();
        Backup& backup = reading.backups[at];
        Check(folders[backup.folder], backup);
        checked.push_back(backup);
        ++done;
        if (due()) {
            // `done` counts from the start of the job, not this batch. The moved-from vector is
            // cleared so that the next batch starts empty.
            handOver(std::move(checked), done);
            checked.clear();
        }
    }
    // Called even with an empty batch, so the receiver gets the final count.
    handOver(std::move(checked), done);
}

// Reads the index file again instead of taking an earlier reading's copy, so the records of other
// folders are carried over as they stand in the file now.
platform::Result KeepWhatWasLearned(const wxString& indexPath, const std::vector<wxString>& folders,
                                    const std::vector<Backup>& backups) {
    wxLogNull quiet;
    BackupIndex index = ReadBackupIndex(indexPath);
    Learn(index, folders, backups);
    return WriteBackupIndex(indexPath, index);
}

// The result has one list per folder in the same order. After giving up, the folders not reached
// have empty lists that look like empty folders, so the caller has to ask `control` which it was.
std::vector<std::vector<std::string>> ListBackupNames(const std::vector<wxString>& folders,
                                                      const JobControl& control) {
    wxLogNull quiet;
    std::vector<std::vector<std::string>> names(folders.size());
    for (size_t i = 0; i < folders.size() && !control.GivenUp(); ++i) {
        for (const wxString& name : platform::ListSubfolderNames(folders[i]))
            names[i].push_back(Utf8(name));
        std::sort(names[i].begin(), names[i].end());
    }
    return names;
}

// Keys with a folder index out of range are skipped, so the result can be shorter than `keys` and
// must be matched by key, not by position. Giving up returns nothing, not a part.
std::vector<Backup> ReadBackupFolders(const std::vector<wxString>& folders,
                                      const std::vector<BackupKey>& keys,
                                      const JobControl& control) {
    wxLogNull quiet;
    std::vector<Backup> found;
    for (const auto& [folder, name] : keys) {
        if (control.GivenUp())
            return {};
        if (folder < folders.size())
            found.push_back(ReadOne(folders[folder], folder, FromUtf8(name)));
    }
    return found;
}

} // namespace saves

// Reading the backups from disk: what a backup folder tells of itself, whether its copy is a
// whole save, and what the index keeps of it. The jobs here take their inputs and return their
// results; the catalogue runs them on its worker and applies what they return on its own thread.
#pragma once

#include "core/platform/Folders.h"
#include "core/platform/Result.h"
#include "core/saves/Backup.h"
#include "core/saves/BackupIndex.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace saves {

// What a job on the backups is told while it runs: whether to give up (at its next item) and
// what to call between items (a test slows the work down with it).
struct JobControl {
    std::function<bool()> givenUp;
    std::function<void()> pace;
    bool GivenUp() const { return givenUp && givenUp(); }
    void Pace() const {
        if (pace)
            pace();
    }
};

// The date and time a stamp made by MakeStamp stands for, as the number yyyymmddhhmmss; 0 for
// any other name. Read straight from the text: the catalogue does this for every backup.
long long StampNumber(const std::string& stamp);

// The slot's copy of `backup`, kept in the backups folder `backups`.
wxString CopyIn(const wxString& backups, const Backup& backup);
// The slot's CLEO file that `backup` keeps beside its copy; empty when it keeps none.
wxString CleoCopyIn(const wxString& backups, const Backup& backup);

// How a listing tells a backup folder's entries apart: the slot's copy stands for the backup
// (whatever the system lists first), and a CLEO file marks its slot's bit (slot - 1); the listing
// of a folder ends once it has found the copy and its own slot's CLEO file.
const platform::EntryNames& BackupEntryNames();

// A backup as the folder listing (with BackupEntryNames) describes it: its slot from the slot's
// copy, and whether it keeps that slot's CLEO file. What `known` (the index's records of its
// backups folder) holds of an unchanged copy saves reading it; otherwise its first bytes give the
// name, and whether it is whole is left to check (only a slot's copy that may be a whole save can
// be: MayBeWholeSave, told by its size and those first bytes).
Backup Describe(const platform::Subfolder& folder, const wxString& backups, uint8_t index,
                const std::unordered_map<std::string, IndexRecord>* known);

// One read of the copy tells whether it is whole, and what it tells of itself.
void Check(const wxString& backups, Backup& backup);

// The backup folder `name` of the backups folder `backups` (the `index`th), read whole: its
// description, and its copy checked where that is what tells.
Backup ReadOne(const wxString& backups, uint8_t index, const wxString& name);

// `index` with what is known of `backups` (of the backups folders `folders`) in place of what it
// held of those folders; a record of a backup still unchecked is kept where its copy is
// unchanged.
void Learn(BackupIndex& index, const std::vector<wxString>& folders,
           const std::vector<Backup>& backups);

// What a reading of every backup folder found.
struct Reading {
    std::vector<Backup> backups; // in key order
    // Of those, the ones whose copy is still to be checked (their places in `backups`).
    std::vector<size_t> unchecked;
    BackupIndex index; // as it was read
    // What the index holds differs from what was read (something to write back).
    bool indexStale = false;
};

// Every backup folder of `folders` (with `clearLeftovers`, what a run cut short left among them is
// cleared in the same pass), each described from the index at `indexPath` where it knows the
// copy. `reading(n)` is told now and then how many were read. Empty when given up.
Reading ReadBackups(const std::vector<wxString>& folders, const wxString& indexPath,
                    bool clearLeftovers, const JobControl& control,
                    const std::function<void(size_t read)>& reading);

// Check the copies of `reading.unchecked`, in place; `handOver(batch, done)` is given what was
// checked now and then, and at the end (unless given up).
void CheckBackups(const std::vector<wxString>& folders, Reading& reading, const JobControl& control,
                  const std::function<void(std::vector<Backup> batch, size_t done)>& handOver);

// Write back into the index at `indexPath` what is known of `backups` (of `folders`), over
// what it held of those folders: in one step, sealed. A failure says why.
platform::Result KeepWhatWasLearned(const wxString& indexPath, const std::vector<wxString>& folders,
                                    const std::vector<Backup>& backups);

// The names of the folders in each of `folders` (UTF-8), each list in order.
std::vector<std::vector<std::string>> ListBackupNames(const std::vector<wxString>& folders,
                                                      const JobControl& control);

// The backups `keys` (of `folders`), read whole.
std::vector<Backup> ReadBackupFolders(const std::vector<wxString>& folders,
                                      const std::vector<BackupKey>& keys,
                                      const JobControl& control);

} // namespace saves

#include "core/saves/BackupOps.h"

#include "core/platform/FileOps.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "core/platform/ProcessProbe.h"
#include "core/saves/Backup.h"
#include "core/saves/SaveSlots.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <iterator>
#include <set>
#include <vector>

namespace saves {

using Purpose = platform::TemporaryPurpose;

using platform::Result;

Result EnsureBackupsFolder(const wxString& userFolder) {
    const wxString backups = BackupsFolderPath(userFolder);
    if (wxDirExists(backups))
        return Result::Success();
    // Backups kept elsewhere may need the folders above theirs made too, from the top down;
    // inside the user-files folder only the one.
    std::vector<wxString> missing = {backups};
    if (!EarlierBackupsFolderPath(userFolder).empty()) {
        wxFileName above = wxFileName::DirName(backups);
        above.RemoveLastDir();
        while (above.GetDirCount() > 0 && !platform::ExistsNoFollow(above.GetPath())) {
            missing.push_back(above.GetPath());
            above.RemoveLastDir();
        }
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        // (Another thread may make it meanwhile: what counts is that it is there.)
        if (const Result made = platform::MakeFolder(*folder); !made && !wxDirExists(*folder))
            return made;
    }
    return Result::Success();
}

bool IsPlainEntryName(const wxString& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == wxString::npos &&
           name.find(wxFILE_SEP_PATH) == wxString::npos;
}

bool KeepsTheSameCleo(const wxString& copy, const wxString& slot, const wxString& cleo) {
    const wxString beside = platform::JoinPath(wxFileName(copy).GetPath(), CleoFileName(slot));
    const bool keeps = platform::ExistsNoFollow(beside);
    return cleo.empty() ? !keeps : keeps && platform::SameFileOrBytes(cleo, beside);
}

namespace {

// What a restore does to a slot's CLEO file, by the names of its temporaries beside it (each
// empty when there is none): the CLEO file's place, the one from before under a second name,
// the marker that there was none, and the backup's waiting to take the place.
struct CleoSide {
    wxString file;
    wxString kept;
    wxString none;
    wxString incoming;
};

// Undo what a restore did to the slot's CLEO file (`finished` false: the one from before takes
// its place again, or where there was none, the slot has none), or, with the restore done, clear
// its temporaries away. Each step can be taken again after a stop at any point. The first
// failure is told; where putting the one from before back fails, nothing else is done.
Result SettleCleoSide(const CleoSide& side, bool finished) {
    if (!finished) {
        if (!side.kept.empty() && platform::ExistsNoFollow(side.kept)) {
            // (Where the place still holds that very file, this changes nothing.)
            if (const Result back = platform::MoveReplacing(side.kept, side.file); !back)
                return back;
        } else if (!side.none.empty() && platform::ExistsNoFollow(side.none) &&
                   platform::ExistsNoFollow(side.file)) {
            if (const Result gone = platform::RemoveFile(side.file); !gone)
                return gone;
        }
    }
    Result result = Result::Success();
    for (const wxString& temporary : {side.incoming, side.kept, side.none}) {
        if (!temporary.empty() && platform::ExistsNoFollow(temporary)) {
            if (const Result removed = platform::RemoveFile(temporary); !removed && result)
                result = removed;
        }
    }
    return result;
}

} // namespace

wxString CleoFolderFor(const wxString& installFolder) {
    const wxString folder = CleoSavesFolderPath(installFolder);
    return !folder.empty() && wxDirExists(wxFileName(folder).GetPath()) ? folder : wxString();
}

Result RestoreBackupFrom(const wxString& backups, const wxString& userFolder,
                         const wxString& installFolder, const wxString& stamp, const wxString& slot,
                         const std::function<void(RestoreStep)>& afterStep, Result* kept) {
    if (!IsPlainEntryName(stamp) || SlotFromEntryName(SlotFileName(slot)).empty())
        return Result::Failure(_("The backup holds no save of a slot."));
    // A restore cut short earlier is finished or undone first, so that this one starts from
    // a slot and a .bak that are what they seem; where it cannot be, this one does not begin.
    if (const Result recovered = RecoverInterruptedWork(userFolder); !recovered)
        return recovered;
    auto reached = [&afterStep](RestoreStep step) {
        if (afterStep)
            afterStep(step);
    };
    const wxString backupFolder = platform::JoinPath(backups, stamp);
    const wxString copy = platform::JoinPath(backupFolder, SlotFileName(slot));
    // A slot that is a link (to a synced folder, say) is restored into the file it leads to.
    const wxString slotFile = platform::FileLinkLeadsTo(SlotFilePath(userFolder, slot));
    const wxString bakFile = BakFilePath(userFolder, slot);
    if (slotFile.empty())
        return Result::Failure(_("The slot's save cannot be reached."));
    // The CLEO side, where the game has CLEO: the backup's CLEO file takes the slot's place, or
    // where the backup keeps none, the slot's goes.
    const wxString cleoFolder = CleoFolderFor(installFolder);
    const wxString backupCleo = platform::JoinPath(backupFolder, CleoFileName(slot));
    const bool withCleo = !cleoFolder.empty() && platform::ExistsNoFollow(backupCleo);
    CleoSide cleo;
    cleo.file =
        cleoFolder.empty() ? wxString() : platform::JoinPath(cleoFolder, CleoFileName(slot));
    const bool hadCleo = !cleo.file.empty() && platform::ExistsNoFollow(cleo.file);
    const bool cleoSide = withCleo || hadCleo;

    // 1. The restored save, complete and on disk, under a temporary name beside the slot. The
    //    copy refuses a backup copy that is missing, unreadable or no file, before anything is
    //    touched.
    const wxString incoming = platform::TemporaryNameBeside(slotFile, Purpose::Restore);
    Result copyKept = Result::Success(), bakKept = Result::Success(), cleoKept = Result::Success();
    if (const Result copied = platform::CopyFileNoReplace(copy, incoming, &copyKept); !copied)
        return platform::ExistsNoFollow(copy) ? copied
                                              : Result::Failure(_("The backup's copy is gone."));
    reached(RestoreStep::Copied);

    // Where a step below fails, what was done is undone, the CLEO side first and the restored
    // copy last. Where a step of that fails, what follows it stays, so that the next start sees
    // a restore to undo rather than one to finish. Should the clearing away of a temporary
    // fail, it is a temporary of this process, which the next start clears. The player is told
    // the failure that stopped the restore.
    wxString cleoMarker, aside;
    bool hadBak = false;
    auto undo = [&] {
        if (cleoSide && !cleoMarker.empty()) {
            if (!SettleCleoSide(cleo, false) || !platform::RemoveFile(cleoMarker))
                return;
        }
        if (!aside.empty()) {
            const Result back =
                hadBak ? platform::MoveFileNoReplace(aside, bakFile) : platform::RemoveFile(aside);
            if (!back)
                return;
        }
        (void)platform::RemoveFile(incoming);
    };

    // 2. The CLEO side: a marker beside the slot says where the slot's CLEO file is (so that
    //    the next start finds it whatever install folder is chosen then); the slot's CLEO file
    //    gets a second name (or a marker says there was none); the backup's waits beside it.
    if (cleoSide) {
        if (withCleo && !wxDirExists(cleoFolder)) {
            if (const Result made = platform::MakeFolder(cleoFolder); !made) {
                undo();
                return made;
            }
        }
        const wxString marker =
            platform::TemporaryNameBeside(SlotFilePath(userFolder, slot), Purpose::CleoSide);
        if (const Result marked = platform::CreateMarker(marker, Utf8(cleoFolder)); !marked) {
            undo();
            return marked;
        }
        cleoMarker = marker;
        reached(RestoreStep::CleoMarked);
        const wxString before = platform::TemporaryNameBeside(
            cleo.file, hadCleo ? Purpose::CleoKept : Purpose::NoCleoKept);
        const Result beforeKept = hadCleo ? platform::LinkOrCopyNoReplace(cleo.file, before)
                                          : platform::CreateMarker(before);
        if (!beforeKept) {
            undo();
            return beforeKept;
        }
        (hadCleo ? cleo.kept : cleo.none) = before;
        reached(RestoreStep::CleoKept);
        if (withCleo) {
            const wxString waiting = platform::TemporaryNameBeside(cleo.file, Purpose::Restore);
            if (const Result copied = platform::CopyFileNoReplace(backupCleo, waiting, &cleoKept);
                !copied) {
                undo();
                return platform::ExistsNoFollow(backupCleo)
                           ? copied
                           : Result::Failure(_("The backup's CLEO file is gone."));
            }
            cleo.incoming = waiting;
            reached(RestoreStep::CleoCopied);
        }
    }

    // 3. The old .bak steps aside (it is deleted only once the restore has succeeded); when
    //    there is none, a marker says so, so that an interrupted restore can be undone.
    hadBak = platform::ExistsNoFollow(bakFile);
    const wxString bakAside =
        platform::TemporaryNameBeside(bakFile, hadBak ? Purpose::OldBakAside : Purpose::NoBakAside);
    if (const Result asideMade = hadBak ? platform::MoveFileNoReplace(bakFile, bakAside)
                                        : platform::CreateMarker(bakAside);
        !asideMade) {
        undo();
        return asideMade;
    }
    aside = bakAside;
    reached(RestoreStep::BakAside);

    // 4. The current save becomes the .bak as a second name of the same file (or a copy), so
    //    the slot keeps it until the last step.
    const bool hadSave = platform::ExistsNoFollow(slotFile);
    if (hadSave) {
        if (const Result saveKept = platform::LinkOrCopyNoReplace(slotFile, bakFile, &bakKept);
            !saveKept) {
            undo();
            return saveKept;
        }
    }
    reached(RestoreStep::SaveKept);

    // 5. The backup's CLEO file takes the slot's place in one step, or the slot's goes where the
    //    backup keeps none (the one from before keeps its second name until the restore is
    //    done).
    if (cleoSide) {
        const Result placed = withCleo ? platform::MoveReplacing(cleo.incoming, cleo.file)
                                       : platform::RemoveFile(cleo.file);
        if (!placed) {
            if (hadSave)
                (void)platform::RemoveFile(bakFile);
            undo();
            return placed;
        }
        reached(RestoreStep::CleoRestored);
    }

    // 6. The restored save takes the slot in one step: the slot is never without a save. This
    //    step makes the restore done.
    if (const Result restored = platform::MoveReplacing(incoming, slotFile); !restored) {
        // The .bak is the slot's save under a second name: should it stay, the old .bak cannot
        // take its name back, and the next start undoes the rest.
        if (hadSave)
            (void)platform::RemoveFile(bakFile);
        undo();
        return restored;
    }
    reached(RestoreStep::Restored);

    // 7. Done: the CLEO side's temporaries go, then its marker, then the old .bak (or the
    //    marker), each only once what comes before it is gone: the old .bak aside is what tells
    //    the next start that the restore was done. One that stays is a temporary of this
    //    process, which the next start clears (and tells of, should that fail too).
    if (!cleoSide || (SettleCleoSide(cleo, true) && platform::RemoveFile(cleoMarker)))
        (void)platform::RemoveFile(aside);
    if (kept)
        *kept = !copyKept ? copyKept : !bakKept ? bakKept : cleoKept;
    return Result::Success();
}

namespace {

// A temporary of a process that is gone. A live process with that id that is not a program
// like this one is a later process that got the id (after a reboot, say).
bool IsStale(long pid) {
    const long self = static_cast<long>(wxGetProcessId());
    return pid != self && (!platform::ProcessIsAlive(pid) ||
                           platform::ProcessName(pid) != platform::ProcessName(self));
}

// The temporaries of stale processes in `folder`: name -> (original, purpose, pid).
struct Temporary {
    wxString name;
    wxString original;
    Purpose purpose = Purpose::Copy;
    long pid = 0;
};

std::vector<Temporary> StaleTemporaries(const wxString& folder) {
    std::vector<Temporary> found;
    wxDir dir;
    if (!wxDirExists(folder) || !dir.Open(folder))
        return found;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name)) {
        Temporary temporary;
        temporary.name = name;
        if (platform::ParseTemporaryName(name, &temporary.original, &temporary.purpose,
                                         &temporary.pid) &&
            IsStale(temporary.pid))
            found.push_back(temporary);
    }
    return found;
}

// `result`, or `step`'s failure when `result` is a success: the first failure is what is told.
void KeepFirstFailure(Result& result, const Result& step) {
    if (result && !step)
        result = step;
}

// The temporaries of stale processes in `folder`, or a failure where it is there but cannot be
// listed.
Result ListStaleTemporaries(const wxString& folder, std::vector<Temporary>& found) {
    found = StaleTemporaries(folder);
    if (found.empty() && wxDirExists(folder) && !wxDir(folder).IsOpened())
        return Result::Failure(wxString::Format(_("The folder %s cannot be read."), folder));
    return Result::Success();
}

// Finish (`finished`) or undo what a restore of `slot` that process `pid` left half-done did to
// the slot's CLEO file, found through the marker `marker` beside the slot; the marker goes last.
// A failure is told, and then the marker stays, so that the next start settles it again.
Result RecoverCleoSide(const wxString& marker, const wxString& slot, long pid, bool finished) {
    const platform::SmallFile read = platform::ReadSmallFile(marker, 64 * 1024);
    if (!read.read)
        return read.read;
    const wxString folder = wxString::FromUTF8(read.bytes.data(), read.bytes.size());
    // A folder gone since (its CLEO saves deleted before a run) holds nothing to settle.
    if (!folder.empty() && wxDirExists(folder)) {
        std::vector<Temporary> temporaries;
        if (const Result listed = ListStaleTemporaries(folder, temporaries); !listed)
            return listed;
        CleoSide cleo;
        cleo.file = platform::JoinPath(folder, CleoFileName(slot));
        const wxString name = CleoFileName(slot);
        std::vector<wxString> copies;
        for (const Temporary& t : temporaries) {
            if (t.pid != pid)
                continue;
            const wxString path = platform::JoinPath(folder, t.name);
            if (t.original == name && t.purpose == Purpose::CleoKept)
                cleo.kept = path;
            else if (t.original == name && t.purpose == Purpose::NoCleoKept)
                cleo.none = path;
            else if (t.original == name && t.purpose == Purpose::Restore)
                cleo.incoming = path;
            else if (t.purpose == Purpose::Copy && platform::IsTemporaryName(t.original))
                copies.push_back(path); // a copy into one of those, cut short
        }
        if (const Result settled = SettleCleoSide(cleo, finished); !settled)
            return settled;
        for (const wxString& copy : copies) {
            if (const Result removed = platform::RemoveFile(copy); !removed)
                return removed;
        }
    }
    return platform::RemoveFile(marker);
}

// Finish or undo a restore of `slot` that process `pid` left half-done. A failed step is told,
// and what it leaves is tried again at the next start: nothing that could lose a save follows it.
// The save's copy still waiting means the restore was not done, and is undone; the old .bak aside
// with the copy gone, that it was done, and is finished. The slot's CLEO file follows the save.
Result RecoverRestore(const wxString& userFolder, const wxString& slot, long pid,
                      const std::vector<Temporary>& beside, const std::vector<Temporary>& inSlot) {
    const wxString bakFile = BakFilePath(userFolder, slot);
    const wxString slotFile = platform::FileLinkLeadsTo(SlotFilePath(userFolder, slot));
    const wxString slotFolder = wxFileName(slotFile).GetPath();
    const wxString bakName = wxFileName(bakFile).GetFullName();
    const wxString slotName = wxFileName(slotFile).GetFullName();
    wxString aside, incoming, cleoMarker;
    bool hadBak = false;
    for (const Temporary& t : beside) {
        if (t.pid == pid && t.original == bakName &&
            (t.purpose == Purpose::OldBakAside || t.purpose == Purpose::NoBakAside)) {
            aside = platform::JoinPath(userFolder, t.name);
            hadBak = t.purpose == Purpose::OldBakAside;
        }
        if (t.pid == pid && t.original == SlotFileName(slot) && t.purpose == Purpose::CleoSide)
            cleoMarker = platform::JoinPath(userFolder, t.name);
    }
    for (const Temporary& t : inSlot) {
        if (t.pid == pid && t.original == slotName && t.purpose == Purpose::Restore)
            incoming = platform::JoinPath(slotFolder, t.name);
    }
    const bool finished = !aside.empty() && incoming.empty();
    if (!cleoMarker.empty()) {
        if (const Result settled = RecoverCleoSide(cleoMarker, slot, pid, finished); !settled)
            return settled;
    }
    if (finished) {
        // The restored save had taken the slot: only the clearing up was left.
        return platform::RemoveFile(aside);
    }
    Result result = Result::Success();
    if (!aside.empty()) {
        // The slot still holds the save it had. A .bak that is that very save (its second name
        // or its copy, made by the restore) goes, and the .bak from before comes back. Any other
        // .bak (one made since, or that very save where it could not go) stays, and the one from
        // before is kept beside it under a name of its own.
        if (platform::SameFileOrBytes(bakFile, slotFile))
            result = platform::RemoveFile(bakFile);
        if (!hadBak) {
            KeepFirstFailure(result, platform::RemoveFile(aside));
        } else {
            Result back = platform::MoveFileNoReplace(aside, bakFile);
            if (!back)
                back = platform::MoveFileNoReplace(
                    aside, platform::FreeNameLike(bakFile, "before-restore"));
            if (!back) {
                // The .bak from before is still aside: the restored copy stays too, so that the
                // next start again undoes this restore rather than taking it for finished and
                // clearing the .bak away.
                KeepFirstFailure(result, back);
                return result;
            }
        }
    }
    if (!incoming.empty())
        KeepFirstFailure(result, platform::RemoveFile(incoming));
    return result;
}

} // namespace

Result RecoverInterruptedWork(const wxString& userFolder) {
    Result result = Result::Success();
    if (!wxDirExists(userFolder))
        return result;
    const std::vector<Temporary> beside = StaleTemporaries(userFolder);
    for (int number = 1; number <= SlotCount; ++number) {
        const wxString slot = SlotText(number);
        const wxString slotFile = platform::FileLinkLeadsTo(SlotFilePath(userFolder, slot));
        if (slotFile.empty())
            continue;
        const wxString slotFolder = wxFileName(slotFile).GetPath();
        const std::vector<Temporary> inSlot =
            slotFolder == userFolder ? beside : StaleTemporaries(slotFolder);
        std::set<long> pids;
        for (const Temporary& t : beside)
            pids.insert(t.pid);
        for (const Temporary& t : inSlot)
            pids.insert(t.pid);
        for (const long pid : pids)
            KeepFirstFailure(result, RecoverRestore(userFolder, slot, pid, beside, inSlot));
    }
    // What else such a process left: copies cut short beside the saves (and beside the file a
    // slot's link leads to, where a restore makes its copy).
    std::set<wxString> besideSaves{userFolder};
    for (int number = 1; number <= SlotCount; ++number) {
        const wxString slotFile =
            platform::FileLinkLeadsTo(SlotFilePath(userFolder, SlotText(number)));
        if (!slotFile.empty())
            besideSaves.insert(wxFileName(slotFile).GetPath());
    }
    for (const wxString& folder : besideSaves) {
        for (const Temporary& t : StaleTemporaries(folder)) {
            // Elsewhere than in the user-files folder only what a restore left: the copy of
            // its own temporary.
            const bool ours =
                folder == userFolder
                    ? (t.purpose == Purpose::Copy || t.purpose == Purpose::Patch)
                    : (t.purpose == Purpose::Copy && platform::IsTemporaryName(t.original));
            if (ours)
                KeepFirstFailure(result, platform::RemoveFile(platform::JoinPath(folder, t.name)));
        }
    }
    return result;
}

bool ClearLeftoversIn(const wxString& backups, const wxString& name) {
    const wxString folder = platform::JoinPath(backups, name);
    bool clearedCopy = false;
    for (const Temporary& t : StaleTemporaries(folder)) {
        if (t.purpose == Purpose::Copy)
            clearedCopy =
                platform::RemoveFile(platform::JoinPath(folder, t.name)).Ok() || clearedCopy;
    }
    // A backup folder that holds nothing goes: one whose copy was cut short, and one of the names
    // backups are made under that has not changed for a while (the program was killed before its
    // copy began); not one that is being filled now, whose time is recent.
    wxDir dir(folder);
    if (!dir.IsOpened() || dir.HasFiles() || dir.HasSubDirs())
        return false;
    dir.Close();
    bool exists = false;
    const wxDateTime changed = platform::ModificationTime(folder, &exists);
    const bool leftLongAgo =
        StampTime(name).IsValid() && exists && changed.IsValid() &&
        wxDateTime::UNow().Subtract(changed).GetSeconds() >= EmptyBackupFolderAgeSeconds;
    return (clearedCopy || leftLongAgo) && wxFileName::Rmdir(folder);
}

} // namespace saves

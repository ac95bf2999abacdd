#include "core/saves/BackupOps.h"

#include "core/platform/FileOps.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "core/platform/ProcessProbe.h"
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

Result RestoreBackupFrom(const wxString& backups, const wxString& userFolder, const wxString& stamp,
                         const wxString& slot, const std::function<void(RestoreStep)>& afterStep,
                         Result* kept) {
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
    const wxString copy =
        platform::JoinPath(platform::JoinPath(backups, stamp), SlotFileName(slot));
    // A slot that is a link (to a synced folder, say) is restored into the file it leads to.
    const wxString slotFile = platform::FileLinkLeadsTo(SlotFilePath(userFolder, slot));
    const wxString bakFile = BakFilePath(userFolder, slot);
    if (slotFile.empty())
        return Result::Failure(_("The slot's save cannot be reached."));

    // 1. The restored save, complete and on disk, under a temporary name beside the slot. The
    //    copy refuses a backup copy that is missing, unreadable or no file, before anything is
    //    touched.
    const wxString incoming = platform::TemporaryNameBeside(slotFile, Purpose::Restore);
    Result copyKept = Result::Success(), bakKept = Result::Success();
    if (const Result copied = platform::CopyFileNoReplace(copy, incoming, &copyKept); !copied)
        return platform::ExistsNoFollow(copy) ? copied
                                              : Result::Failure(_("The backup's copy is gone."));
    reached(RestoreStep::Copied);

    // Where a step below fails, what was done is undone. Should the clearing away of the
    // restored copy fail too, it is a temporary of this process, which the next start clears.
    // 2. The old .bak steps aside (it is deleted only once the restore has succeeded); when
    //    there is none, a marker says so, so that an interrupted restore can be undone.
    const bool hadBak = platform::ExistsNoFollow(bakFile);
    const wxString aside =
        platform::TemporaryNameBeside(bakFile, hadBak ? Purpose::OldBakAside : Purpose::NoBakAside);
    if (const Result asideMade =
            hadBak ? platform::MoveFileNoReplace(bakFile, aside) : platform::CreateMarker(aside);
        !asideMade) {
        (void)platform::RemoveFile(incoming);
        return asideMade;
    }
    // Undo step 2. Should that fail, the restored copy stays too, so that the next start sees
    // a restore to undo rather than one to finish (and puts the old .bak back then). The
    // player is told the failure that stopped the restore.
    auto putBackAside = [&] {
        const Result back =
            hadBak ? platform::MoveFileNoReplace(aside, bakFile) : platform::RemoveFile(aside);
        if (back)
            (void)platform::RemoveFile(incoming);
    };
    reached(RestoreStep::BakAside);

    // 3. The current save becomes the .bak as a second name of the same file (or a copy), so
    //    the slot keeps it until the next step.
    const bool hadSave = platform::ExistsNoFollow(slotFile);
    if (hadSave) {
        if (const Result saveKept = platform::LinkOrCopyNoReplace(slotFile, bakFile, &bakKept);
            !saveKept) {
            putBackAside();
            return saveKept;
        }
    }
    reached(RestoreStep::SaveKept);

    // 4. The restored save takes the slot in one step: the slot is never without a save.
    if (const Result restored = platform::MoveReplacing(incoming, slotFile); !restored) {
        // The .bak is the slot's save under a second name: should it stay, the old .bak cannot
        // take its name back, and the next start undoes the rest.
        if (hadSave)
            (void)platform::RemoveFile(bakFile);
        putBackAside();
        return restored;
    }
    reached(RestoreStep::Restored);

    // 5. Done: the old .bak (or the marker) goes. One that stays is a temporary of this
    //    process, which the next start clears (and tells of, should that fail too).
    (void)platform::RemoveFile(aside);
    if (kept)
        *kept = copyKept ? bakKept : copyKept;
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

// Finish or undo a restore of `slot` that process `pid` left half-done. A failed step is told,
// and what it leaves is tried again at the next start: nothing that could lose a save follows it.
Result RecoverRestore(const wxString& userFolder, const wxString& slot, long pid,
                      const std::vector<Temporary>& beside, const std::vector<Temporary>& inSlot) {
    const wxString bakFile = BakFilePath(userFolder, slot);
    const wxString slotFile = platform::FileLinkLeadsTo(SlotFilePath(userFolder, slot));
    const wxString slotFolder = wxFileName(slotFile).GetPath();
    const wxString bakName = wxFileName(bakFile).GetFullName();
    const wxString slotName = wxFileName(slotFile).GetFullName();
    wxString aside, incoming;
    bool hadBak = false;
    for (const Temporary& t : beside) {
        if (t.pid == pid && t.original == bakName &&
            (t.purpose == Purpose::OldBakAside || t.purpose == Purpose::NoBakAside)) {
            aside = platform::JoinPath(userFolder, t.name);
            hadBak = t.purpose == Purpose::OldBakAside;
        }
    }
    for (const Temporary& t : inSlot) {
        if (t.pid == pid && t.original == slotName && t.purpose == Purpose::Restore)
            incoming = platform::JoinPath(slotFolder, t.name);
    }
    if (!aside.empty() && incoming.empty()) {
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

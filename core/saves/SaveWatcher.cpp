#include "core/saves/SaveWatcher.h"

#include "core/platform/FileOps.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "core/saves/BackupOps.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace saves {
namespace {
// Two invalid times count as the same; an invalid and a valid one differ.
bool SameTime(const wxDateTime& a, const wxDateTime& b) {
    if (!a.IsValid() || !b.IsValid())
        return a.IsValid() == b.IsValid();
    return a == b;
}

// A save and a CLEO file modified at these times were written by one save of the game.
bool WrittenTogether(const wxDateTime& save, const wxDateTime& cleo) {
    if (!save.IsValid() || !cleo.IsValid())
        return false;
    const wxTimeSpan apart = save > cleo ? save - cleo : cleo - save;
    return apart <= wxTimeSpan::Seconds(SaveWatcher::CleoWithinSeconds);
}
} // namespace

wxDateTime SaveFileView::ModificationTime(const wxString& path, bool* exists) {
    return platform::ModificationTime(path, exists);
}

bool SaveFileView::IsLink(const wxString& path) {
    return wxFileName::Exists(path, wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW);
}

bool SaveFileView::BeingWritten(const wxString& path, long gamePid) {
    // An open file does not stop others from opening it for writing here, so ask whether a
    // process of the game still holds it open. (A read-only save is finished all the same.)
    return probe_.HoldsForWriting(gamePid, path);
}

uint64_t SaveFileView::Digest(const wxString& path) {
    wxFile file;
    {
        wxLogNull quiet;
        if (!file.Open(path, wxFile::read))
            return 0;
    }
    // FNV-1a, 64 bits, over the whole file; never 0 for a file that was read.
    uint64_t digest = 14695981039346656037ull;
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t got = file.Read(buffer, sizeof buffer);
        if (got == wxInvalidOffset)
            return 0;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            digest = (digest ^ buffer[i]) * 1099511628211ull;
    }
    return digest == 0 ? 1 : digest;
}

void SaveWatcher::TakeBaseline(const wxString& userFolder) {
    for (int slot = 1; slot <= SlotCount; ++slot) {
        bool exists = false;
        const wxString path = SlotFilePath(userFolder, SlotText(slot));
        const wxDateTime written = files_.ModificationTime(path, &exists);
        if (exists) {
            slots_[slot - 1].seen = written;
            slots_[slot - 1].seenDigest = files_.Digest(path);
        }
    }
}

void SaveWatcher::StartWatching(const wxString& userFolder) {
    for (int slot = 1; slot <= SlotCount; ++slot) {
        bool exists = false;
        const wxDateTime written =
            files_.ModificationTime(SlotFilePath(userFolder, SlotText(slot)), &exists);
        if (!exists || !SameTime(written, slots_[slot - 1].seen))
            continue;
        // Copies keep the save's modification time: a backup with it holds this save.
        bool backedUp = false;
        if (backups_.UserFolder() == userFolder && written.IsValid()) {
            // The catalogue names the copies; one look at each says it is still there as made
            // (a folder removed by hand since leaves no backup of the save).
            for (const BackupId id :
                 backups_.CopiesWrittenAt(slot, written.GetValue().GetValue())) {
                bool there = false;
                const wxDateTime time = files_.ModificationTime(backups_.CopyPath(id), &there);
                backedUp = there && SameTime(time, written);
                if (backedUp)
                    break;
            }
        }
        if (!backedUp) {
            slots_[slot - 1].seen = wxDateTime();
            pending_ = true;
        }
    }
}

TickResult SaveWatcher::Tick(const wxString& userFolder, const wxString& installFolder,
                             long gamePid, bool lastPass) {
    TickResult result;
    // Nothing happened in the folder and no save is waiting: nothing can have changed.
    const bool folderChanged = files_.MaybeChanged(userFolder);
    if (!folderChanged && !pending_ && !slotLinks_ && !lastPass)
        return result;
    pending_ = false;
    slotLinks_ = false;
    for (int slot = 1; slot <= SlotCount; ++slot) {
        const wxString slotText = SlotText(slot);
        const wxString path = SlotFilePath(userFolder, slotText);
        SlotState& state = slots_[slot - 1];
        slotLinks_ = slotLinks_ || files_.IsLink(path);
        // One query says whether anything is there and when it was last written.
        bool exists = false;
        const wxDateTime written = files_.ModificationTime(path, &exists);
        if (!exists)
            continue;
        // The same time: after a change in the folder, the bytes tell (a coarse file time may
        // not have moved for a new save).
        if (SameTime(written, state.seen)) {
            if (!(folderChanged || lastPass) || state.seenDigest == 0 ||
                files_.Digest(path) == state.seenDigest)
                continue;
            // Other bytes: the save taken before is gone, and the time alone no longer tells
            // this one from it at the ticks that follow (while it settles or waits).
            state.seen = wxDateTime();
        }
        if (files_.BeingWritten(path, gamePid)) {
            pending_ = true;
            continue;
        }
        const wxDateTime seen = files_.ModificationTime(path, nullptr);
        // A file that is no whole save (a save editor's, another kind of file, or one whose
        // writer let go of it half-way) is taken only once it has stayed as it is.
        if (!lastPass && !files_.LooksComplete(path)) {
            if (SameTime(state.settling, seen)) {
                ++state.steadyTicks;
            } else {
                state.settling = seen;
                state.steadyTicks = 0;
            }
            if (state.steadyTicks < 2) {
                pending_ = true;
                continue;
            }
        }
        // The slot's CLEO file, where CLEO keeps its saves: the one written with this save
        // (its time within CleoWithinSeconds of the save's) goes with it once its writer has
        // let go of it. Where there is none yet (or its writer still holds it), the save waits
        // a little for one written just after it, then goes alone: an older CLEO file is of an
        // earlier save, and one held that long is no file of this save's to keep.
        wxString cleo;
        wxDateTime cleoWritten;
        const wxString cleoFolder = CleoSavesFolderPath(installFolder);
        if (!cleoFolder.empty() && wxDirExists(cleoFolder)) {
            const wxString cleoPath = platform::JoinPath(cleoFolder, CleoFileName(slotText));
            bool there = false;
            const wxDateTime written = files_.ModificationTime(cleoPath, &there);
            const bool held = there && files_.BeingWritten(cleoPath, gamePid);
            if (!held && there && WrittenTogether(seen, written)) {
                cleo = cleoPath;
                cleoWritten = written;
            } else if (!lastPass) {
                const wxDateTime now = clock_.Now();
                if (!SameTime(state.cleoWaitFor, seen) || !state.cleoWaitSince.IsValid()) {
                    state.cleoWaitFor = seen;
                    state.cleoWaitSince = now;
                }
                if (now - state.cleoWaitSince < wxTimeSpan::Seconds(CleoWithinSeconds)) {
                    pending_ = true;
                    continue;
                }
            }
        }
        // A save whose backup failed is tried again at every tick, but reported only once.
        auto fail = [&](const wxString& why) {
            if (!SameTime(state.failed, seen))
                result.newFailures.push_back({slot, why});
            state.failed = seen;
            pending_ = true;
        };
        // The same bytes as the slot's newest backup (saved again without a change), with the
        // same CLEO file: that backup holds it already.
        const wxString newest =
            backups_.UserFolder() == userFolder ? backups_.NewestCopy(slot) : wxString();
        if (!newest.empty() && platform::SameFileOrBytes(path, newest) &&
            KeepsTheSameCleo(newest, slotText, cleo) &&
            SameTime(files_.ModificationTime(path, nullptr), seen)) {
            Taken(slot, seen, files_.Digest(newest));
            continue;
        }
        // A backup of another slot took this second's folder: this one takes the next free
        // second within a minute. Should there be none (as after the clock was set back), it is
        // tried again at a later tick; the last pass has no later tick, and says so.
        const wxString stamp = FreeStamp(userFolder, clock_.Now());
        if (stamp.empty()) {
            if (lastPass)
                fail(_("Every backup folder name of the next minute is taken."));
            else
                pending_ = true;
            continue;
        }
        const wxString folder = BackupFolderPath(userFolder, stamp);
        // A backups folder removed meanwhile is made again; what keeps it from being made is the
        // reason (the backup's own folder would only say that it has nowhere to go).
        platform::Result made = EnsureBackupsFolder(userFolder);
        if (made)
            made = platform::MakeFolder(folder);
        if (!made) {
            fail(made.Words());
            continue;
        }
        const wxString copy = platform::JoinPath(folder, SlotFileName(slotText));
        platform::Result kept = platform::Result::Success();
        const platform::Result copying = platform::CopyFileNoReplace(path, copy, &kept);
        bool copied = copying.Ok();
        wxString why = copying.Words();
        // The CLEO file beside it, copied as the save is (never replacing anything).
        const wxString cleoCopy =
            cleo.empty() ? wxString() : platform::JoinPath(folder, CleoFileName(slotText));
        if (copied && !cleo.empty()) {
            platform::Result cleoKept = platform::Result::Success();
            const platform::Result cleoCopying =
                platform::CopyFileNoReplace(cleo, cleoCopy, &cleoKept);
            copied = cleoCopying.Ok();
            if (!copied)
                why = wxString::Format(_("Its CLEO file %s: %s"), cleo, cleoCopying.Words());
            else if (kept && !cleoKept)
                kept = cleoKept;
        }
        // The game may have started writing again while the copies were made: such a copy
        // (even one that mixes two saves, under a file time too coarse to move) is thrown away,
        // and the save is taken once it is finished. The CLEO file is checked the same way.
        auto changedMeanwhile = [&](const wxString& file, const wxDateTime& time,
                                    const wxString& itsCopy) {
            return !SameTime(files_.ModificationTime(file, nullptr), time) ||
                   files_.BeingWritten(file, gamePid) || !platform::SameFileOrBytes(file, itsCopy);
        };
        if (copied && (changedMeanwhile(path, seen, copy) ||
                       (!cleo.empty() && changedMeanwhile(cleo, cleoWritten, cleoCopy)))) {
            // A copy that stays would be listed as a backup: the player is told where it is.
            if (const platform::Result cleared = platform::RemoveFolderTree(folder); !cleared)
                fail(wxString::Format(_("A copy that may not be the whole save stays in %s: %s"),
                                      folder, cleared.Words()));
            pending_ = true;
            continue;
        }
        if (!copied) {
            if (const platform::Result cleared = platform::RemoveFolderTree(folder); !cleared)
                why += "\n" + wxString::Format(_("The backup folder %s stays: %s"), folder,
                                               cleared.Words());
            fail(why);
            continue;
        }
        // The bytes are the backup; a file time or permission bits the file system refused are
        // told once.
        if (!kept && !toldNotKept_) {
            toldNotKept_ = true;
            result.notKept.push_back({slot, kept.Words()});
        }
        Taken(slot, seen, files_.Digest(copy));
        const bool whole = files_.LooksComplete(copy);
        if (backups_.UserFolder() == userFolder)
            backups_.AddMade(stamp, slot, whole);
        result.copied.push_back({slot, stamp, whole, !cleo.empty()});
    }
    return result;
}

void SaveWatcher::Taken(int slot, const wxDateTime& written, uint64_t digest) {
    SlotState taken;
    taken.seen = written;
    taken.seenDigest = digest;
    slots_[slot - 1] = taken;
}

} // namespace saves

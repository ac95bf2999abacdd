// The auto-backup watcher: at every tick, each save the game has finished writing since it was
// last seen is copied into a new stamped backup folder.
#pragma once

#include "core/platform/Clock.h"
#include "core/platform/FolderChanges.h"
#include "core/platform/ProcessProbe.h"
#include "core/saves/BackupCatalogue.h"
#include "core/saves/SaveSlots.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace saves {

// What the watcher asks about the save files. Tests give their own to play a writer that holds
// a save, or a folder whose changes leave no sign.
class SaveFileView {
public:
    explicit SaveFileView(platform::ProcessProbe& probe) : probe_(probe) {}
    virtual ~SaveFileView() = default;
    // False only when certainly nothing happened in `folder` since the last call.
    virtual bool MaybeChanged(const wxString& folder) { return changes_.MaybeChanged(folder); }
    // The modification time to the millisecond; `exists` says whether anything is there.
    virtual wxDateTime ModificationTime(const wxString& path, bool* exists);
    // A slot that is a link to a file elsewhere: its changes make no sign in the folder.
    virtual bool IsLink(const wxString& path);
    // The game (or anyone, where the system says so) is still writing the file.
    virtual bool BeingWritten(const wxString& path, long gamePid);
    // The file is a whole save, of the game's own size or a mod's (IsCompleteSave).
    virtual bool LooksComplete(const wxString& path) { return IsCompleteSave(path); }
    // A digest of the file's bytes, 0 when it cannot be read: tells a save rewritten within one
    // step of a coarse file time (FAT and exFAT keep two seconds) from the one seen before.
    virtual uint64_t Digest(const wxString& path);

private:
    platform::ProcessProbe& probe_;
    platform::FolderChanges changes_;
};

struct SlotBackup {
    int slot = 0;
    wxString stamp;     // the backup folder the copy went into
    bool whole = false; // the copy is a whole save (the game's own size or a mod's)
    bool cleo = false;  // the slot's CLEO file written with the save is kept beside it
};

struct SlotFailure {
    int slot = 0;
    wxString why; // in the player's words: the system's reason, or the program's
};

struct TickResult {
    std::vector<SlotBackup> copied;
    // Slots whose save could not be backed up, each save listed once only (it is retried at
    // every tick all the same).
    std::vector<SlotFailure> newFailures;
    // A copy kept with the save's bytes but not its file time or permission bits (a FAT stick
    // keeps none), told once while the watcher lives.
    std::vector<SlotFailure> notKept;
};

class SaveWatcher {
public:
    // How many seconds past the present a backup looks for a free name.
    static constexpr int StampsAhead = saves::StampsAhead;
    // How far apart a save's and its CLEO file's modification times may be for the two to have
    // been written by one save of the game; as long, by the watcher's clock, a save found ready
    // waits for a CLEO file written just after it.
    static constexpr int CleoWithinSeconds = 5;

    // Each backup taken is added to `backups`, and the backups there are what the watcher
    // compares saves with: no backup folder is listed.
    SaveWatcher(SaveFileView& files, platform::Clock& clock, BackupCatalogue& backups)
        : files_(files), clock_(clock), backups_(backups) {}

    // Take the saves that are in `userFolder` now as seen, so they are not copied.
    void TakeBaseline(const wxString& userFolder);

    // The watching begins (a game starts): a save that matches none of its slot's backups is
    // backed up by the next ticks as any changed save is, even if it was there before. (Copies
    // keep the save's modification time: a backup of the same time holds it.)
    void StartWatching(const wxString& userFolder);

    // One look at every slot of `userFolder`, with the game `gamePid` as their writer, the game
    // being installed in `installFolder`.
    // A whole save (the game's own size or a mod's) is taken once its writer has let go of it;
    // any other file once it has also stayed unchanged for two more ticks. The last pass, after the
    // game has ended, takes every changed save its writer let go of as it is. A save counts as
    // changed when its time, or (after a change in the folder) its bytes, differ from the save last
    // taken. A save whose bytes are those of its slot's newest backup is taken as backed up
    // without a new backup. A copy is kept only when it has the bytes the save still has once
    // it is made, at the time it had before; otherwise the save is taken again later. Every
    // slot that is ready gets its own backup in the same tick: when another backup has this
    // second's name, the next free second is taken.
    // Where the install folder has CLEO's save folder, the slot's CLEO file (the script state
    // of the save, CleoFileName) is taken in the same look as the save and kept beside its copy,
    // copied and checked as the save is, when it was written with the save: its modification
    // time within CleoWithinSeconds of the save's, either way, and its writer has let go of it.
    // An older CLEO file is of an earlier save, a much newer one of none yet: neither is kept. A
    // save found ready with no such CLEO file (or one its writer still holds) waits
    // CleoWithinSeconds by the clock for one written just after it (or let go of), then is
    // taken alone (the last pass, the game gone, waits for none). A save counts as backed up by its
    // slot's newest backup only where that keeps the same CLEO file, or none where none goes with
    // it.
    TickResult Tick(const wxString& userFolder, const wxString& installFolder, long gamePid,
                    bool lastPass = false);

    // Whether a save is waiting: for its writer, a steady state or a new stamp.
    bool HasPending() const { return pending_; }

private:
    // The save of `slot` written at `written`, with bytes of `digest`, is backed up.
    void Taken(int slot, const wxDateTime& written, uint64_t digest);

    SaveFileView& files_;
    platform::Clock& clock_;
    BackupCatalogue& backups_;
    // What the watcher knows of one slot's save.
    struct SlotState {
        wxDateTime seen;          // the save last taken as backed up
        uint64_t seenDigest = 0;  // and its bytes' digest (0: not known)
        wxDateTime failed;        // the save whose failure was reported
        wxDateTime settling;      // an unfinished-looking save being watched for change
        int steadyTicks = 0;      // how many ticks it has stayed as it is
        wxDateTime cleoWaitFor;   // the save waiting for a CLEO file written just after it
        wxDateTime cleoWaitSince; // and since when, by the clock
    };
    SlotState slots_[SlotCount];
    bool pending_ = false;     // a save is waiting for its writer or a new stamp
    bool slotLinks_ = false;   // a slot is a link, so the folder's silence proves nothing
    bool toldNotKept_ = false; // a copy's file time or permission bits were refused, and told
};

} // namespace saves

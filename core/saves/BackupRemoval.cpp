#include "core/saves/BackupRemoval.h"

#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"
#include "core/platform/Paths.h"
#include "core/platform/Trash.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"

#include <wx/log.h>

#include <chrono>
#include <set>

namespace saves {
namespace {

using Steady = std::chrono::steady_clock;
constexpr auto ReportEvery = std::chrono::milliseconds(100);

// What became of one backup.
enum class Fate { Gone, Stayed, NoTrash, Failed };

// Remove the slot's copy of `target` in its folder `folder`, unless it is no longer the copy
// that was known, with the slot's CLEO file kept beside it (the save's script state, nothing
// without the save), and then the folder if nothing else is in it. Gone when the folder went;
// Stayed when it holds something else (or the copy changed); Failed with `why` when the system
// refused.
Fate RemoveOwnCopy(const wxString& folder, const RemovalTarget& target, wxString& why) {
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
        const wxString cleo = platform::JoinPath(folder, CleoFileName(SlotText(target.slot)));
        if (target.cleo && platform::ExistsNoFollow(cleo)) {
            if (const platform::Result removed = platform::RemoveFile(cleo); !removed) {
                why = removed.Words();
                return Fate::Failed;
            }
        }
    }
    // Whatever else is in it (a file of the player's) keeps the folder.
    return platform::RemoveFolderIfEmpty(folder) ? Fate::Gone : Fate::Stayed;
}

wxString FolderOf(const std::vector<wxString>& folders, const BackupKey& key) {
    return platform::JoinPath(folders[key.first], FromUtf8(key.second));
}

} // namespace

RemovalTarget TargetOf(const Backup& backup) {
    RemovalTarget target;
    target.key = {backup.folder, backup.stamp};
    target.slot = backup.slot;
    target.size = backup.size;
    target.modified = backup.modified;
    target.cleo = backup.cleo;
    return target;
}

RemovalOutcome RemoveBackups(const RemovalRequest& request, const JobControl& control,
                             const std::function<void(size_t, size_t)>& progress) {
    wxLogNull quiet;
    RemovalOutcome outcome;
    const std::vector<wxString>& folders = request.folders;
    // The copy each slot keeps as its newest is read before anything of that slot goes: the
    // index, or a change since it was checked, may say it is whole when it is not.
    std::set<int> unsure;
    for (const RemovalTarget& keeper : request.keepers) {
        if (keeper.key.first >= folders.size())
            continue;
        const wxString copy =
            platform::JoinPath(FolderOf(folders, keeper.key), SlotFileName(SlotText(keeper.slot)));
        if (!IsCompleteSave(copy)) {
            unsure.insert(keeper.slot);
            outcome.notWhole.push_back(keeper.key);
        }
    }
    auto last = Steady::now();
    size_t count = 0;
    for (const RemovalTarget& target : request.targets) {
        if (control.GivenUp())
            break;
        control.Pace();
        ++count;
        const wxString name = FromUtf8(target.key.second);
        // Never anything but a folder of a backups folder itself.
        if (target.key.first >= folders.size() || unsure.count(target.slot) ||
            !IsPlainEntryName(name))
            continue;
        const wxString folder = FolderOf(folders, target.key);
        wxString reason;
        Fate fate = Fate::Failed;
        if (request.kind == RemovalKind::ToTrash) {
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
            outcome.gone.push_back(target.key);
            break;
        case Fate::NoTrash:
            outcome.noTrash.push_back(target.key);
            break;
        case Fate::Failed:
            if (outcome.failed++ == 0)
                outcome.why = reason;
            [[fallthrough]];
        case Fate::Stayed:
            // What is in it now.
            outcome.stayed.push_back(ReadOne(folders[target.key.first], target.key.first, name));
            break;
        }
        if (progress && Steady::now() - last >= ReportEvery) {
            last = Steady::now();
            progress(count, request.targets.size());
        }
    }
    return outcome;
}

} // namespace saves

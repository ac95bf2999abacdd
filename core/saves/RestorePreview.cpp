/*
 * Compares the save in a slot with a backup's copy and judges whether restoring the backup could
 * cost progress. Both files are read through one helper; if either is absent, or the restore would
 * change nothing, the answer is given early with `mayLose` still false.
 */
#include "core/saves/RestorePreview.h"

#include "core/platform/FileOps.h"
#include "core/platform/FileTimes.h"
#include "core/platform/Paths.h"
#include "core/saves/BackupOps.h"
#include "core/saves/SaveSlots.h"

#include <string_view>

namespace saves {
namespace {

SaveSide Side(const wxString& path, std::vector<unsigned char>& bytes) {
    SaveSide side;
    bool exists = false;
    side.written = platform::ModificationTime(path, &exists);
    side.present = exists;
    // An absent file leaves `bytes` and the details empty.
    if (!exists)
        return side;
    bytes = ReadSaveBytes(path);
    side.details = ReadSaveDetails(bytes);
    return side;
}

} // namespace

RestorePreview PreviewRestore(const BackupCatalogue& backups, const wxString& userFolder,
                              const wxString& installFolder, BackupId id) {
    RestorePreview preview;
    // Has comes first, so Get is asked only for a known id. Slot 0 gives a preview with neither
    // side present.
    if (!backups.Has(id) || backups.Get(id).slot == 0)
        return preview;
    std::vector<unsigned char> slotBytes, backupBytes;
    preview.inSlot = Side(SlotFilePath(userFolder, SlotText(backups.Get(id).slot)), slotBytes);
    preview.backup = Side(backups.CopyPath(id), backupBytes);
    const wxString slot = SlotText(backups.Get(id).slot);
    preview.sameBytes =
        preview.inSlot.present && preview.backup.present &&
        platform::SameFileOrBytes(SlotFilePath(userFolder, slot), backups.CopyPath(id));
    // Equal saves are not enough: a differing CLEO file would still be changed by the restore. An
    // emptied `cleo` stands for a slot without one.
    if (const wxString cleoFolder = CleoFolderFor(installFolder);
        preview.sameBytes && !cleoFolder.empty()) {
        wxString cleo = platform::JoinPath(cleoFolder, CleoFileName(slot));
        if (!platform::ExistsNoFollow(cleo))
            cleo.clear();
        preview.sameBytes = KeepsTheSameCleo(backups.CopyPath(id), slot, cleo);
    }
    if (!preview.inSlot.present || !preview.backup.present || preview.sameBytes)
        return preview;
    const SaveDetails& now = preview.inSlot.details;
    const SaveDetails& then = preview.backup.details;
    // Both percentages must be known: 45 in the backup against 60 in the slot is less done, while
    // equal or unknown figures are not.
    const bool lessDone =
        now.percentComplete && then.percentComplete && *then.percentComplete < *now.percentComplete;
    preview.mayLose = !then.whole || lessDone;
    return preview;
}

} // namespace saves

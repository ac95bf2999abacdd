#include "backup/BackupOps.h"

#include "backup/SaveSlots.h"
#include "platform/FileOps.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace saves {

std::vector<BackupRow> ListBackups(const wxString& backupsFolder) {
    std::vector<BackupRow> rows;
    wxLogNull quiet; // an unreadable folder gives a row; the listing goes on
    wxDir listing(backupsFolder);
    if (!listing.IsOpened())
        return rows;
    wxString entry;
    for (bool found = listing.GetFirst(&entry); found; found = listing.GetNext(&entry)) {
        const wxString entryPath = JoinPath(backupsFolder, entry);
        if (!wxDirExists(entryPath))
            continue;
        BackupRow row;
        row.stamp = entry;
        wxDir folder(entryPath);
        wxString first;
        if (folder.IsOpened() && folder.GetFirst(&first)) {
            const wxString firstPath = JoinPath(entryPath, first);
            if (wxFileName::Exists(firstPath, wxFILE_EXISTS_ANY))
                row.name = ReadSaveName(firstPath);
            row.slot = SlotFromEntryName(first);
        }
        rows.push_back(row);
    }
    return rows;
}

bool IsPlainEntryName(const wxString& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == wxString::npos &&
           name.find(wxFILE_SEP_PATH) == wxString::npos;
}

bool RestoreBackup(const wxString& userFolder, const wxString& stamp, const wxString& slot) {
    if (!IsPlainEntryName(stamp) || SlotFromEntryName(SlotFileName(slot)).empty())
        return false;
    const wxString copy = BackupCopyPath(userFolder, stamp, slot);
    const wxString slotFile = SlotFilePath(userFolder, slot);
    const wxString bakFile = BakFilePath(userFolder, slot);
    if (wxDirExists(copy) || !wxFileName::IsFileReadable(copy))
        return false;

    // 1. The restored save, complete and on disk, under a temporary name beside the slot.
    const wxString incoming = platform::TemporaryNameBeside(slotFile, "restore");
    if (!platform::CopyFileNoReplace(copy, incoming))
        return false;

    auto exists = [](const wxString& path) {
        return wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
    };

    // 2. The old .bak steps aside (it is deleted only once the restore has succeeded).
    wxString oldBak;
    if (exists(bakFile)) {
        oldBak = platform::TemporaryNameBeside(bakFile, "old");
        if (!platform::MoveFileNoReplace(bakFile, oldBak)) {
            platform::RemoveFile(incoming);
            return false;
        }
    }
    auto putBackOldBak = [&] {
        if (!oldBak.empty())
            platform::MoveFileNoReplace(oldBak, bakFile);
    };

    // 3. The current save becomes the .bak.
    const bool hadSave = exists(slotFile);
    if (hadSave && !platform::MoveFileNoReplace(slotFile, bakFile)) {
        putBackOldBak();
        platform::RemoveFile(incoming);
        return false;
    }

    // 4. The restored save takes the slot.
    if (!platform::MoveFileNoReplace(incoming, slotFile)) {
        if (hadSave)
            platform::MoveFileNoReplace(bakFile, slotFile);
        putBackOldBak();
        platform::RemoveFile(incoming);
        return false;
    }
    if (!oldBak.empty())
        platform::RemoveFile(oldBak);
    return true;
}

namespace {
int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    // Go on after a failure so that as much as possible is removed; the caller checks the end.
    if (type == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}
} // namespace

bool RemoveFolderTree(const wxString& folder) {
    const std::string path(folder.fn_str());
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) // a link to a folder: remove the link alone
        return ::unlink(path.c_str()) == 0;
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    return ::lstat(path.c_str(), &info) != 0;
}

} // namespace saves

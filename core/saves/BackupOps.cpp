#include "core/saves/BackupOps.h"

#include "core/platform/FileOps.h"
#include "core/saves/SaveSlots.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace saves {

namespace {

bool IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool IsFolder(const std::string& path, const dirent* entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode); // links are followed
}

// The name of the first entry of `folder` as the listing yields it, or nothing.
bool FirstEntry(const std::string& folder, std::string& name) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        // A copy being made (or left by a program that stopped half-way) is no backup's file.
        if (!IsDotEntry(entry->d_name) && !platform::IsTemporaryName(entry->d_name)) {
            name = entry->d_name;
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

} // namespace

std::vector<BackupRow> ListBackups(const wxString& backupsFolder) {
    // Straight on the system's listing: this runs over every backup at every reload.
    std::vector<BackupRow> rows;
    const std::string base(backupsFolder.fn_str());
    DIR* listing = ::opendir(base.c_str());
    if (!listing)
        return rows;
    while (const dirent* entry = ::readdir(listing)) {
        if (IsDotEntry(entry->d_name))
            continue;
        const std::string folder = base + "/" + entry->d_name;
        if (!IsFolder(folder, entry))
            continue;
        BackupRow row;
        row.stamp = wxString(entry->d_name, *wxConvFileName);
        std::string first;
        if (FirstEntry(folder, first)) {
            const wxString firstName(first.c_str(), *wxConvFileName);
            row.name = ReadSaveName(folder + "/" + first);
            row.slot = SlotFromEntryName(firstName);
        }
        rows.push_back(row);
    }
    ::closedir(listing);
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

    // 1. The restored save, complete and on disk, under a temporary name beside the slot. The
    //    copy refuses a backup copy that is missing, unreadable or no file, before anything is
    //    touched.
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

    // 3. The restored save takes the slot and the current save becomes the .bak. Where the file
    //    system can swap two files in one step the slot is never without a save, even if the
    //    program stops half-way.
    const bool hadSave = exists(slotFile);
    if (hadSave && platform::ExchangeFiles(incoming, slotFile)) {
        // `incoming` now holds the save that was in the slot.
        if (!platform::MoveFileNoReplace(incoming, bakFile)) {
            platform::ExchangeFiles(incoming, slotFile);
            platform::RemoveFile(incoming);
            putBackOldBak();
            return false;
        }
    } else {
        if (hadSave && !platform::MoveFileNoReplace(slotFile, bakFile)) {
            putBackOldBak();
            platform::RemoveFile(incoming);
            return false;
        }
        if (!platform::MoveFileNoReplace(incoming, slotFile)) {
            if (hadSave)
                platform::MoveFileNoReplace(bakFile, slotFile);
            putBackOldBak();
            platform::RemoveFile(incoming);
            return false;
        }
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

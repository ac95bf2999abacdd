// Windows tells of a folder's changes itself: a change notice (FindFirstChangeNotification) on
// the folder, for what happens in it, and one on its parent for the folder's own name, since a
// folder renamed away takes its notice along (a folder made anew at its path would go unseen).
// A quiet look is one wait on both notices that does not wait.
//
// A look that finds either notice set closes both and asks for them anew, before the caller
// reads the folder, so that what changes from then on sets the new ones. Nothing is re-armed
// with FindNextChangeNotification: Wine drops a change made between a notice's signal and the
// re-arming (measured), and a folder removed for good while a notice of it is open is only
// marked for removal, its name still taken, until the notice is closed (Windows without POSIX
// deletes, and Wine).
//
// Where no notice can be had (the folder or its parent missing, not a folder, refused) or none
// can be trusted (a network drive: its server may be set never to tell), every look says
// something may have changed, as before the notices were used, and the caller reads the folder
// each time; the notices are asked for again at each look.
//
// While a notice is open, Windows refuses to rename or move the folders above the one watched
// (deleting them is still allowed), as for every program that watches a folder.
#include "core/platform/FolderChanges.h"

#include <wx/filename.h>

#include <windows.h>

namespace platform {
namespace {

// What the folder's notice waits for: every change the header names.
constexpr DWORD ChangesInFolder = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                  FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

bool OnNetworkDrive(const wxString& folder) {
    wchar_t root[MAX_PATH + 1] = {};
    return ::GetVolumePathNameW(folder.wc_str(), root, MAX_PATH) &&
           ::GetDriveTypeW(root) == DRIVE_REMOTE;
}

} // namespace

struct FolderChanges::Watch {
    wxString folder;
    // The folder's notice, then its parent's (none for a drive's root); `count` of them are open.
    HANDLE notices[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
    DWORD count = 0;

    ~Watch() { Close(); }

    void Close() {
        for (DWORD i = 0; i < count; ++i)
            ::FindCloseChangeNotification(notices[i]);
        count = 0;
    }

    // Both notices, or none (then the folder cannot be watched).
    void Open() {
        if (OnNetworkDrive(folder))
            return;
        wxFileName parent = wxFileName::DirName(folder);
        parent.MakeAbsolute();
        const bool root = parent.GetDirCount() == 0;
        if (!root)
            parent.RemoveLastDir();
        const wxString paths[2] = {folder,
                                   parent.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR)};
        const DWORD filters[2] = {ChangesInFolder, FILE_NOTIFY_CHANGE_DIR_NAME};
        for (DWORD i = 0; i < (root ? 1u : 2u); ++i) {
            notices[i] = ::FindFirstChangeNotificationW(paths[i].wc_str(), FALSE, filters[i]);
            if (notices[i] == INVALID_HANDLE_VALUE) {
                Close();
                return;
            }
            count = i + 1;
        }
    }
};

FolderChanges::FolderChanges() = default;
FolderChanges::~FolderChanges() = default;

bool FolderChanges::MaybeChanged(const wxString& folder) {
    if (watch_ && watch_->folder == folder && watch_->count > 0 &&
        ::WaitForMultipleObjects(watch_->count, watch_->notices, FALSE, 0) == WAIT_TIMEOUT)
        return false;
    // The first look, a change, or no notice: the old notices go first (they may hold a folder
    // removed for good), then new ones are asked for, and the caller reads the folder after.
    watch_.reset();
    watch_ = std::make_unique<Watch>();
    watch_->folder = folder;
    watch_->Open();
    return true;
}

} // namespace platform

#include "core/platform/PlaceFiles.h"

#include "core/platform/FileOps.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/longlong.h>
#include <wx/utils.h>

namespace platform {

// PlaceFiles_<system>.cpp: the copy put in place as CopyFileNoReplace puts it, also where the
// file system has no rename that refuses to replace (a FAT stick through FUSE), and the cached
// bytes of `path` dropped where the system allows it, so that a read that follows comes from the
// disk itself.
Result CopyIntoPlace(const wxString& from, const wxString& to);
void ForgetCachedBytes(const wxString& path);

Result CopyFileChecked(const wxString& from, const wxString& to) {
    if (const Result copied = CopyIntoPlace(from, to); !copied)
        return copied;
    ForgetCachedBytes(to);
    if (SameFileOrBytes(from, to))
        return Result::Success();
    // What was written is not what the backup holds: it goes, and the copy is tried again later.
    (void)RemoveFile(to);
    return Result::Failure(_("The copy read back from the disk is not the same as the backup."));
}

std::optional<long long> FreeBytesIn(const wxString& folder) {
    wxLongLong total;
    wxLongLong free;
    if (!wxGetDiskSpace(folder, &total, &free))
        return std::nullopt;
    return free.GetValue();
}

wxString ComputerName() {
    return wxGetHostName();
}

} // namespace platform

// The program the desktop opens folders with, through GIO: the one named for folders
// ("inode/directory") in the desktop's lists of default applications (mimeapps.list), as the file
// managers and `gio open` find it. GIO tells why when there is none.
#include "core/platform/FileManager.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <gio/gio.h>

#include <cerrno>

namespace platform {

Result ShowFolder(const wxString& folder) {
    const wxCharBuffer native = folder.fn_str();
    // GIO would take an empty path for the current folder.
    if (!native.data() || !native.data()[0])
        return Result::Failure(ENOENT, wxSysErrorMsgStr(ENOENT));
    // A local file as GIO's own local files see it, without the desktop's file services (gvfs)
    // that GIO's default would start on a bus.
    GFile* file = g_vfs_get_file_for_path(g_vfs_get_local(), native.data());
    GError* error = nullptr;
    GAppInfo* opener = g_file_query_default_handler(file, nullptr, &error);
    bool launched = false;
    if (opener) {
        GList files = {file, nullptr, nullptr};
        launched = g_app_info_launch(opener, &files, nullptr, &error);
        g_object_unref(opener);
    }
    g_object_unref(file);
    if (launched)
        return Result::Success();
    // GIO's own codes are no errno: its words (the system's reason among them) are what it tells.
    const Result failure = Result::Failure(error ? wxString::FromUTF8(error->message)
                                                 : _("No program opens folders here."));
    if (error)
        g_error_free(error);
    return failure;
}

} // namespace platform

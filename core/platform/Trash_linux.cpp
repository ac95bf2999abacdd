// The freedesktop trash through GIO (Debian's libglib2.0), the desktop's own implementation of
// it: the one GIO's file managers (Nautilus, Nemo, Thunar) and `gio trash` use, rather than code
// of our own that would have to follow the same rules to be found by them. It writes the
// .trashinfo they read to put an item back, picks the trash the rules name for the item's file
// system (the home trash under $XDG_DATA_HOME, or on another volume $topdir/.Trash/$uid or
// $topdir/.Trash-$uid, made when missing), and only ever renames: an item it cannot rename into
// a trash stays where it was, so nothing is removed for good.
#include "core/platform/Trash.h"

#include <gio/gio.h>

#include <cerrno>

namespace platform {

TrashResult MoveToTrash(const wxString& path) {
    TrashResult outcome;
    const wxCharBuffer native = path.fn_str();
    // GIO would take an empty path for the current folder.
    if (!native.data() || !native.data()[0]) {
        outcome.result = Result::Failure(ENOENT, wxSysErrorMsgStr(ENOENT));
        return outcome;
    }
    // The local files' own implementation, as every file manager reaches it for a local path,
    // without the desktop's file services (gvfs) that GIO's default would start on a bus.
    GFile* file = g_vfs_get_file_for_path(g_vfs_get_local(), native.data());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed)
        return outcome;
    const wxString words = error ? wxString::FromUTF8(error->message) : wxString();
    // "Trashing on system internal mounts is not supported", "Unable to find or create trash
    // directory …", and a trash across file systems (a bind mount): GIO moved nothing, and a
    // file manager offers a delete for good instead.
    outcome.noTrash = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
    // GIO's own codes are no errno: its words (the system's reason among them) are what it tells.
    outcome.result = Result::Failure(words);
    if (error)
        g_error_free(error);
    return outcome;
}

} // namespace platform

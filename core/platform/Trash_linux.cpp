// (temporary: replaced by the trash branch)
#include "core/platform/Trash.h"

#include <gio/gio.h>

namespace platform {

TrashResult MoveToTrash(const wxString& path) {
    TrashResult outcome;
    GFile* file = g_file_new_for_path(path.fn_str());
    GError* error = nullptr;
    if (!g_file_trash(file, nullptr, &error)) {
        outcome.noTrash = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
        outcome.result = Result::Failure(wxString::FromUTF8(error->message));
        g_error_free(error);
    }
    g_object_unref(file);
    return outcome;
}

} // namespace platform

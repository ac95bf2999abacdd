#include "core/platform/Links.h"

#include "core/platform/ProcTable_linux.h"

#include <wx/filefn.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace platform {

wxString LinkText(const wxString& path) {
    const std::string native(path.fn_str());
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return wxString();
    // The size the system gives a link is its text's length, but the link may change between
    // the two calls: a text that fills the buffer is read again with more room.
    for (size_t room = static_cast<size_t>(info.st_size) + 1; room <= 1 << 20; room *= 2) {
        std::vector<char> text(room);
        const ssize_t length = ::readlink(native.c_str(), text.data(), text.size());
        if (length <= 0)
            return wxString();
        if (static_cast<size_t>(length) < room)
            return wxString(text.data(), *wxConvFileName, static_cast<size_t>(length));
    }
    return wxString();
}

wxString ResolvedPath(const wxString& path) {
    return wxString(proc_table::RealPath(std::string(path.fn_str())).c_str(), wxConvFile);
}

wxString FindInPath(const wxString& program) {
    wxString path;
    if (!wxGetEnv("PATH", &path))
        return wxString();
    wxStringTokenizer folders(path, ":", wxTOKEN_STRTOK);
    while (folders.HasMoreTokens()) {
        const wxString candidate = folders.GetNextToken() + "/" + program;
        if (::access(candidate.fn_str(), X_OK) == 0 && !wxDirExists(candidate))
            return candidate;
    }
    return wxString();
}

} // namespace platform

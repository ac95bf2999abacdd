/*
 * Stateless helpers that turn what launcher files and the environment say into usable paths, and
 * gather the files that failed to read. Most answer "nothing there" with an empty value rather
 * than an error.
 */
#include "core/game/launchers/LauncherFiles.h"

#include "core/platform/FileOps.h"
#include "core/platform/Paths.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/strconv.h>
#include <wx/utils.h>

#include <algorithm>

namespace launchers {

wxString ExpandHome(const wxString& path, const wxString& home) {
    if (path == "~")
        return home;
    // One trailing slash of `home` is dropped because Mid(1) keeps the one after "~": "~/Games"
    // with "/home/a/" gives "/home/a/Games". "~bob/x" matches neither test and stays as written.
    if (path.StartsWith("~/"))
        return (home.EndsWith("/") ? home.Left(home.length() - 1) : home) + path.Mid(1);
    return path;
}

std::vector<wxString> FilesIn(const wxString& folder, const wxString& pattern) {
    wxArrayString files;
    // Lists this folder alone, without subfolders or hidden files; a missing folder gives an empty
    // list.
    if (wxDirExists(folder))
        wxDir::GetAllFiles(folder, &files, pattern, wxDIR_FILES);
    std::vector<wxString> sorted(files.begin(), files.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void AddOnce(std::vector<wxString>& list, const wxString& item) {
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

wxString ProgramIfThere(const wxString& path) {
    // The folder test is needed because a folder's search permission is the same bit as a
    // program's execute permission.
    return !path.empty() && wxFileName::IsFileExecutable(path) && !wxDirExists(path) ? path
                                                                                     : wxString();
}

wxString XdgFolder(const char* variable, const wxString& home, const char* fallback) {
    wxString folder;
    if (!wxGetEnv(variable, &folder) || folder.empty())
        folder = platform::JoinPath(home, fallback);
    return folder;
}

bool IsCleanText(const std::string& bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared unsigned: where char is signed, the bytes of a multi-byte character would be
        // negative and count as control bytes.
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F)
            return false;
    }
    return wxConvUTF8.ToWChar(nullptr, 0, bytes.data(), bytes.size()) != wxCONV_FAILED;
}

bool PathFromUtf8(const std::string& text, wxString& path) {
    if (text.find('\0') != std::string::npos)
        return false;
    // FromUTF8 gives an empty string for invalid bytes, so an empty result from text that was not
    // empty means failure.
    path = wxString::FromUTF8(text.data(), text.size());
    return text.empty() || !path.empty();
}

wxString UncleanTextWords() {
    return _("It holds bytes that are no text (control characters, or no UTF-8).");
}

void NoteUnread(UnreadFiles& unread, const wxString& path, const platform::Result& why) {
    if (!why && platform::ExistsNoFollow(path))
        unread.push_back({path, why});
}

void AddUnread(UnreadFiles& unread, const UnreadFiles& more) {
    unread.insert(unread.end(), more.begin(), more.end());
}

} // namespace launchers

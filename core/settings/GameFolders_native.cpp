// Where the system runs the game itself, it is looked for in the usual install folders on C:\.
#include "core/settings/FirstRun.h"

#include "core/platform/UserPaths.h"

#include <wx/filefn.h>

namespace settings {

FirstRunFolders FindGameFolders() {
    FirstRunFolders folders;
    for (wxString candidate : UsualInstallFolders()) {
        candidate.Replace("/", "\\");
        candidate = "C:\\" + candidate;
        if (wxDirExists(candidate)) {
            folders.installFolder = candidate;
            break;
        }
    }
    return folders;
}

wxString LauncherUserFolder(const std::function<wxString(const wxString&)>&, const wxString&) {
    // The game runs here as it is, with the user's own Documents.
    return FirstUserFilesCandidate(platform::ProfileFolder());
}

} // namespace settings

/*
 * Gathers what a first start shows and looks for: a message, a list of relative install folders,
 * and lookups that give an empty string when nothing fits. FindFirstRunFolders joins the
 * platform's own search with a Documents fallback, while LauncherInstallFolder goes by a command's
 * arguments.
 */
#include "core/settings/FirstRun.h"

#include "core/platform/Paths.h"
#include "core/platform/SettingsPlace.h"
#include "core/platform/UserPaths.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <vector>

namespace settings {

wxString FirstStepsMessage() {
    return platform::SettingsStorePlaceLine() + "\n" +
           _("they are saved when the program is closed.") + "\n" +
           _("To delete the configuration just open the program with") + "\n" +
           _("the \"--uninstall\" argument (without quotes...) ");
}

// The order matters: InstallIn and the native FindGameFolders both stop at the first folder that
// fits.
const std::vector<wxString>& UsualInstallFolders() {
    static const std::vector<wxString> folders = {
        "GTA San Andreas",
        "Program Files/GTA San Andreas",
        "Program Files/Grand Theft Auto San Andreas",
        "Program Files/Rockstar Games/GTA San Andreas",
        "Program Files/Rockstar Games/Grand Theft Auto San Andreas",
        "Program Files (x86)/GTA San Andreas",
        "Program Files (x86)/Grand Theft Auto San Andreas",
        "Program Files (x86)/Rockstar Games/GTA San Andreas",
        "Program Files (x86)/Rockstar Games/Grand Theft Auto San Andreas",
    };
    return folders;
}

wxString FirstUserFilesCandidate(const wxString& profileFolder) {
    const wxString userFiles = platform::JoinPath(platform::JoinPath(profileFolder, "Documents"),
                                                  "GTA San Andreas User Files");
    return wxDirExists(userFiles) ? userFiles : wxString();
}

FirstRunFolders FindFirstRunFolders(const wxString& profileFolder) {
    FirstRunFolders folders = FindGameFolders();
    // The fallback fills only a gap, so a user folder from FindGameFolders wins; the native
    // version never sets one and depends on this step.
    if (folders.userFolder.empty())
        folders.userFolder = FirstUserFilesCandidate(profileFolder);
    return folders;
}

wxString LauncherInstallFolder(const std::vector<wxString>& command) {
    for (const wxString& argument : command) {
        const wxFileName file(argument);
        const wxString name = file.GetFullName().Lower();
        // The name is compared in lower case, but the path is tested and returned as given. A bare
        // "gta_sa.exe" is passed over, as it would be looked up in the current folder.
        if ((name == "gta_sa.exe" || name == "gta-sa.exe") && file.IsAbsolute() &&
            wxFileExists(argument))
            return file.GetPath();
    }
    return wxString();
}

} // namespace settings

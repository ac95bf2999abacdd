#include "core/settings/FirstRun.h"

#include "core/platform/Paths.h"
#include "core/platform/UserPaths.h"
#include "core/settings/GameDetection.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <vector>

namespace settings {
namespace {

wxString SettingsPlaceLine() {
#ifdef __WINDOWS__
    return _("The program settings are saved in the Windows registry,");
#else
    return wxString::Format(_("The program settings are saved in the file %s,"),
                            platform::SettingsFilePath());
#endif
}

} // namespace

wxString FirstStepsMessage() {
    return SettingsPlaceLine() + "\n" + _("they are saved when the program is closed.") + "\n" +
           _("To delete the configuration just open the program with") + "\n" +
           _("the \"--uninstall\" argument (without quotes...) ");
}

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

wxString FirstInstallCandidate() {
#ifdef __WINDOWS__
    for (wxString candidate : UsualInstallFolders()) {
        candidate.Replace("/", "\\");
        candidate = "C:\\" + candidate;
        if (wxDirExists(candidate))
            return candidate;
    }
#endif
    return wxString();
}

wxString FirstUserFilesCandidate(const wxString& profileFolder) {
    const wxString userFiles = platform::JoinPath(platform::JoinPath(profileFolder, "Documents"),
                                                  "GTA San Andreas User Files");
    return wxDirExists(userFiles) ? userFiles : wxString();
}

FirstRunFolders FindFirstRunFolders(const wxString& profileFolder) {
    FirstRunFolders folders;
#ifndef __WINDOWS__
    const FoundGame found = ChooseGame(FindGames(wxGetHomeDir(), wxGetUserId()));
    folders.installFolder = found.installFolder;
    folders.userFolder = found.userFolder;
#endif
    if (folders.userFolder.empty())
        folders.userFolder = FirstUserFilesCandidate(profileFolder);
    if (folders.installFolder.empty())
        folders.installFolder = FirstInstallCandidate();
    return folders;
}

} // namespace settings

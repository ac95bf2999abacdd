#include "core/game/GameLaunch.h"

#include "core/platform/Paths.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace game {

bool IsWindowsProgram(const wxString& path) {
    if (wxDirExists(path))
        return false;
    char magic[2] = {0, 0};
    wxLogNull quiet;
    wxFFile file(path, "rb");
    return file.IsOpened() && file.Read(magic, sizeof magic) == sizeof magic && magic[0] == 'M' &&
           magic[1] == 'Z';
}

std::vector<wxString> LaunchCommand(const wxString& exePath, const wxString& winePath) {
    if (IsWindowsProgram(exePath)) {
        if (winePath.empty())
            return {};
        return {winePath, exePath};
    }
    if (!wxFileName::IsFileExecutable(exePath))
        return {};
    return {exePath};
}

wxString GameExe(const wxString& installFolder) {
    const wxString underscore = platform::JoinPath(installFolder, "gta_sa.exe");
    const wxString hyphen = platform::JoinPath(installFolder, "gta-sa.exe");
    if (!wxFileName::FileExists(underscore) && wxFileName::FileExists(hyphen))
        return hyphen;
    return underscore;
}

} // namespace game

/*
 * Finds the game's executable in a folder and builds the arguments that start it, telling Windows
 * programs by their first bytes, not their extension; nothing is started here.
 */
#include "core/game/GameLaunch.h"

#include "core/platform/FileOps.h"
#include "core/platform/Paths.h"

#include <wx/filename.h>

namespace game {

bool IsWindowsProgram(const wxString& path) {
    // Read without ever waiting: a pipe in the game's place must not hold the window up.
    const std::vector<unsigned char> magic = platform::ReadFilePart(path, 0, 2);
    return magic.size() == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

std::vector<wxString> LaunchCommand(const wxString& exePath, const wxString& winePath) {
    if (!wxFileName::IsFileReadable(exePath))
        return {};
    if (IsWindowsProgram(exePath)) {
        if (winePath.empty())
            return {};
        return {winePath, exePath};
    }
    // Only a native program needs execute permission; a Windows one has returned above, being
    // handed to Wine as an argument.
    if (!wxFileName::IsFileExecutable(exePath))
        return {};
    return {exePath};
}

wxString GameExe(const wxString& installFolder) {
    const wxString underscore = platform::JoinPath(installFolder, "gta_sa.exe");
    const wxString hyphen = platform::JoinPath(installFolder, "gta-sa.exe");
    // With both files present, or neither, the underscore name wins.
    if (!wxFileName::FileExists(underscore) && wxFileName::FileExists(hyphen))
        return hyphen;
    return underscore;
}

} // namespace game

// On Windows the game is started as it is, whatever folder it is in.
#include "core/game/LaunchRoute.h"

#include "core/game/GameLaunch.h"
#include "core/platform/ProgramLookout.h"

#include <wx/filename.h>

namespace game {

LaunchRoute RouteFor(const wxString&, const wxString&) {
    return LaunchRoute{};
}

LaunchSpec SpecFor(const LaunchRoute&, const wxString& exePath, const wxString& installFolder,
                   int priority) {
    LaunchSpec launch;
    // The system runs its own programs, and only those.
    if (IsWindowsProgram(exePath))
        launch.argv = {exePath};
    launch.workingFolder = installFolder;
    launch.priority = priority;
    return launch;
}

const std::vector<wxString>& GameProcessNames() {
    static const std::vector<wxString> names = {"gta_sa.exe", "gta-sa.exe"};
    return names;
}

long FindGameStartedElsewhere(platform::ProgramLookout& lookout, const wxString& installFolder,
                              const LaunchRoute&, const wxString&,
                              std::shared_ptr<platform::ProcessInHand>* found) {
    const wxString folder = wxFileName::DirName(installFolder).GetPath();
    for (const platform::RunningProgram& program : lookout.Look()) {
        // Windows ignores case in paths.
        if (wxFileName(program.executable).GetPath().CmpNoCase(folder) == 0) {
            if (found)
                *found = program.inHand;
            return program.pid;
        }
    }
    return 0;
}

} // namespace game

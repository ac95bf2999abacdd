// On Windows the game is started as it is, whatever folder it is in.
#include "core/game/LaunchRoute.h"

namespace game {

LaunchRoute RouteFor(const wxString&, const wxString&) {
    return LaunchRoute{};
}

LaunchSpec SpecFor(const LaunchRoute&, const wxString& exePath, const wxString& installFolder,
                   int priority) {
    LaunchSpec launch;
    launch.argv = LaunchCommand(exePath, wxString());
    launch.workingFolder = installFolder;
    launch.priority = priority;
    return launch;
}

} // namespace game

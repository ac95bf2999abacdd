#include "core/game/GameLaunch.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <unistd.h>

namespace game {

int NiceForPriority(int priority) {
    if (priority < 0)
        priority = 0;
    if (priority > 100)
        priority = 100;
    if (priority >= 50)
        return -((priority - 50) * 20) / 50;
    return ((50 - priority) * 19) / 50;
}

int ToolkitPriorityFor(int priority) {
#ifdef __WINDOWS__
    return priority;
#else
    return 100 - std::clamp(priority, 0, 100);
#endif
}

std::vector<wxString> LaunchCommand(const wxString& exePath, const wxString& winePath) {
    if (wxDirExists(exePath))
        return {};
    char magic[2] = {0, 0};
    {
        wxLogNull quiet;
        wxFFile file(exePath, "rb");
        if (!file.IsOpened())
            return {};
        file.Read(magic, sizeof magic);
    }
    if (magic[0] == 'M' && magic[1] == 'Z') {
        if (winePath.empty())
            return {};
        return {winePath, exePath};
    }
    if (::access(exePath.fn_str(), X_OK) != 0)
        return {};
    return {exePath};
}

} // namespace game

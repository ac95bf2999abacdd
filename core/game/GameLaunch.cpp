#include "core/game/GameLaunch.h"

#include "core/platform/Paths.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#ifndef __WINDOWS__
#include <sys/resource.h>
#include <unistd.h>
#endif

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

#ifdef __WINDOWS__
// The toolkit takes the player's scale as it is and picks the priority class from it.
int ToolkitPriorityFor(int priority) {
    return priority;
}
#else
namespace {
// The nice value the toolkit gives a child for its own priority value on this system (its scale
// runs from -20 at 0 to 19 at 100; 0 means it leaves the priority alone).
int ToolkitNice(int toolkitPriority) {
    if (toolkitPriority <= 50)
        return (2 * toolkitPriority) / 5 - 20;
    if (toolkitPriority < 55)
        return 1;
    return (2 * toolkitPriority) / 5 - 21;
}
} // namespace

int ToolkitPriorityFor(int priority) {
    // The toolkit value whose nice value is the one the player's priority stands for.
    const int nice = NiceForPriority(priority);
    for (int toolkit = 0; toolkit <= 100; ++toolkit) {
        if (ToolkitNice(toolkit) == nice)
            return toolkit;
    }
    return 50;
}
#endif

bool MayUseNice(int nice, int current, bool root, long niceLimit) {
    return nice >= current || root || nice >= 20 - niceLimit;
}

bool MayUseNice(int nice) {
#ifdef __WINDOWS__
    (void)nice;
    return true;
#else
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, 0);
    rlimit limit{};
    const long niceLimit =
        ::getrlimit(RLIMIT_NICE, &limit) == 0 ? static_cast<long>(limit.rlim_cur) : 0;
    return MayUseNice(nice, errno == 0 ? current : 0, ::geteuid() == 0, niceLimit);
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
#ifdef __WINDOWS__
    // The system runs its own programs.
    (void)winePath;
    if (magic[0] == 'M' && magic[1] == 'Z')
        return {exePath};
    return {};
#else
    if (magic[0] == 'M' && magic[1] == 'Z') {
        if (winePath.empty())
            return {};
        return {winePath, exePath};
    }
    if (::access(exePath.fn_str(), X_OK) != 0)
        return {};
    return {exePath};
#endif
}

wxString GameExe(const wxString& installFolder) {
    const wxString underscore = platform::JoinPath(installFolder, "gta_sa.exe");
    const wxString hyphen = platform::JoinPath(installFolder, "gta-sa.exe");
    if (!wxFileName::FileExists(underscore) && wxFileName::FileExists(hyphen))
        return hyphen;
    return underscore;
}

} // namespace game

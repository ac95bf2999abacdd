/*
 * Feeds the NiceValues arithmetic with this process's own nice value, effective user and
 * RLIMIT_NICE.
 */
#include "core/platform/Priority.h"

#include "core/platform/NiceValues.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

int ToolkitPriorityFor(int priority) {
    return ToolkitPriorityForNice(priority);
}

bool MayStartAtPriority(int priority) {
    // A nice value of -1 is valid, so only errno, cleared beforehand, reveals a failed
    // getpriority.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, 0);
    rlimit limit{};
    const long niceLimit =
        ::getrlimit(RLIMIT_NICE, &limit) == 0 ? static_cast<long>(limit.rlim_cur) : 0;
    return MayUseNice(NiceForPriority(priority), errno == 0 ? current : 0, ::geteuid() == 0,
                      niceLimit);
}

} // namespace platform

#include "core/platform/NiceValues.h"

namespace platform {

int NiceForPriority(int priority) {
    if (priority < 0)
        priority = 0;
    if (priority > 100)
        priority = 100;
    if (priority >= 50)
        return -((priority - 50) * 20) / 50;
    return ((50 - priority) * 19) / 50;
}

bool MayUseNice(int nice, int current, bool root, long niceLimit) {
    return nice >= current || root || nice >= 20 - niceLimit;
}

namespace {
// The nice value the toolkit gives a child for its own priority value (0 means it leaves the
// priority alone).
int ToolkitNice(int toolkitPriority) {
    if (toolkitPriority <= 50)
        return (2 * toolkitPriority) / 5 - 20;
    if (toolkitPriority < 55)
        return 1;
    return (2 * toolkitPriority) / 5 - 21;
}
} // namespace

int ToolkitPriorityForNice(int priority) {
    const int nice = NiceForPriority(priority);
    for (int toolkit = 0; toolkit <= 100; ++toolkit) {
        if (ToolkitNice(toolkit) == nice)
            return toolkit;
    }
    return 50;
}

} // namespace platform

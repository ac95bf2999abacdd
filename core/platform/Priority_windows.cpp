#include "core/platform/Priority.h"

namespace platform {

// The toolkit picks the priority class from the player's scale as it is.
int ToolkitPriorityFor(int priority) {
    return priority;
}

// Nothing is refused: a class the player may not give (real time) the system quietly lowers to
// high.
bool MayStartAtPriority(int) {
    return true;
}

} // namespace platform

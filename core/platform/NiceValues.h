// The arithmetic of nice values (from -20, the highest priority, to 19, the lowest), for the
// systems that count priorities that way.
#pragma once

namespace platform {

// The nice value for the player's priority: 0 is nice 19, 50 nice 0 and 100 nice -20.
int NiceForPriority(int priority);

// Whether a process may give its child the nice value `nice`: going below `current` needs
// root or a limit (as 20 - nice) that allows it.
bool MayUseNice(int nice, int current, bool root, long niceLimit);

// The toolkit's process-priority value whose nice value is the player's `priority`'s: the
// toolkit counts from 0 (nice -20) to 100 (nice 19) on these systems.
int ToolkitPriorityForNice(int priority);

} // namespace platform

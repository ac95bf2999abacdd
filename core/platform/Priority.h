// Starting a program at the player's priority: a scale from 0 (the lowest) through 50 (normal)
// to 100 (the highest), however the system itself counts.
#pragma once

namespace platform {

// The value to give the toolkit's process priority so that a program it starts runs at the
// player's `priority` here.
int ToolkitPriorityFor(int priority);

// Whether this program may start one at `priority`: a raise above normal may need rights the
// player lacks, and is then refused by the system.
bool MayStartAtPriority(int priority);

} // namespace platform

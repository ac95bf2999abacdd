// Keeping the test programs' children in check: every process a test starts, and every process
// those start (even one that left its group or lost its parent), stays a descendant of the test
// program, so that it can be found and ended when the test is over.
#pragma once

#include <string>
#include <vector>

namespace testing_processes {

// Make this program adopt its orphaned descendants. Call once, first thing in main.
void BecomeSubreaper();

// The live (not zombie) descendants of this program, as "pid command" lines.
std::vector<std::string> LiveDescendants();

// Send SIGKILL to every live descendant and its process group; reap nothing.
void KillDescendants();

// Kill every descendant with its process group and reap what is ours to reap; give them up to
// `graceMs` to go. Returns those still alive then ("pid command"), which is a test failure.
std::vector<std::string> EndDescendants(int graceMs = 2000);

// For a test program's main, before RUN_ALL_TESTS: become the subreaper, end whatever a test
// left running as soon as that test is over, and fail the run for each such leftover.
void InstallProcessGuard();

} // namespace testing_processes

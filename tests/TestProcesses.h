// Keeping the test programs' children in check: every process a test starts, and every process
// those start (even one that left its group or lost its parent), stays a descendant of the test
// program, so that it can be found and ended when the test is over.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

namespace testing_processes {

// Make this program adopt its orphaned descendants. Call once, first thing in main.
void BecomeSubreaper();

// Keep the desktop's services out of the tests: with no session bus given, the toolkit would
// start one of its own (and the accessibility bus with it) from every program a test runs,
// and those would outlive the test. The programs the tests run get a bus address that leads
// nowhere instead, and no accessibility bridge, whatever the machine offers, and a runtime
// folder (XDG_RUNTIME_DIR) of this run's own. In-process accessibility objects are not
// affected. Call once, first thing in main.
//
// The desktop's trash is this run's own too: on Linux GIO takes the home, data and configuration
// folders from the environment the first time anything in the process asks (GTK's start does)
// and keeps them for good, while the tests change HOME per test; so GIO is given a home folder
// of the run's own before anything reads them (the environment is then put back, and the folder
// removed when the program ends). Whatever a test moves to the trash, in this process, lands in
// RunTrashFolder(), never in the user's trash.
void KeepDesktopServicesOut();

// The trash every item this test program moves to the trash goes to (a freedesktop trash:
// files/ and info/). On Linux the one in the run's own home; on Windows under Wine the
// freedesktop trash of the home that Wine was started with, where Wine's Recycle Bin keeps
// what it takes (empty when the program runs outside a prefix and home of its own, made by
// tests/windows/in-own-prefix.sh, where that trash would be the user's).
wxString RunTrashFolder();

#ifndef __WINDOWS__
// The data and configuration folders GIO was given for this run (Linux): where the desktop's
// applications and the list of which opens what (applications/, mimeapps.list) are looked for
// before the machine's own.
wxString RunDataFolder();
wxString RunConfigFolder();
// The desktop file (its id, "….desktop") GIO opens a folder with now, or empty where none.
std::string DesktopFolderOpener();
#endif

// The live (not zombie) descendants of this program, as "pid command" lines.
std::vector<std::string> LiveDescendants();

// The ids of the descendants of this program that have ended but were never reaped (zombies).
std::vector<long> ZombieDescendants();

// Send SIGKILL to every live descendant and its process group; reap nothing.
void KillDescendants();

// End at once, with no chance to refuse, the process `pid` and (where the system has process
// groups) the group it leads: right after a start the child may not have made its group yet.
// For tests that play a game ended from outside. True when the end reached a process.
bool KillGroupAndLeader(long pid);

// The nice value of process `pid`, or 0 when it cannot be read (Linux).
int NiceOfProcess(long pid);

// Kill every descendant with its process group and reap what is ours to reap; give them up to
// `graceMs` to go. Returns those still alive then ("pid command"), which is a test failure.
std::vector<std::string> EndDescendants(int graceMs = 2000);

// For a test program's main, before RUN_ALL_TESTS: keep the desktop's services out, become
// the subreaper, end whatever a test
// left running as soon as that test is over, and fail the run for each such leftover.
void InstallProcessGuard();

} // namespace testing_processes

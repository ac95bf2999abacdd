// Deciding how the game is started on this system, and with which priority.
#pragma once

#include <wx/string.h>

#include <vector>

namespace game {

// The nice value for the player's priority on the 0..100 scale: 0 is the lowest (nice 19),
// 50 normal (nice 0) and 100 the highest (nice -20).
int NiceForPriority(int priority);

// The value for the toolkit's process priority that gives the same nice value: the toolkit
// maps its 0..100 scale the other way round on this system (0 gives nice -20).
int ToolkitPriorityFor(int priority);

// Whether a process may give its child the nice value `nice` (lower is a higher priority):
// lowering it below `current` needs root or a nice limit (RLIMIT_NICE, as 20 - nice) that
// allows it.
bool MayUseNice(int nice, int current, bool root, long niceLimit);
// The same for this program now.
bool MayUseNice(int nice);

// The command that starts `exePath`, one argument per element, or empty when it cannot be
// started: a missing or unreadable file, a Windows executable with no `winePath` to run it, or
// a file the system cannot execute.
std::vector<wxString> LaunchCommand(const wxString& exePath, const wxString& winePath);

// The game's executable in `installFolder`: gta_sa.exe, else gta-sa.exe (as the Steam copy
// and newer releases name it), else the path gta_sa.exe would have.
wxString GameExe(const wxString& installFolder);

} // namespace game

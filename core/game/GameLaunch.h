// What starting the game needs to know of its executable.
#pragma once

#include <wx/string.h>

#include <vector>

namespace game {

// Whether `path` is a program for Windows (a file that begins with "MZ").
bool IsWindowsProgram(const wxString& path);

// The command that starts `exePath` where programs for Windows run through Wine, one argument per
// element, or empty when it cannot be started: a missing or unreadable file, a Windows
// executable with no `winePath` to run it, or a file the system cannot execute.
std::vector<wxString> LaunchCommand(const wxString& exePath, const wxString& winePath);

// The game's executable in `installFolder`: gta_sa.exe, else gta-sa.exe (as the Steam copy
// and newer releases name it), else the path gta_sa.exe would have.
wxString GameExe(const wxString& installFolder);

} // namespace game

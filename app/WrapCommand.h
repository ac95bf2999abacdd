// `brimvale --wrap [--] COMMAND...`: the game run for a launcher (see core/game/Wrap.h), with the
// settings, the one-instance lock, the folders and the player's notices around it.
#pragma once

#include <wx/string.h>

#include <vector>

// The game's command when the command line asks for a wrap (argument 1 is "--wrap"; a "--" right
// after it is passed over); empty otherwise.
std::vector<wxString> WrapRequest(int argc, const wxString* argv);

// Runs the game of `command` and ends this program as the game ended. Whatever of Brimvale's own
// fails (the settings, the lock, the folders) is told, and the game runs all the same.
[[noreturn]] void RunWrapCommand(const std::vector<wxString>& command);

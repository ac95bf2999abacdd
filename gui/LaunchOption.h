// The line a player pastes into a launcher to start the game through `brimvale --wrap`, and its
// copy to the clipboard: the About box and the settings window both offer it.
#pragma once

#include <wx/string.h>

// The line to paste into Steam's launch options (and, without its "%command%", Lutris's command
// prefix or Heroic's wrapper) for the program at `programPath`: the path, quoted where a shell
// would split or read it otherwise, then "--wrap -- %command%".
wxString LaunchOptionLine(const wxString& programPath);

// The line for this copy of the program.
wxString ThisProgramsLaunchOptionLine();

// Puts `text` on the clipboard, kept there after the program ends; tells the player where the
// clipboard cannot be opened.
void CopyToClipboard(const wxString& text);

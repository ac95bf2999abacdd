// What every launcher's reader shares: where the launchers keep their files below the home
// folder, the limits a file must keep to be read at all, and how a value read becomes a path.
// A file is read only when it is a regular file within its size limit, and only when it is what
// the launcher's own loader would take: valid UTF-8 text, one document, nesting no deeper than
// DepthLimit.
#pragma once

#include "core/game/LauncherGames.h"
#include "core/platform/Result.h"

#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

namespace launchers {

// Files larger than these are no launcher's settings and are not read.
constexpr size_t LutrisFileLimit = 1024 * 1024;
constexpr size_t BottlesFileLimit = 1024 * 1024;
constexpr size_t HeroicFileLimit = 4 * 1024 * 1024;
// Mappings, sequences, arrays and objects nested deeper than this make a file unreadable.
constexpr int DepthLimit = 64;

// `path` with a leading "~" (alone or before a '/') taken as `home`, as the launchers do.
wxString ExpandHome(const wxString& path, const wxString& home);

// The files in `folder` matching `pattern`, sorted by name.
std::vector<wxString> FilesIn(const wxString& folder, const wxString& pattern);

// `item` added to `list` unless it is there already.
void AddOnce(std::vector<wxString>& list, const wxString& item);

// A launcher's own program when it is there to run; empty otherwise (the system's is used).
wxString ProgramIfThere(const wxString& path);

// The folder the XDG `variable` names, else `fallback` below `home`.
wxString XdgFolder(const char* variable, const wxString& home, const char* fallback);

// Text a launcher's loader takes: UTF-8 without control characters other than tabs and line
// breaks (Lutris's and Bottles' YAML loader refuses those; JSON has them escaped only).
bool IsCleanText(const std::string& bytes);

// A value read from a file as a path: false for text that holds a NUL or is no UTF-8.
bool PathFromUtf8(const std::string& text, wxString& path);

// Why text is refused by IsCleanText, in the player's words.
wxString UncleanTextWords();

// `path` added to `unread` with `why` when its reading failed and something is there: a file
// that is not there is none of the launcher's.
void NoteUnread(UnreadFiles& unread, const wxString& path, const platform::Result& why);

// `more` added to the end of `unread`.
void AddUnread(UnreadFiles& unread, const UnreadFiles& more);

} // namespace launchers

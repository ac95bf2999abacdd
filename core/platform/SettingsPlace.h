// Where this user's settings are kept on this system: a file under the user's configuration
// folder, or the registry on Windows.
#pragma once

#include <wx/string.h>

class wxConfigBase;

namespace platform {

// The per-user store (created if missing, so that the first flush can write), with the
// machine-wide one read when present.
wxConfigBase* OpenSettingsStore();

// Remove the per-user store. A missing store counts as removed.
bool RemoveSettingsStore();

// Where the store is, as the first greeting's first line tells the player.
wxString SettingsStorePlaceLine();

} // namespace platform

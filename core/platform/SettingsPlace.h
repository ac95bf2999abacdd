// Where this user's settings are kept on this system: a file under the user's configuration
// folder, or the registry on Windows.
#pragma once

#include "core/platform/Result.h"

#include <wx/string.h>

#include <functional>

class wxConfigBase;

namespace platform {

// The per-user store (created if missing, so that the first flush can write), with the
// machine-wide one read when present.
wxConfigBase* OpenSettingsStore();

// Run `writes` on `store` (on the window's thread), then make what is written permanent. A
// failure with the first reason the store met, in the system's words where it gave a code; the
// toolkit's own messages about it are not shown.
Result FlushSettingsStore(wxConfigBase& store, const std::function<void()>& writes = nullptr);

// Remove the per-user store. A missing store counts as removed; a failure names the store and
// says why it stays, in the system's words.
Result RemoveSettingsStore();

// Where the store is, as the first greeting's first line tells the player.
wxString SettingsStorePlaceLine();

} // namespace platform

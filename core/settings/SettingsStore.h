// The program's eight settings and the passes over the settings store. The passes take the
// store and plain values; the main window moves the values in and out of its controls.
#pragma once

#include <wx/string.h>

class wxConfigBase;

namespace settings {

struct Values {
    bool firstRun = true;
    bool deleteCleoSaves = false;
    bool autoBackupSaves = true;
    bool stayOnTop = false;
    long autoBackupDelay = 4000;
    long processPriority = 75;
    wxString installFolder;
    wxString userFolder;
};

// The per-user store, a file under the user's configuration folder (created if missing, so
// that the first flush can write), with the machine-wide file read when present.
wxConfigBase* CreateStore();

// Where the store is, as the first greeting's first line tells the player.
wxString StorePlaceLine();

// Remove the per-user store. A missing store counts as removed.
bool RemoveStore();

// Write the default of every missing entry, flushing after each one.
void EnsureEntries(wxConfigBase& store);

// Read the eight entries, each with its default when absent or unreadable.
Values LoadEntries(wxConfigBase& store);

// Write the eight entries (FirstRun always as false), then flush. Returns the flush's result.
bool SaveEntries(wxConfigBase& store, const Values& values);

// A folder path as it must be written so that reading it back, with the store's expansion of
// $VAR and %VAR%, gives the same path.
wxString EscapeForStore(const wxString& path);

} // namespace settings

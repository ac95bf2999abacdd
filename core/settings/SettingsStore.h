// The program's settings (the eight it always writes, and the order of the backups list) and the
// passes over the settings store (platform:: OpenSettingsStore). The passes take the store and
// plain values; the main window moves the values in and out of its controls.
#pragma once

#include "core/platform/Result.h"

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
    // How the backups list is ordered: by the column "Backup" (the time), "Name" or "Slot".
    wxString backupsOrderColumn = "Backup";
    bool backupsOrderAscending = false;
    // Keep only this many of the newest backups of each slot (0: every backup), and whether the
    // player was offered that once.
    long keepNewestBackups = 0;
    bool keepNewestOffered = false;
};

// Write the default of every missing entry, flushing after each one.
void EnsureEntries(wxConfigBase& store);

// Read the eight entries, each with its default when absent or unreadable.
Values LoadEntries(wxConfigBase& store);

// Write the eight entries (FirstRun always as false), then flush. A failure tells why the store
// could not be written.
platform::Result SaveEntries(wxConfigBase& store, const Values& values);

// Write the cap on backups and whether it was offered at once (the player's answer lasts even
// if the program does not close normally), then flush.
platform::Result SaveKeepNewest(wxConfigBase& store, long keepNewestBackups, bool offered);

// The backups library's window as the player left it: its size (in the design's pixels, so
// that it keeps its size at another scale; 0: the default), its columns' widths (likewise, in
// the columns' order; empty: the default), what it is ordered by (a column's setting name) and
// whether it gathers backups into play sessions.
struct LibraryPlace {
    long width = 0;
    long height = 0;
    wxString columnWidths; // "40,220,...": whole numbers from 0 to 5000
    wxString orderColumn = "Made";
    bool orderAscending = false;
    bool grouped = true;
};
LibraryPlace LoadLibraryPlace(wxConfigBase& store);
// Kept at once, when the library closes.
platform::Result SaveLibraryPlace(wxConfigBase& store, const LibraryPlace& place);
// The second copy's settings: its place ("SecondCopyPlace": a folder path, or "rclone:" and a
// remote with its path; empty when it is off) and this computer's folder in it
// ("SecondCopyMachine", made once and kept, so that the computer keeps writing where it wrote).
struct SecondCopySettings {
    wxString place;
    wxString machine;
};
SecondCopySettings LoadSecondCopy(wxConfigBase& store);
// Write both, then flush.
platform::Result SaveSecondCopy(wxConfigBase& store, const SecondCopySettings& values);

// A folder path as it must be written so that reading it back, with the store's expansion of
// $VAR and %VAR%, gives the same path.
wxString EscapeForStore(const wxString& path);

} // namespace settings

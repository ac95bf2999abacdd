// What the first start looks for, and what it tells the player.
#pragma once

#include <wx/string.h>

#include <vector>

namespace settings {

// The second greeting of a first run: where the settings live and how to remove them.
wxString FirstStepsMessage();

// The usual install folders, below a drive's root (C:\ on Windows, a Wine prefix's drive_c),
// with / between the names, in the order they are tried.
const std::vector<wxString>& UsualInstallFolders();

// The first of the usual install folders on C:\ that exists (on Windows), or empty.
wxString FirstInstallCandidate();

// The game's user-files folder in the profile folder's Documents, or empty when it is not there.
wxString FirstUserFilesCandidate(const wxString& profileFolder);

// The two folders the first start takes: on Linux, a game found in Steam or a Wine prefix (see
// GameDetection.h) first; then the usual install folders and the profile's Documents for what
// is still missing. Either may be empty.
struct FirstRunFolders {
    wxString installFolder;
    wxString userFolder;
};
FirstRunFolders FindFirstRunFolders(const wxString& profileFolder);

} // namespace settings

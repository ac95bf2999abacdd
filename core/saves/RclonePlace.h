// The second copy's place as an rclone remote (Linux): the player's own rclone program and its
// configuration, the place written as rclone writes it ("gdrive:GTA backups").
#pragma once

#include "core/saves/CopyPlace.h"

#include <wx/string.h>

#include <memory>

namespace saves {

// What ends the temporary name a copy has in an rclone place until it is whole and checked; a
// listing of the place leaves such files out.
extern const char* const rcloneTemporaryEnding;

// The place `remoteWithPath` ("remote:path", what follows "rclone:" in the settings), reached
// through the rclone configuration file `configFile` (empty: the one rclone itself chooses, the
// player's own). A text that names no remote gives a place whose every call fails saying so.
std::unique_ptr<CopyPlace> MakeRclonePlace(const wxString& remoteWithPath,
                                           const wxString& configFile = wxString());

} // namespace saves

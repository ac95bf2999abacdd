// The place of the second copy as the settings keep it: a folder path, or "rclone:" and an rclone
// remote with its path ("rclone:gdrive:GTA backups"); empty when there is none.
#pragma once

#include "core/saves/CopyPlace.h"

#include <wx/string.h>

#include <memory>

namespace saves {

// The start of a setting that names an rclone remote.
extern const char* const RclonePrefix;

// Whether `setting` names an rclone remote.
bool IsRcloneSetting(const wxString& setting);

// The place `setting` names; none for an empty setting. A place that cannot be had in this
// build (rclone where it is not built in) is one whose Reach says so.
std::unique_ptr<CopyPlace> MakeCopyPlace(const wxString& setting);

} // namespace saves

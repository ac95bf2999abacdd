// A folder that keeps the second copy of the backups: another disk, a USB stick, a folder that
// Syncthing, Dropbox, OneDrive or Google Drive keeps in sync.
#pragma once

#include "core/saves/CopyPlace.h"

namespace saves {

class FolderPlace : public CopyPlace {
public:
    // The folder itself is never made here: a disk that is not plugged in stays away.
    explicit FolderPlace(const wxString& folder);

    wxString Describe() const override { return folder_; }
    platform::Result Reach() override;
    // The folders on the way to `path` are made where missing.
    platform::Result Put(const wxString& localFile, const wxString& path) override;
    platform::Result Fetch(const wxString& path, const wxString& localFile) override;
    platform::Result List(const wxString& folder, std::vector<PlaceFile>* files) override;
    // Also the folders it leaves empty on its way up, never the place's own folder.
    platform::Result Remove(const wxString& path) override;
    std::optional<long long> FreeBytes() override;

private:
    wxString Full(const wxString& path) const;

    wxString folder_;
};

} // namespace saves

/*
 * Turns the second copy's setting into the object that does its file work. The prefix alone
 * decides: a setting that starts with it goes to the rclone side, any other non-empty text is
 * taken as a folder path, and neither is checked for being reachable. The build flag settles
 * whether the rclone side is the real place or one whose calls fail with a message.
 */
#include "core/saves/CopyPlaces.h"

#include "core/saves/FolderPlace.h"
#if BRIMVALE_RCLONE_PLACE
#include "core/saves/RclonePlace.h"
#endif

#include <wx/intl.h>

namespace saves {

const char* const RclonePrefix = "rclone:";

#if !BRIMVALE_RCLONE_PLACE
namespace {

// An rclone remote where this build has no rclone place: every call says so.
class UnavailablePlace : public CopyPlace {
public:
    explicit UnavailablePlace(const wxString& setting) : setting_(setting) {}
    wxString Describe() const override { return setting_; }
    platform::Result Reach() override { return Why(); }
    platform::Result Put(const wxString&, const wxString&) override { return Why(); }
    platform::Result Fetch(const wxString&, const wxString&) override { return Why(); }
    platform::Result List(const wxString&, std::vector<PlaceFile>* files) override {
        // Emptied although the call fails, so a vector used before does not keep its old entries.
        files->clear();
        return Why();
    }
    platform::Result Remove(const wxString&) override { return Why(); }
    std::optional<long long> FreeBytes() override { return std::nullopt; }

private:
    static platform::Result Why() {
        return platform::Result::Failure(_("An rclone remote is not available in this build."));
    }
    wxString setting_;
};

} // namespace
#endif

bool IsRcloneSetting(const wxString& setting) {
    return setting.StartsWith(RclonePrefix);
}

std::unique_ptr<CopyPlace> MakeCopyPlace(const wxString& setting) {
    if (setting.empty())
        return nullptr;
    if (IsRcloneSetting(setting)) {
#if BRIMVALE_RCLONE_PLACE
        // Only the prefix is cut: "rclone:gdrive:GTA backups" hands on "gdrive:GTA backups", with
        // the remote's own colon.
        return MakeRclonePlace(setting.Mid(wxStrlen(RclonePrefix)));
#else
        return std::make_unique<UnavailablePlace>(setting);
#endif
    }
    return std::make_unique<FolderPlace>(setting);
}

} // namespace saves

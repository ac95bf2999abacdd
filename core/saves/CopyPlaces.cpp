#include "core/saves/CopyPlaces.h"

#include "core/saves/FolderPlace.h"

#include <wx/intl.h>

namespace saves {

const char* const RclonePrefix = "rclone:";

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

bool IsRcloneSetting(const wxString& setting) {
    return setting.StartsWith(RclonePrefix);
}

std::unique_ptr<CopyPlace> MakeCopyPlace(const wxString& setting) {
    if (setting.empty())
        return nullptr;
    if (IsRcloneSetting(setting))
        return std::make_unique<UnavailablePlace>(setting);
    return std::make_unique<FolderPlace>(setting);
}

} // namespace saves

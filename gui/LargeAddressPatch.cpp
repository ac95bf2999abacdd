#include "gui/LargeAddressPatch.h"

#include "core/game/GameLaunch.h"
#include "core/platform/FileOps.h"
#include "core/platform/FileTimes.h"
#include "gui/Reasons.h"

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/log.h>

LargeAddressPatch::LargeAddressPatch(wxButton* button, std::function<wxString()> installFolder,
                                     std::function<bool()> gameRunning)
    : button_(button), installFolder_(std::move(installFolder)),
      gameRunning_(std::move(gameRunning)) {
    button_->Bind(wxEVT_BUTTON, &LargeAddressPatch::OnPress, this);
}

wxString LargeAddressPatch::ExePath() const {
    return game::GameExe(installFolder_());
}

void LargeAddressPatch::ShowFlag(bool set) {
    flagSet_ = set;
    button_->SetLabel(set ? _("Remove LargeAddress") : _("(Beta!) Use LargeAddress"));
    button_->Enable();
}

void LargeAddressPatch::IdentifyExe() {
    identifiedPath_ = ExePath();
    identified_ = exe::Identify(identifiedPath_);
    if (identified_.build == exe::Build::Unknown) {
        // (A file that could not be read says why.)
        wxLogError("%s", WithReason(_("Unknown gta_sa.exe file, can't use LargeAddress on it!"),
                                    identified_.read.Words()));
        return;
    }
    if (onRecognised_)
        onRecognised_(identified_.build);
    if (identified_.flagByte == static_cast<int>(exe::FlagSet))
        ShowFlag(true);
    else if (identified_.flagByte == static_cast<int>(exe::FlagClear))
        ShowFlag(false);
}

namespace {
// The failure of a press that was to set the flag (`set`) or clear it, and why.
void ReportFailure(bool set, const wxString& why) {
    wxLogError(
        "%s",
        WithReason(set ? _("Use LargeAddress failed!") : _("Remove LargeAddress failed!"), why));
}
} // namespace

void LargeAddressPatch::OnPress(wxCommandEvent&) {
    if (!wxDirExists(installFolder_())) {
        wxLogError(_("Set the GTA Install Dir first!"));
        return;
    }
    const wxString path = ExePath();
    // Only a recognised build is ever written: a file other than the one recognised (another
    // folder, or the file replaced since) is identified first.
    if (path != identifiedPath_ || platform::FileIdentity(path) != identified_.fileIdentity) {
        flagSet_ = false;
        button_->SetLabel(_("Incompatible file!"));
        button_->Disable();
        IdentifyExe();
        if (identified_.build == exe::Build::Unknown || !button_->IsEnabled())
            return;
    }
    // The game reads its executable while it runs; it is not changed under it.
    const bool set = !flagSet_;
    if (gameRunning_()) {
        ReportFailure(set, _("The game is running: its executable is not changed under it."));
    } else if (const platform::Result patched =
                   exe::WriteFlagByte(path, set ? exe::FlagSet : exe::FlagClear)) {
        button_->SetLabel(set ? _("Remove LargeAddress") : _("Use LargeAddress"));
        flagSet_ = set;
    } else {
        ReportFailure(set, patched.Words());
    }
    identified_.fileIdentity = platform::FileIdentity(path);
}
